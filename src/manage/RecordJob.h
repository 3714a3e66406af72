// The administration tool's record job: sets items of one row of an
// information set of a person or unit and saves it through the path of the
// information sheet (required/format check, save rules, post, status
// derivation, operation log). Administrators script corrections with it;
// scenario tests drive saves with it.
#pragma once

#include "context/SystemInfo.h"

#include <QString>
#include <QVariantMap>
#include <functional>

class IUiService;
namespace db { class Connection; }

namespace records {

struct TRecordRequest {
    QString Home;     // installation folder; empty: $TESSALY_HOME, then the program's folder
    QString Business; // "PartyMember", "ApplyPartyMember" or "PartyOrg"
    QString Key;      // A0000 of a person, D0107 of a unit; a new person may leave it empty
    QString Set;      // information set of the business view, e.g. "A01", "C02", "D16"
    QVariantMap Values; // by item (upper case)
    bool New = false;   // a new row: in the main set, a new person or unit
    int Row = 0;        // 1-based row of a multi-record set; 0: the set's only row
};

// Throws std::runtime_error for a request no view could serve (an unknown
// business, no set, no values, a row and --new together, a missing key).
void CheckRecordRequest(const TRecordRequest &request);

// Saves the row, logged as the installation kind asks. Returns the record's
// key when it was stored; empty when the save was refused, its message shown
// through ui. Throws std::runtime_error for a request the view cannot serve,
// db::Error when reading fails.
QString SaveRecord(db::Connection &connection, const TRecordRequest &request, IUiService &ui,
                   TVersionType kind = TVersionType::vtSingle);

// The whole job on the installation the request names: reads its
// configuration, connects and saves; prints the key on success. Returns the
// exit code: 0 saved, 1 refused. Throws on other failures.
int RunRecordJob(const TRecordRequest &request, IUiService &ui, const std::function<void(const QString &)> &out);

} // namespace records
