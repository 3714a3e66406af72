/*
 * Holds the fixed list of roster kinds and finds one by type.
 */
#include "rosters/RosterKind.h"

namespace rosters {

const std::vector<TRosterKind> &RosterKinds()
{
    // Built once, on the first call; the last three kinds all search the ApplyPartyMember view and
    // differ only in type and captions, and only kinds whose main table is A01 offer per-branch
    // sheets.
    static const std::vector<TRosterKind> kinds = {
        {QStringLiteral("PartyOrg"), QStringLiteral("PartyOrg"), QStringLiteral("D01"),
            QStringLiteral("打印党组织名册--选择信息项"), QStringLiteral("打印党组织名册--打印预览"), false},
        {QStringLiteral("Leader"), QStringLiteral("PartyOrg"), QStringLiteral("D30"),
            QStringLiteral("打印班子成员名册--选择信息项"), QStringLiteral("打印班子成员名册--打印预览"), false},
        {QStringLiteral("PartyMember"), QStringLiteral("PartyMember"), QStringLiteral("A01"),
            QStringLiteral("打印党员名册--选择信息项"), QStringLiteral("打印党员名册--打印预览"), true},
        {QStringLiteral("ApplyPartyMember"), QStringLiteral("ApplyPartyMember"), QStringLiteral("A01"),
            QStringLiteral("打印申请人名册--选择信息项"), QStringLiteral("打印申请人名册--打印预览"), true},
        {QStringLiteral("ActiveMember"), QStringLiteral("ApplyPartyMember"), QStringLiteral("A01"),
            QStringLiteral("打印积极分子名册--选择信息项"), QStringLiteral("打印积极分子名册--打印预览"), true},
        {QStringLiteral("ArrangedMember"), QStringLiteral("ApplyPartyMember"), QStringLiteral("A01"),
            QStringLiteral("打印发展对象名册--选择信息项"), QStringLiteral("打印发展对象名册--打印预览"), true},
    };
    return kinds;
}

const TRosterKind *FindRosterKind(const QString &type)
{
    // An exact, case-sensitive match; the pointer points into the static list, so it stays valid
    // until the program ends.
    for (const TRosterKind &kind : RosterKinds())
        if (kind.Type == type)
            return &kind;
    return nullptr;
}

} // namespace rosters
