/*
 * Describes how two tables join through one field on each side, checks that such a link is
 * consistent, and turns it into SQL join text; Between takes each table from its field, and
 * GetJoinSQL expects a link that passes IsComplete.
 */
#include "metadata/TableLink.h"

#include "metadata/DBTable.h"

namespace meta {

TTableLink TTableLink::Between(const TDBField *from, const TDBField *to, TLinkType type)
{
    return {from ? from->Table() : nullptr, from, to ? to->Table() : nullptr, to, type};
}

TTableLink TTableLink::Mirror() const
{
    return {ToTable, ToField, FromTable, FromField, ltLeftJoin};
}

bool TTableLink::IsComplete() const
{
    // Checking each field's own table refuses a link whose field was paired with some other table.
    return FromTable && ToTable && FromField && ToField && FromField->Table() == FromTable
        && ToField->Table() == ToTable;
}

QString TTableLink::GetJoinSQL() const
{
    static const QString keywords[] = {QStringLiteral(" LEFT JOIN "), QStringLiteral(" INNER JOIN "),
                                       QStringLiteral(" RIGHT JOIN ")};
    // LinkType's numeric value indexes the keyword array directly, so it must lie in 0..2, and all
    // four pointers must be set.
    return keywords[LinkType] + ToTable->Name + QStringLiteral(" on ") + FromTable->Name + u'.'
        + FromField->FieldName + QStringLiteral(" = ") + ToTable->Name + u'.' + ToField->FieldName;
}

} // namespace meta
