/*
 * Adapts a record set's current row to the rule-values interface. It answers the screens' rules
 * hook by passing each question to the core rule functions with that row. TRecordRules resolves
 * its day at each call, using the fixed day when valid and the current date otherwise.
 */
#include "rules/RecordSetRules.h"

#include "rules/CodeChoiceRules.h"
#include "rules/DateCheck.h"
#include "rules/DependentItems.h"
#include "forms/PersonPostValues.h"
#include "forms/RecordSet.h"
#include "rules/SaveRules.h"

namespace records {

bool TRowValues::Has(const QString &item) const
{
    return m_set.ColumnIndex(item) >= 0;
}

QString TRowValues::Text(const QString &item) const
{
    // Edited reads the value being edited and Stored the value the row was read with; both come
    // back trimmed.
    return (m_which == Edited ? m_set.Value(item) : m_set.OldValue(item)).toString().trimmed();
}

bool IsStoredRow(const TRecordSet &set)
{
    // A row counts as stored only when it has old values; a CurrentRow of -1 means no row at all.
    return set.CurrentRow() >= 0 && !set.RowAt(set.CurrentRow()).oldValues.empty();
}

bool TRecordRules::IsValidDate(const QString &fieldName, const QString &value) const
{
    return IsValidItemDate(fieldName, value.trimmed(), today());
}

QString TRecordRules::CheckBeforePost(const TRecordSet &set, const QString &setName) const
{
    // The stored view is always built but passed only for a stored row, so a new row is checked
    // without a stored counterpart.
    const TRowValues stored(set, TRowValues::Stored);
    return TSaveRules(m_connection, today()).Check(setName, TRowValues(set), IsStoredRow(set) ? &stored : nullptr);
}

QString TRecordRules::CodeFilter(const TRecordSet &set, const QString &fieldName, const QString &business) const
{
    return records::CodeFilter(business, fieldName, TRowValues(set));
}

std::vector<TItemState> TRecordRules::ItemStates(const TRecordSet &set) const
{
    // An empty trigger evaluates every dependency rule of the set's table.
    return DependentItemStates(set.TableName(), {}, TRowValues(set));
}

QString TRecordRules::RefuseCodeWindow(const TRecordSet &set, const QString &fieldName) const
{
    return CodeWindowRefusal(fieldName, TRowValues(set));
}

void TRecordRules::AfterPost(db::Connection &connection, const TRecordSet &set, const QString &setName) const
{
    // Only A98 saves close the previous post, and the set name matches in any case.
    if (setName.compare(QLatin1String("A98"), Qt::CaseInsensitive) == 0)
        ClosePreviousPost(connection, set.Key());
}

} // namespace records
