/*
 * Reads units from D01 into TOrgNode values, either a scope's subtree or a single code, and
 * applies small rules built on them: which unit types hold persons, whether an extended code is
 * free, and which members a unit has. Queries compare trimmed codes, and every node comes from the
 * one shared column list through nodeOf.
 */
#include "units/OrgTree.h"

#include "metadata/PartyCodes.h"
#include "platform/Database.h"
#include "query/UnitScope.h"

namespace records {

namespace {

// nodeOf reads these columns by position: index 1 becomes the code and index 0 the parent, so
// reordering them here changes which field each lands in.
const QString kColumns = QStringLiteral("SELECT D0127, D0107, D0101, D0121 FROM D01 ");

TOrgNode nodeOf(const db::Query &query)
{
    return {query.text(1), query.text(0), query.text(2), query.text(3)};
}

} // namespace

std::vector<TOrgNode> ReadOrgTree(db::Connection &connection, const QString &scopeCode)
{
    // An empty scope is every unit.
    const QString code = scopeCode.trimmed();
    const QString scope =
        code.isEmpty() ? QString() : QStringLiteral("WHERE ") + query::InSubtree(QStringLiteral("trim(D0107)"));
    db::Query query(connection, kColumns + scope + QStringLiteral(" ORDER BY D0107"));
    // :CODE appears only in the scoped statement, so it is bound only then.
    if (!code.isEmpty())
        query.bind(QStringLiteral(":CODE"), code);
    query.exec();
    std::vector<TOrgNode> nodes;
    while (query.next())
        nodes.push_back(nodeOf(query));
    return nodes;
}

QString RootParentOf(const std::vector<TOrgNode> &nodes, const QString &scopeCode)
{
    const QString scope = scopeCode.trimmed();
    for (const TOrgNode &node : nodes) {
        if (node.code == scope)
            return node.parent;
    }
    // The first matching node wins; an empty node list yields an empty parent.
    return nodes.empty() ? QString() : nodes.front().parent;
}

bool HoldsPersons(const QString &unitType)
{
    return meta::IsBranchType(unitType);
}

QString PersonUnitTypeMessage() { return QStringLiteral("请选择“党支部、联合支部、党小组或未建党组织”！"); }

QString NewPersonUnitRefusal(db::Connection &connection, const QString &code)
{
    // A blank code gets the type message, not the missing-unit one.
    if (code.trimmed().isEmpty())
        return PersonUnitTypeMessage();
    const std::optional<TOrgNode> unit = ReadOrg(connection, code);
    if (!unit)
        return QStringLiteral("党组织%1不存在！").arg(code.trimmed());
    return HoldsPersons(unit->type) ? QString() : PersonUnitTypeMessage();
}

bool IsValidExtensionCode(const QString &extension)
{
    if (extension.size() != 3)
        return false;
    for (const QChar c : extension) {
        // Length counts characters: "A.B" and "AB " both have three yet are refused.
        if (c == QLatin1Char('.') || c == QLatin1Char('\'') || c == QLatin1Char('"') || c.isSpace())
            return false;
    }
    return true;
}

bool OrgCodeExists(db::Connection &connection, const QString &code)
{
    return ReadOrg(connection, code).has_value();
}

std::optional<TOrgNode> ReadOrg(db::Connection &connection, const QString &code)
{
    // A trimmed comparison can match several stored codes; ORDER BY with LIMIT takes the first by
    // stored code.
    db::Query query(connection, kColumns + QStringLiteral("WHERE trim(D0107) = :D0107 ORDER BY D0107 LIMIT 1"));
    query.bind(QStringLiteral(":D0107"), code.trimmed()).exec();
    if (!query.next())
        return std::nullopt;
    return nodeOf(query);
}

QString FreeExtendedCode(db::Connection &connection, const QString &unit, const QString &extension)
{
    if (unit.trimmed().isEmpty() || !IsValidExtensionCode(extension))
        return {};
    const QString code = unit.trimmed() + QLatin1Char('.') + extension;
    // A taken code gives empty, the same as an invalid extension.
    return OrgCodeExists(connection, code) ? QString() : code;
}

std::vector<TUnitMember> ReadUnitMembers(db::Connection &connection, const QString &unitCode)
{
    // The member condition is appended inside the parentheses, ANDed with the unit match.
    db::Query query(connection, QStringLiteral("select  A0000, A0101 from A01 where (trim(A0160)=:A0160"
                                               " AND ") +
                                   meta::IsMemberCondition() + QStringLiteral(") order by a0101"));
    query.bind(QStringLiteral(":A0160"), unitCode.trimmed()).exec();
    std::vector<TUnitMember> members;
    while (query.next())
        members.push_back({query.text(0), query.text(1)});
    return members;
}

} // namespace records
