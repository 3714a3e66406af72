// The administration tool's transfer job: a person transferred out of the
// installation (a package by file, or a register row on a networked
// installation) or a person's package received into a branch, on the same
// core as the transfer windows.
#pragma once

#include "context/SystemInfo.h"
#include "manage/TransferJob.h"

namespace records {

enum class TTransferMoveAction { Out, In };

struct TTransferMoveRequest {
    QString Home; // installation folder; empty: $TESSALY_HOME, then the program's folder
    TTransferMoveAction Action = TTransferMoveAction::Out;
    // out
    QString Key; // A0000
    bool Network = false; // --way network: a register row instead of a package
    QString Date; // transfer date, "YYYYMMDD"
    QString Reason; // ZB60 departure type, "211" to "274"
    QString NewUnit; // name of the new unit's party organisation (file way)
    QString To; // network: the receiving unit's code
    QString Days = QStringLiteral("90"); // network: validity
    QString Folder; // file way: output folder; empty: "<home>/信息输出/人员转出"
    QString User = QStringLiteral("admin"); // network: the login whose unit sends
    // in
    QString Package;
    QString Unit; // receiving branch
    QString EntryType = QStringLiteral("111"); // ZB60 entry type, "111" to "173"
    QString EntryDate; // empty: today
    bool Applicant = false; // an applicant's package
    // The installation's kind, from its configuration: the network way
    // needs a networked one.
    TVersionType Installation = TVersionType::vtSingle;
};

// Runs the request. Prints the package written or the person received.
// Returns 0 when done, 1 when refused (the message on err). Database
// errors are thrown.
int RunTransferMoveJob(
    db::Connection &connection, const TTransferMoveRequest &request, const TJobOutput &out, const TJobOutput &err);
int RunTransferMoveJob(const TTransferMoveRequest &request, const TJobOutput &out, const TJobOutput &err);

} // namespace records
