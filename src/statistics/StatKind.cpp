/*
 * Holds the five statistics kinds in one table, built on the first call and kept for the program's
 * life, and finds a kind by its text.
 */
#include "statistics/StatKind.h"

namespace stats {

const std::vector<TStatKind> &StatKinds()
{
    static const std::vector<TStatKind> kinds = {
        {QStringLiteral("党员信息一个单位组合统计"), QStringLiteral("PartyMember"), true},
        {QStringLiteral("党员信息多个单位组合统计"), QStringLiteral("PartyMember"), false},
        {QStringLiteral("申请入党人一个单位组合统计"), QStringLiteral("ApplyPartyMember"), true},
        {QStringLiteral("申请入党人多个单位组合统计"), QStringLiteral("ApplyPartyMember"), false},
        {QStringLiteral("党组织信息组合统计"), QStringLiteral("PartyOrg"), false},
    };
    return kinds;
}

const TStatKind *FindStatKind(const QString &text)
{
    // The stored text is matched trimmed and exactly; the returned pointer refers into the static
    // table.
    const QString wanted = text.trimmed();
    for (const TStatKind &kind : StatKinds())
        if (kind.Text == wanted)
            return &kind;
    return nullptr;
}

} // namespace stats
