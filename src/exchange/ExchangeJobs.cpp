#include "exchange/ExchangeJobs.h"

#include "context/Configuration.h"
#include "context/SystemInfo.h"
#include "platform/Database.h"
#include "rights/RunStructure.h"

#include <stdexcept>

namespace exchange {

namespace {

std::function<void(const QString &, int, int)> ProgressTo(const TJobOutput &err)
{
    return [err](const QString &text, int done, int total) {
        err(QStringLiteral("[%1/%2] %3").arg(done).arg(total).arg(text));
    };
}

db::ConnectionSettings SettingsOf(const QString &home)
{
    return TConfiguration::read(InstallationFolder(home), TConfiguration::Program::Main).connectionSettings();
}

} // namespace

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

int RunExportJob(const TExportRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    db::Connection connection(SettingsOf(request.Home));
    TRunStructure structure;
    structure.load(connection);
    const TExportResult result =
        TUnitExport(connection, *structure.Views()).Run(request.Kind, request.Unit, request.Out, ProgressTo(err));
    out(QStringLiteral("%1 %2: %3 persons, tables %4")
            .arg(KindText(request.Kind), request.Out)
            .arg(result.Persons)
            .arg(result.Tables.join(QLatin1Char('+'))));
    if (request.Kind == TExportKind::TransferOut)
        out(QStringLiteral("removed %1 persons of %2 from this database").arg(result.Removed).arg(request.Unit));
    return 0;
}

int RunImportJob(const TImportRequest &request, const TJobOutput &out, const TJobOutput &err)
{
    db::Connection connection(SettingsOf(request.Home));
    const QString org = request.Org.isEmpty()
        ? connection.scalar(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107 LIMIT 1")).toString()
        : request.Org;
    TUnitReceive receiver(connection, org);
    receiver.Open(request.File, request.Mode, request.NewCode);
    const TSystemInfo tuning;
    const TReceiveResult result = receiver.Receive(tuning.InitRecordCount, tuning.ChangeDegree, ProgressTo(err));
    out(QStringLiteral("%1 %2 received as %3").arg(result.DataType, result.OrgCode, result.TargetCode));
    return 0;
}

} // namespace exchange
