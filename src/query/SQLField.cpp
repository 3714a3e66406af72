/*
 * Writes a selected or sorted field's statement text, either from its item or as an aggregate call
 * around it. Setting an item also makes it the first source item when none is set yet, so the
 * builder joins its table.
 */
#include "query/SQLField.h"

#include "metadata/DBField.h"

namespace query {

void TSQLField::SetField(meta::TDBField *field)
{
    m_field = field;
    // Only an empty list receives the item. Setting a different item later leaves SourceFields as
    // it was.
    if (field && SourceFields.empty())
        SourceFields.push_back(field);
}

QString TSQLField::GetFieldText(bool withAlias) const
{
    return m_field ? m_field->GetFieldSQL(withAlias) : QString();
}

QString TSQLField::DisplayCaption() const
{
    if (!Caption.isEmpty() || !m_field)
        return Caption;
    return m_field->Caption;
}

QString TAggregateSQLField::GetFieldText(bool) const
{
    // Indexed by TAggregateType in the order atCount to atMin. The alias is never added.
    static const char *const functions[] = {"count(", "sum(", "avg(", "max(", "min("};
    return QLatin1String(functions[AggregateType]) + (Distinct ? QStringLiteral("distinct ") : QString())
        + TSQLField::GetFieldText(false) + u')';
}

} // namespace query
