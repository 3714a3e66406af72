// The field and business rules behind the save flow of the editing screens:
// the current row of a record set read as rule values, and the rules hook of
// the screens answered by the core rules.
#pragma once

#include "forms/RecordHooks.h"
#include "rules/RuleValues.h"

#include <QDate>

namespace records {

class TRecordSet;

// The current row of a set: its edited values, or the values it was read
// with (Stored; empty for a row not stored yet).
class TRowValues : public IRuleValues {
public:
    enum Which { Edited, Stored };
    explicit TRowValues(const TRecordSet &set, Which which = Edited) : m_set(set), m_which(which) {}

    bool Has(const QString &item) const override;
    QString Text(const QString &item) const override;

private:
    const TRecordSet &m_set;
    Which m_which;
};

// True when the current row of the set was read from the database.
bool IsStoredRow(const TRecordSet &set);

class TRecordRules : public IRecordRules {
public:
    // today: the day the date rules measure against; invalid means the
    // current date at each check.
    explicit TRecordRules(db::Connection &connection, QDate today = {}) : m_connection(connection), m_today(today) {}

    bool IsValidDate(const QString &fieldName, const QString &value) const override;
    QString CheckBeforePost(const TRecordSet &set, const QString &setName) const override;
    QString CodeFilter(const TRecordSet &set, const QString &fieldName, const QString &business) const override;
    QString RefuseCodeWindow(const TRecordSet &set, const QString &fieldName) const override;
    // The items the rules of the set make dependent, for the whole row.
    std::vector<TItemState> ItemStates(const TRecordSet &set) const override;
    // A98: the previous work post is closed with the latest start date.
    void AfterPost(db::Connection &connection, const TRecordSet &set, const QString &setName) const override;

private:
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    db::Connection &m_connection;
    QDate m_today;
};

} // namespace records
