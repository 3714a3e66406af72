/*
 * Two reads for the status-change dialog: the members of one unit whose status passes the member
 * condition, in SORTID order, and the display name of one code in a named code table.
 */
#include "membership/MemberChoice.h"

#include "codes/CodeSource.h"
#include "metadata/PartyCodes.h"
#include "platform/Database.h"

namespace workflows {

std::vector<records::TUnitMember> ReadChoosableMembers(db::Connection &connection, const QString &unit)
{
    db::Query members(connection, QStringLiteral("select a0000,a0101,a0160,a0159 from a01 where( a0160 = :UNIT)"
                                                 " and ") +
                                                 meta::IsMemberCondition() + QStringLiteral(" order by A01.SORTID"));
    members.bind(QStringLiteral("UNIT"), unit).exec();
    std::vector<records::TUnitMember> found;
    while (members.next())
        found.push_back({members.text(0), members.text(1)});
    return found;
}

QString ReadCodeName(db::Connection &connection, const QString &codeTable, const QString &code)
{
    // The table name is spliced into the SQL text, so it is checked before use; the code itself is
    // passed as a bound value.
    codes::CheckCodeTableName(codeTable);
    return connection
        .scalar(QStringLiteral("select code_name from %1 where code = :CODE").arg(codeTable), {{"CODE", code}})
        .toString();
}

} // namespace workflows
