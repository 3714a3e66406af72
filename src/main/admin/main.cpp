// tessaly-admin: the system's headless jobs for administrators and scripts.
// This file only dispatches: the command line is read in AdminCommandLine,
// and each job runs on the same core code as the windows.
#include "main/admin/AdminCommandLine.h"

#include "app/Installation.h"
#include "context/Configuration.h"
#include "platform/Database.h"
#include "platform/GridExport.h"
#include "platform/UiService.h"
#include "sheet/WorkbookExport.h"
#include "sheet/WorkbookFile.h"
#include "sheet/WorkbookText.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

void out(const QString &line) { std::printf("%s\n", line.toLocal8Bit().constData()); }
void err(const QString &line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

int addDemoData(const Installation &installation, const DemoDataOptions &options)
{
    const DemoDataSummary summary = installation.addDemoData(
        options, [](const QString &text, int percent) { out(QStringLiteral("[%1%] %2").arg(percent, 3).arg(text)); },
        out);
    out(QStringLiteral("demo data added under unit %1").arg(summary.topUnit));
    return 0;
}

int init(const QStringList &args)
{
    const admin::InitOptions options = admin::ParseInit(args);
    Installation installation(InstallationFolder(options.home));
    installation.initialise(QCoreApplication::applicationDirPath(), options.port, out);
    out(QStringLiteral("installation ready in %1").arg(installation.folder()));
    return options.demo ? addDemoData(installation, options.demoData) : 0;
}

int demo(const QStringList &args)
{
    const admin::DemoOptions options = admin::ParseDemo(args);
    return addDemoData(Installation(InstallationFolder(options.home)), options.demoData);
}

int server(const QStringList &args)
{
    const admin::ServerOptions options = admin::ParseServer(args);
    const Installation installation(InstallationFolder(options.home));
    switch (options.action) {
    case admin::ServerAction::Start:
        installation.startServer(out);
        return 0;
    case admin::ServerAction::Stop:
        switch (installation.stopServer()) {
        case LocalServer::Stop::Stopped:
            out(QStringLiteral("server stopped"));
            return 0;
        case LocalServer::Stop::Failed:
            err(QStringLiteral("the server did not stop"));
            return 1;
        case LocalServer::Stop::NotRunning:
            break;
        }
        // No launcher of this installation; say so only if nothing answers.
        if (installation.serverState() != LocalServer::Ping::NoServer) {
            err(QStringLiteral("a server answers on port %1, but no launcher of this installation runs it")
                    .arg(installation.configuration().Port));
            return 1;
        }
        out(QStringLiteral("server not running"));
        return 0;
    case admin::ServerAction::Status:
        break;
    }
    const int pid = installation.serverPid();
    const LocalServer::Ping state = installation.serverState();
    const char *answer = state == LocalServer::Ping::Answers        ? "yes"
                         : state == LocalServer::Ping::LoginRefused ? "refuses our login"
                         : state == LocalServer::Ping::Starting     ? "starting"
                                                                    : "no";
    out(QStringLiteral("process: %1").arg(pid > 0 ? QString::number(pid) : QStringLiteral("none")));
    out(QStringLiteral("answers: %1 (port %2)").arg(QLatin1String(answer), installation.configuration().Port));
    if (state != LocalServer::Ping::Answers && state != LocalServer::Ping::LoginRefused)
        return 3;
    // Whatever answers the port may be another installation's server.
    const bool own = installation.ownsServer();
    out(QStringLiteral("server: %1")
            .arg(own ? QStringLiteral("this installation's")
                     : QStringLiteral("not this installation's (another data folder)")));
    return state == LocalServer::Ping::Answers && own ? 0 : 3;
}

int config(const QStringList &args)
{
    for (const QString &line : Installation(InstallationFolder(admin::ParseConfig(args))).describeConfiguration())
        out(line);
    return 0;
}

int search(const QStringList &args)
{
    // Unbuffered on the descriptor, so a failed write (a full disk) is seen
    // by the write itself and ends the job with 1.
    QFile output;
    output.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    query::RunSearchJob(admin::ParseSearch(args), output, err);
    return 0;
}

int record(const QStringList &args)
{
    ConsoleUi ui;
    return records::RunRecordJob(admin::ParseRecord(args), ui, out);
}

int sheetJob(const QStringList &args)
{
    const admin::SheetOptions options = admin::ParseSheet(args);
    sheet::Workbook book;
    sheet::OpenFile(book, options.file);
    if (options.action == admin::SheetAction::Show) {
        for (const QString &line : sheet::DescribeWorkbook(book))
            out(line);
        return 0;
    }
    if (options.output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        sheet::ExportExcel(book, options.output);
    else
        sheet::ExportHtml(book, options.output);
    out(QStringLiteral("exported %1").arg(options.output));
    return 0;
}

int package(const QStringList &args)
{
    packages::RunPackageJob(admin::ParsePackage(args), out);
    return 0;
}

// The card's questions are answered OK: asking for the job is the answer.
int recode(const QStringList &args)
{
    ConsoleUi ui(true);
    return records::RunRecodeJob(admin::ParseRecode(args), ui, out);
}

int unitCard(const QStringList &args)
{
    ConsoleUi ui(true);
    return records::RunUnitCardJob(admin::ParseUnitCard(args), ui, out);
}

int transfers(const QStringList &args) { return records::RunTransferJob(admin::ParseTransfers(args), out, err); }
int transfer(const QStringList &args) { return records::RunTransferMoveJob(admin::ParseTransferMove(args), out, err); }

int card(const QStringList &args)
{
    ConsoleUi ui;
    return records::RunCardJob(admin::ParseCard(args), ui, out);
}

int statJob(const QStringList &args)
{
    stats::RunStatJob(admin::ParseStat(args), out);
    return 0;
}

// backup, restore and maintain share one request.
std::function<int(const QStringList &)> maintenanceJob(const QString &name)
{
    return [name](const QStringList &args) {
        return maintenance::RunMaintenanceJob(admin::ParseMaintenance(name, args), out);
    };
}

int exportJob(const QStringList &args) { return exchange::RunExportJob(admin::ParseExport(args), out, err); }
int importJob(const QStringList &args) { return exchange::RunImportJob(admin::ParseImport(args), out, err); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::map<QString, std::function<int(const QStringList &)>> jobs = {
        {QStringLiteral("init"), init},         {QStringLiteral("demo"), demo},
        {QStringLiteral("server"), server},     {QStringLiteral("config"), config},
        {QStringLiteral("search"), search},     {QStringLiteral("record"), record},
        {QStringLiteral("recode"), recode},     {QStringLiteral("unit-card"), unitCard},
        {QStringLiteral("sheet"), sheetJob},    {QStringLiteral("package"), package},
        {QStringLiteral("transfers"), transfers}, {QStringLiteral("card"), card},
        {QStringLiteral("stat"), statJob},
        {QStringLiteral("backup"), maintenanceJob(QStringLiteral("backup"))},
        {QStringLiteral("restore"), maintenanceJob(QStringLiteral("restore"))},
        {QStringLiteral("maintain"), maintenanceJob(QStringLiteral("maintain"))},
        {QStringLiteral("export"), exportJob},  {QStringLiteral("import"), importJob},
        {QStringLiteral("transfer"), transfer},
    };
    const QStringList args = app.arguments().mid(1);
    const QString name = args.value(0);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || args.contains(QStringLiteral("--help"))) {
        out(admin::UsageText());
        return 0;
    }
    const auto job = jobs.find(name);
    if (job == jobs.end()) {
        err(admin::UsageText());
        return 2;
    }
    try {
        return job->second(args.mid(1));
    } catch (const db::Error &e) {
        err(QStringLiteral("database error: ") + QString::fromStdString(e.what()));
    } catch (const svc::TAppError &e) {
        err(e.message());
    } catch (const sheet::WorkbookFormatError &e) {
        err(e.message());
    } catch (const std::exception &e) {
        err(QString::fromStdString(e.what()));
    }
    return 1;
}
