// The record as the save rules read it: values by item, with the tests the
// rules are written in (filled, given, order of two dates, year limit).
#pragma once

#include "rules/RuleValues.h"

#include <QDate>
#include <QStringList>
#include <initializer_list>
#include <optional>

namespace records {

class TRuleRecord {
public:
    TRuleRecord(const IRuleValues &values, const QDate &today) : m_values(values), m_today(today) {}

    const QDate &Today() const { return m_today; }
    bool Has(const QString &item) const { return m_values.Has(item); }
    QString operator[](const QString &item) const { return m_values.Text(item); }
    bool Filled(const QString &item) const { return IsFilled(m_values.Text(item)); }
    bool Empty(const QString &item) const { return !Filled(item); }
    bool Given(const QString &item) const { return IsGiven(m_values.Text(item)); }
    bool AnyFilled(std::initializer_list<const char *> items) const;
    bool AnyEmpty(std::initializer_list<const char *> items) const;
    // Exactly one of the two filled.
    bool OnlyOneFilled(const QString &a, const QString &b) const { return Filled(a) != Filled(b); }
    bool IsOneOf(const QString &item, std::initializer_list<const char *> values) const;
    bool StartsWithOneOf(const QString &item, std::initializer_list<const char *> prefixes) const;

    // Comparisons of two dates; only given values take part, any other
    // value passes. "a must be later than b" fails when a <= b.
    bool NotLater(const QString &a, const QString &b) const;
    // "a must not be after b" fails when a > b.
    bool After(const QString &a, const QString &b) const;

    // The value as a whole number: empty reads 0, anything but ASCII digits
    // has no number.
    std::optional<qint64> Number(const QString &item) const;

    // The year-limit message of the item, or empty.
    QString YearLimit(const QString &item, const QString &caption) const;

private:
    const IRuleValues &m_values;
    QDate m_today;
};

// The first year-limit message of the items, in order: {item, caption} pairs.
QString FirstYearLimit(const TRuleRecord &record, std::initializer_list<std::pair<const char *, const char *>> items);

} // namespace records
