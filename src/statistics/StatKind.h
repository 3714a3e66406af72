// The kinds of combined statistics tables: the kind text stored with every
// table selects the tables a screen lists, the business its conditions are
// taken from, and whether rows are designed conditions (one organisation)
// or the organisations chosen at run time.
#pragma once

#include <QString>
#include <vector>

namespace stats {

struct TStatKind {
    QString Text; // STATITEMNAME
    QString Business; // "PartyMember", "ApplyPartyMember", "PartyOrg"
    bool OneOrganisation = false;
};

const std::vector<TStatKind> &StatKinds();
// The kind of a stored text (compared trimmed), or null.
const TStatKind *FindStatKind(const QString &text);

// STATFLAG of a table the users' list shows (NULL in old data lists too),
// and of a fixed table only the fixed-statistics commands open.
inline constexpr int kListedStatFlag = 1;
inline constexpr int kFixedStatFlag = 2;

// The fixed tables whose statements are rewritten when they run.
inline constexpr int kYoungMembersStat = 37;
inline constexpr int kAverageAgeStat = 38;
inline constexpr int kDuesStat = 39;
inline constexpr int kYoungApplicantsStat = 43;

} // namespace stats
