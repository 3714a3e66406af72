#include "metadata/DBField.h"

#include "metadata/DBTable.h"

namespace meta {

QString TDBField::GetFieldSQL(bool) const
{
    // A column reads the same with or without alias: its name is the alias.
    return m_table ? m_table->Name + u'.' + FieldName : FieldName;
}

QString TComputeDBField::GetFieldSQL(bool withAlias) const
{
    return withAlias ? ComputeSQL + QStringLiteral(" as ") + FieldName : ComputeSQL;
}

} // namespace meta
