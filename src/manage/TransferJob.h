// The administration tool's transfers job: the transfer register as a user
// of a managing unit works on it in the register screen (list, approve,
// accept, refuse, dismiss) and the revocation of expired rows, on the same
// core as the screen.
#pragma once

#include "membership/TransferStates.h"

#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace records {

enum class TTransferAction { List, Approve, Accept, Refuse, Dismiss, Expire };

struct TTransferJobRequest {
    QString Home; // installation folder; empty: $TESSALY_HOME, then the program's folder
    QString User = QStringLiteral("admin"); // login of the user the job acts for
    TTransferAction Action = TTransferAction::List;
    QString State; // list: only rows in this state ("0" to "9"); empty: all
    QString Key; // the person of approve, accept, refuse and dismiss
};

using TJobOutput = std::function<void(const QString &)>;

// The register user of a login: its unit, or the top unit for the system
// user. Throws for an unknown login.
workflows::TTransferUser TransferUserOf(db::Connection &connection, const QString &login);

// Runs the request for its user on the connection. Prints the rows (list,
// one tab-separated line each: key, name, state, sending and receiving
// managing unit, transfer date, acceptance date, last valid day) or what was
// done. Returns 0 when done, 1 when refused (the message on err): a user
// without a managing unit, a person not in the user's tab for the command, a
// row another client moved on. Database errors are thrown.
int RunTransferJob(
    db::Connection &connection, const TTransferJobRequest &request, const TJobOutput &out, const TJobOutput &err);
// The same on the installation the request names.
int RunTransferJob(const TTransferJobRequest &request, const TJobOutput &out, const TJobOutput &err);

} // namespace records
