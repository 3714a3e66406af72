// The command line of tessaly-admin: the jobs it knows and their options,
// parsed with QCommandLineParser into the requests the jobs' core takes.
#pragma once

#include "demo/DemoData.h"
#include "manage/CardJob.h"
#include "exchange/ExchangeJobs.h"
#include "manage/RecordJob.h"
#include "manage/TransferJob.h"
#include "maintenance/MaintenanceJob.h"
#include "manage/TransferMoveJob.h"
#include "packages/PackageJob.h"
#include "query/SearchJob.h"
#include "units/OrgCardJobs.h"
#include "statistics/StatJob.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace admin {

// Arguments the tool cannot take; the message says which.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every job with its options, for --help.
QString UsageText();

struct InitOptions {
    QString home;
    int port = 0; // 0: the default, or the next free port
    bool demo = false;
    DemoDataOptions demoData;
};

struct DemoOptions {
    QString home;
    DemoDataOptions demoData;
};

enum class ServerAction { Start, Stop, Status };

struct ServerOptions {
    QString home;
    ServerAction action = ServerAction::Status;
};

enum class SheetAction { Show, Export };

// A workbook file shown as text, or exported (.xlsx or .html by the output's name).
struct SheetOptions {
    SheetAction action = SheetAction::Show;
    QString file;
    QString output;
};

// Each takes the arguments after the job's name and throws UsageError.
InitOptions ParseInit(const QStringList &args);
DemoOptions ParseDemo(const QStringList &args);
ServerOptions ParseServer(const QStringList &args);
QString ParseConfig(const QStringList &args); // the installation folder given, or empty
query::TSearchRequest ParseSearch(const QStringList &args);
records::TRecordRequest ParseRecord(const QStringList &args);
SheetOptions ParseSheet(const QStringList &args);
packages::TPackageRequest ParsePackage(const QStringList &args);
records::TRecodeRequest ParseRecode(const QStringList &args);
records::TUnitCardRequest ParseUnitCard(const QStringList &args);
records::TTransferJobRequest ParseTransfers(const QStringList &args);
// Reads the values of --file too.
records::TCardRequest ParseCard(const QStringList &args);
stats::TStatRequest ParseStat(const QStringList &args);
// job is "backup", "restore" or "maintain".
maintenance::TMaintenanceJobRequest ParseMaintenance(const QString &job, const QStringList &args);
exchange::TExportRequest ParseExport(const QStringList &args);
exchange::TImportRequest ParseImport(const QStringList &args);
records::TTransferMoveRequest ParseTransferMove(const QStringList &args);

} // namespace admin
