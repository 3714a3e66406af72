// Taking the leadership members of a unit (D30) from the posts its members
// hold (A02): the candidates are the unit's probationary and full members
// with a current leading post ("H0…"), and each ticked one not yet listed
// becomes a D30 row at the end of the list.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace db { class Connection; }

namespace records {

// One post of one member, with everything a D30 row is made of.
struct TLeaderCandidate {
    QString personKey;  // A0000
    QString name;       // A0101
    QString post;       // A0215 (KZ27)
    QString postTitle;  // A0217
    QString rank;       // A0221 (ZB09)
    QString appointed;  // A0243
    QString dismissed;  // A0265
    QString postName;   // the post's short name (KZ27)
    QString rankName;   // the rank's short name (ZB09)
};

// The candidates of the unit, by name. Throws db::Error.
std::vector<TLeaderCandidate> ReadLeaderCandidates(db::Connection &connection, const QString &unit);

struct TExtractionResult {
    int added = 0;
    int present = 0; // ticked, but already a leadership member of the unit
    // "信息添加成功!" when rows were added, then "信息已经存在,请勿重复添加!"
    // when some were present; empty when nothing was ticked.
    QStringList messages;
};

// Adds the ticked candidates that the unit's D30 does not list yet (same
// name and post), SORTID continuing after the unit's highest. One
// transaction; throws db::Error and then adds nothing.
TExtractionResult AddLeaders(db::Connection &connection, const QString &unit,
                             const std::vector<TLeaderCandidate> &ticked);

} // namespace records
