/*
 * Runs the administration tool's export and import jobs without a window. Each job opens its own
 * connection from the installation's main configuration and hands the work to the unit or
 * structure send and receive classes. Export takes the structure send when the Structure flag is
 * set, and otherwise TUnitExport with the requested kind. Import takes the structure receive in
 * ArchitectReceive mode, and otherwise TUnitReceive. Progress is formatted into the err callback
 * and a one-line summary goes to out; every path that returns gives 0, and errors leave as
 * exceptions.
 */
#include "exchange/ExchangeJobs.h"

#include "context/Configuration.h"
#include "context/SystemInfo.h"
#include "exchange/ExchangeError.h"
#include "exchange/StructureReceive.h"
#include "platform/Database.h"
#include "rights/RunStructure.h"

#include <algorithm>
#include <stdexcept>

namespace exchange {

namespace {

// err is copied into the closure so that it outlives this call; for example, ("D01", 3, 10) prints
// "[3/10] D01".
std::function<void(const QString &, int, int)> ProgressTo(const TJobOutput &err)
{
    return [err](const QString &text, int done, int total) {
        err(QStringLiteral("[%1/%2] %3").arg(done).arg(total).arg(text));
    };
}

// Reads the main program's configuration from the installation folder that belongs to home.
db::ConnectionSettings SettingsOf(const QString &home)
{
    return TConfiguration::read(InstallationFolder(home), TConfiguration::Program::Main).connectionSettings();
}

} // namespace

// An exact, case-sensitive match, so "Up" throws; the map is built once on first use.
TExportKind ExportKindOf(const QString &word)
{
    static const QHash<QString, TExportKind> kinds = {{QStringLiteral("up"), TExportKind::ReportUp},
        {QStringLiteral("return"), TExportKind::Return}, {QStringLiteral("transfer"), TExportKind::TransferOut},
        {QStringLiteral("backup"), TExportKind::Backup}};
    const auto kind = kinds.find(word);
    if (kind == kinds.end())
        throw std::runtime_error("--kind is up, return, transfer or backup");
    return *kind;
}

namespace {

// Keeps the unit's own sets whose table matches a requested name without regard to case, or all of
// them when none is asked. It then checks that every asked name matched, throwing TExchangeError
// before anything is written.
int RunStructureSend(
    db::Connection &connection, const TExportRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    TRunStructure structure;
    structure.load(connection);
    QList<TOwnSet> sets;
    for (const TOwnBusiness &business : OwnSets(*structure.Views()))
        for (const TOwnSet &set : business.Sets)
            if (request.Sets.isEmpty() || request.Sets.contains(set.Table, Qt::CaseInsensitive))
                sets << set;
    for (const QString &asked : request.Sets) {
        const bool found = std::any_of(sets.begin(), sets.end(),
            [&](const TOwnSet &set) { return set.Table.compare(asked, Qt::CaseInsensitive) == 0; });
        if (!found)
            throw TExchangeError(QStringLiteral("信息集%1不是本单位自定义的信息集，不能下发").arg(asked));
    }
    const QString name =
        connection
            .scalar(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :C"), {{QStringLiteral(":C"), request.Unit}})
            .toString();
    const TStructureSendResult result =
        TStructureSend(connection).Run(request.Unit, name, sets, request.Out, ProgressTo(err));
    // Table names are joined with '+', giving a line such as "... tables A01+A02".
    out(QStringLiteral("%1 %2: tables %3").arg(StructureKindText(), request.Out, result.Tables.join(QLatin1Char('+'))));
    return 0;
}

int RunStructureReceive(db::Connection &connection, const QString &org, const TImportRequest &request,
    const TJobOutput &out, const TJobOutput &err)
{
    TStructureReceive receiver(connection, org);
    receiver.Open(request.File);
    const TStructureReceiveResult result = receiver.Receive(nullptr, ProgressTo(err));
    out(QStringLiteral("%1 received: sets %2, code tables %3 (%4)")
            .arg(StructureKindText(), result.Sets.join(QLatin1Char('+')), result.CodeTables.join(QLatin1Char('+')),
                result.OwnerType));
    return 0;
}

} // namespace

int RunExportJob(const TExportRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    db::Connection connection(SettingsOf(request.Home));
    if (request.Structure)
        return RunStructureSend(connection, request, out, err);
    TRunStructure structure;
    structure.load(connection);
    const TExportResult result =
        TUnitExport(connection, *structure.Views()).Run(request.Kind, request.Unit, request.Out, ProgressTo(err));
    out(QStringLiteral("%1 %2: %3 persons, tables %4")
            .arg(KindText(request.Kind), request.Out)
            .arg(result.Persons)
            .arg(result.Tables.join(QLatin1Char('+'))));
    // Only a transfer reports the removed persons, because only that kind removes them from this
    // database.
    if (request.Kind == TExportKind::TransferOut)
        out(QStringLiteral("removed %1 persons of %2 from this database").arg(result.Removed).arg(request.Unit));
    return 0;
}

int RunImportJob(const TImportRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    // The installation's tuning values decide the statistics refresh, as in the window.
    TSystemInfo tuning;
    // Reading the configuration with &tuning also fills the tuning values that are passed to
    // Receive below.
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main, &tuning)
            .connectionSettings());
    // With no Org given, the receiving unit is the one with the smallest D01 code.
    const QString org = request.Org.isEmpty()
        ? connection.scalar(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107 LIMIT 1")).toString()
        : request.Org;
    if (request.Mode == TReceiveMode::ArchitectReceive)
        return RunStructureReceive(connection, org, request, out, err);
    TUnitReceive receiver(connection, org);
    receiver.Open(request.File, request.Mode, request.NewCode);
    // The tuning values decide whether table statistics are refreshed; result.Statistics reports
    // whether that happened.
    const TReceiveResult result = receiver.Receive(tuning.InitRecordCount, tuning.ChangeDegree, ProgressTo(err));
    out(QStringLiteral("%1 %2 received as %3").arg(result.DataType, result.OrgCode, result.TargetCode));
    if (result.Statistics)
        out(QStringLiteral("table statistics refreshed"));
    return 0;
}

} // namespace exchange
