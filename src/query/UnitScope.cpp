/*
 * Builds the subtree condition for builder searches and checks that a unit code names a unit in
 * D01.
 */
#include "query/UnitScope.h"

#include "platform/Database.h"

namespace query {

std::shared_ptr<TSQLCondition> SubtreeCondition(meta::TDBField *codeItem, const QString &code)
{
    const QString trimmed = code.trimmed();
    // With no code every unit counts, so only an empty item is excluded.
    if (trimmed.isEmpty())
        return BracketedCondition(codeItem, coNotNull, {});
    auto condition = BracketedCondition(codeItem, coLeftContain, trimmed);
    condition->WholeSections = true;
    return condition;
}

QString ExistingUnitCode(db::Connection &connection, const QString &code)
{
    const QString trimmed = code.trimmed();
    // A blank code is refused without a query, by the same error as an unknown one.
    if (trimmed.isEmpty()
        || !connection
                .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM D01 WHERE TRIM(D0107) = :CODE)"),
                    {{QStringLiteral(":CODE"), trimmed}})
                .toBool())
        throw db::Error(QStringLiteral("党组织%1不存在！").arg(trimmed));
    return trimmed;
}

} // namespace query
