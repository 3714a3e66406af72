// How the field and business rules read a record: item values as trimmed
// text, so the same rules serve the information sheet, the registration
// cards, the batch editors and the administration tool.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace records {

class IRuleValues {
public:
    virtual ~IRuleValues() = default;
    // Whether the record has the item at all.
    virtual bool Has(const QString &item) const = 0;
    // The value as trimmed text; null and items the record lacks read empty.
    virtual QString Text(const QString &item) const = 0;
};

// Values held in a map keyed by item name (any case).
class TRuleValueMap : public IRuleValues {
public:
    TRuleValueMap() = default;
    explicit TRuleValueMap(const QVariantMap &values);

    void Set(const QString &item, const QVariant &value);
    bool Has(const QString &item) const override;
    QString Text(const QString &item) const override;

private:
    QVariantMap m_values; // keys upper case
};

// "ITEM=VALUE" texts (VALUE may be empty) into values by item; false, with
// the offending text in bad, for a text without "=" or without an item.
bool ParseAssignments(const QStringList &texts, QVariantMap &values, QString *bad = nullptr);

// The marker of a date or code known to be absent.
inline QString NoneMark() { return QStringLiteral("<无>"); }

// Not empty.
inline bool IsFilled(const QString &text) { return !text.isEmpty(); }
// Filled with a real value: not empty and not the absence marker. Only such
// values take part in comparisons.
inline bool IsGiven(const QString &text) { return !text.isEmpty() && text != NoneMark(); }

} // namespace records
