/*
 * A map-backed rule-values view that upper-cases every item name on write and read, so lookups
 * ignore case, and returns values as trimmed text. ParseAssignments fills such a map from
 * "ITEM=VALUE" strings.
 */
#include "rules/RuleValues.h"

namespace records {

TRuleValueMap::TRuleValueMap(const QVariantMap &values)
{
    // Going through Set upper-cases the keys. Two keys that differ only in case collapse to one,
    // and the later in map order wins.
    for (auto it = values.begin(); it != values.end(); ++it)
        Set(it.key(), it.value());
}

void TRuleValueMap::Set(const QString &item, const QVariant &value)
{
    m_values.insert(item.toUpper(), value);
}

bool TRuleValueMap::Has(const QString &item) const
{
    return m_values.contains(item.toUpper());
}

QString TRuleValueMap::Text(const QString &item) const
{
    return m_values.value(item.toUpper()).toString().trimmed();
}

bool ParseAssignments(const QStringList &texts, QVariantMap &values, QString *bad)
{
    for (const QString &text : texts) {
        // Only the first "=" splits, so the value may contain more: "A0184=11=2" gives "11=2". An
        // index of 0 means no item name, and -1 means no "=".
        const qsizetype at = text.indexOf(QLatin1Char('='));
        if (at <= 0) {
            if (bad)
                *bad = text;
            return false;
        }
        // The value is stored untrimmed; a later text for the same item replaces an earlier one.
        values.insert(text.left(at).toUpper(), text.mid(at + 1));
    }
    return true;
}

} // namespace records
