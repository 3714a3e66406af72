// The administration tool's jobs on the organisation card: a unit's code
// changed together with everything below it ("recode"), and a unit's card
// saved ("unit-card"). Both run TOrgCard, so its checks, questions and
// messages are those of the window; the tool answers the recode question
// with OK, as asking for the job is the answer.
#pragma once

#include "context/SystemInfo.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class IUiService;
namespace db {
class Connection;
}

namespace records {

struct TRecodeRequest {
    QString Home;    // installation folder; empty: $TESSALY_HOME, then the program's folder
    QString OldCode; // the unit's code now
    QString NewCode; // below a parent only the last section may differ
};

struct TUnitCardRequest {
    QString Home;
    QString Code;       // an existing unit: its card is edited
    QString Parent;     // a new unit below this one
    bool Top = false;   // a new unit without a parent (the first of a database)
    QString Section;    // new: its section (Top: its whole code); existing: a new section, recoding it
    QVariantMap Values; // card items ("D0101", …) by upper-case name
};

// Throw std::runtime_error for requests the card cannot serve, naming what is wrong.
void CheckRecodeRequest(const TRecodeRequest &request);
void CheckUnitCardRequest(const TUnitCardRequest &request);

// The jobs' work on a connection. Each returns the unit's code when it was
// stored, or empty when the card refused (its message shown through ui).
// out gets what changed. Throw std::runtime_error for a request that names
// no unit or a code the card cannot make, db::Error when reading fails.
QString RecodeUnit(db::Connection &connection, const TRecodeRequest &request, IUiService &ui,
                   const std::function<void(const QString &)> &out, TVersionType kind = TVersionType::vtSingle);
QString SaveUnitCard(db::Connection &connection, const TUnitCardRequest &request, IUiService &ui,
                     TVersionType kind = TVersionType::vtSingle);

// The whole jobs on the installation the request names. Exit codes: 0
// stored, 1 refused; other failures throw.
int RunRecodeJob(const TRecodeRequest &request, IUiService &ui, const std::function<void(const QString &)> &out);
int RunUnitCardJob(const TUnitCardRequest &request, IUiService &ui, const std::function<void(const QString &)> &out);

} // namespace records
