// The administration tool's exchange jobs: "export" writes a unit's package
// as the export window does, "import" receives one as the receive window
// does. Progress goes to the err callback; exit 0 when done, failures throw
// (TExchangeError, TPackageError, db::Error) with the window's message.
#pragma once

#include "exchange/StructureSend.h"
#include "exchange/UnitExport.h"
#include "exchange/UnitReceive.h"

#include <QString>
#include <functional>

namespace exchange {

struct TExportRequest {
    QString Home;
    TExportKind Kind = TExportKind::ReportUp;
    QString Unit;
    QString Out;
    bool Structure = false; // the structure send instead of Kind
    QStringList Sets; // structure: the own sets to send; empty: all of them
};

struct TImportRequest {
    QString Home;
    TReceiveMode Mode = TReceiveMode::InfoReceive;
    QString File;
    QString NewCode; // mode "10": the code the unit gets here
    QString Org; // the receiving unit; empty: the installation's top unit
};

using TJobOutput = std::function<void(const QString &)>;

// "up", "return", "transfer", "backup"; std::runtime_error for others
// ("structure" is the request's Structure flag).
TExportKind ExportKindOf(const QString &word);

int RunExportJob(const TExportRequest &request, const TJobOutput &out, const TJobOutput &err);
int RunImportJob(const TImportRequest &request, const TJobOutput &out, const TJobOutput &err);

} // namespace exchange
