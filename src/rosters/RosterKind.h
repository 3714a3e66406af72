// The roster kinds (PT_STANDARD.TYPE): which business view a kind searches,
// its main table, the captions of its windows and whether it can make one
// sheet per branch.
#pragma once

#include <QString>
#include <vector>

namespace rosters {

struct TRosterKind {
    QString Type; // "PartyOrg", "Leader", "PartyMember", ...
    QString Business; // the business view searched
    QString MainTable; // D01, D30 or A01
    QString Caption; // the template window's caption
    QString PreviewCaption;
    bool PerBranch = false; // the per-branch option is offered
    bool IsLeader() const { return Type == QLatin1String("Leader"); }
};

const std::vector<TRosterKind> &RosterKinds();
// The kind of that type, or null.
const TRosterKind *FindRosterKind(const QString &type);

} // namespace rosters
