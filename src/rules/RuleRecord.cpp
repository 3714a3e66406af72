/*
 * Implements the tests the save rules are phrased in on top of an IRuleValues view, plus the year
 * limit measured against the record's day. Item lists are Latin-1 literals converted per call, and
 * each list test stops at the first match. Date order tests compare the texts as strings, which
 * orders same-length "yyyyMMdd" or "yyyyMM" values by date.
 */
#include "rules/RuleRecord.h"

#include "platform/DateText.h"
#include "rules/DateCheck.h"

namespace records {

bool TRuleRecord::AnyFilled(std::initializer_list<const char *> items) const
{
    for (const char *item : items) {
        if (Filled(QString::fromLatin1(item)))
            return true;
    }
    return false;
}

bool TRuleRecord::AnyEmpty(std::initializer_list<const char *> items) const
{
    for (const char *item : items) {
        if (Empty(QString::fromLatin1(item)))
            return true;
    }
    return false;
}

bool TRuleRecord::IsOneOf(const QString &item, std::initializer_list<const char *> values) const
{
    const QString value = (*this)[item];
    for (const char *candidate : values) {
        if (value == QLatin1String(candidate))
            return true;
    }
    return false;
}

bool TRuleRecord::StartsWithOneOf(const QString &item, std::initializer_list<const char *> prefixes) const
{
    const QString value = (*this)[item];
    for (const char *prefix : prefixes) {
        if (value.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

bool TRuleRecord::NotLater(const QString &a, const QString &b) const
{
    // Example: a = 20100901 and b = 20140701 gives true. If either is empty or "<无>", the result
    // is false, so the rule built on it does not fire.
    return Given(a) && Given(b) && (*this)[a] <= (*this)[b];
}

bool TRuleRecord::After(const QString &a, const QString &b) const
{
    return Given(a) && Given(b) && (*this)[a] > (*this)[b];
}

std::optional<qint64> TRuleRecord::Number(const QString &item) const
{
    const QString value = (*this)[item];
    // An unfilled item counts as zero rather than as having no number.
    if (value.isEmpty())
        return 0;
    // Signs, spaces and decimal points give no number; ok still catches digit strings too long for
    // qint64.
    if (!svc::IsDigits(value))
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QString TRuleRecord::YearLimit(const QString &item, const QString &caption) const
{
    return YearLimitMessage((*this)[item], caption, m_today);
}

QString FirstYearLimit(const TRuleRecord &record, std::initializer_list<std::pair<const char *, const char *>> items)
{
    // Captions are UTF-8 literals, and the first item with a message wins, so later items are not
    // checked.
    for (const auto &[item, caption] : items) {
        if (QString message = record.YearLimit(QString::fromLatin1(item), QString::fromUtf8(caption));
            !message.isEmpty())
            return message;
    }
    return {};
}

} // namespace records
