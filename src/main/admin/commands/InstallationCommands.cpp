// The installation's own jobs: init, demo, server and config.
#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "app/Installation.h"
#include "context/Configuration.h"
#include "demo/DemoData.h"

namespace admin {

namespace {

// These four options are shared by init and demo, and the demoData helper reads them for both
// jobs.
const QCommandLineOption kUnits(QStringLiteral("units"), QStringLiteral("units to generate"), QStringLiteral("N"));
const QCommandLineOption kPersons(
    QStringLiteral("persons"), QStringLiteral("persons to generate"), QStringLiteral("M"));
const QCommandLineOption kSeed(QStringLiteral("seed"), QStringLiteral("generator seed"), QStringLiteral("S"));
const QCommandLineOption kForce(QStringLiteral("force"), QStringLiteral("add beside existing units"));

// The options of init. demoData is filled even without --demo, but init uses it only when demo is
// set.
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

// ServerOptions defaults to Status, but ParseServer either sets an action from the word or fails.
enum class ServerAction { Start, Stop, Status };

struct ServerOptions {
    QString home;
    ServerAction action = ServerAction::Status;
};
// Builds the generator options from the shared options through number(), which takes the fallback
// given here; the seed falls back to 1. --force becomes addToExistingUnits.
DemoDataOptions demoData(const QCommandLineParser &parser)
{
    DemoDataOptions options;
    options.units = static_cast<int>(number(parser, kUnits, DemoDataOptions::DefaultUnits));
    options.persons = number(parser, kPersons, DemoDataOptions::DefaultPersons);
    options.seed = static_cast<quint64>(number(parser, kSeed, 1));
    options.addToExistingUnits = parser.isSet(kForce);
    return options;
}

// Parses the init options. The port must parse as an integer from 0 to 65535, so "abc" or "70000"
// fails, while "0" is accepted and keeps the default choice.
InitOptions ParseInit(const QStringList &args)
{
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("server port"), QStringLiteral("P"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("add demo data"));
    JobParser job(QStringLiteral("init"), {HomeOption(), port, demo, kUnits, kPersons, kSeed, kForce}, 0);
    const QCommandLineParser &parser = job.parse(args);
    InitOptions options;
    options.home = parser.value(HomeOption());
    if (parser.isSet(port)) {
        bool ok = false;
        options.port = parser.value(port).toInt(&ok);
        if (!ok || options.port < 0 || options.port > 65535)
            fail(QStringLiteral("--port needs a port number"));
    }
    options.demo = parser.isSet(demo);
    options.demoData = demoData(parser);
    return options;
}

DemoOptions ParseDemo(const QStringList &args)
{
    JobParser job(QStringLiteral("demo"), {HomeOption(), kUnits, kPersons, kSeed, kForce}, 0);
    const QCommandLineParser &parser = job.parse(args);
    return {parser.value(HomeOption()), demoData(parser)};
}

// value(0) gives an empty string when no word follows, which falls through to the failure; the
// word is compared case-sensitively, so "Start" is refused.
ServerOptions ParseServer(const QStringList &args)
{
    JobParser job(QStringLiteral("server"), {HomeOption()}, 1);
    const QCommandLineParser &parser = job.parse(args);
    const QString action = parser.positionalArguments().value(0);
    // Only the home is given in this brace initialisation; the action is then overwritten by the
    // chain below.
    ServerOptions options{parser.value(HomeOption())};
    if (action == QLatin1String("start"))
        options.action = ServerAction::Start;
    else if (action == QLatin1String("stop"))
        options.action = ServerAction::Stop;
    else if (action == QLatin1String("status"))
        options.action = ServerAction::Status;
    else
        fail(QStringLiteral("server needs start, stop or status"));
    return options;
}

QString ParseConfig(const QStringList &args)
{
    JobParser job(QStringLiteral("config"), {HomeOption()}, 0);
    return job.parse(args).value(HomeOption());
}

// The percent is right-aligned to width 3, so 5 and "copying" print as "[  5%] copying".
void printProgress(const QString &text, int percent)
{
    PrintLine(QStringLiteral("[%1%] %2").arg(percent, 3).arg(text));
}

// Always returns exit code 0; the summary supplies the top unit that is reported.
int addDemoData(const Installation &installation, const DemoDataOptions &options)
{
    const DemoDataSummary summary = installation.addDemoData(options, printProgress, PrintLine);
    PrintLine(QStringLiteral("demo data added under unit %1").arg(summary.topUnit));
    return 0;
}

// Sets up or completes the installation from the program's own folder and the chosen port, then
// adds demo data only on --demo. addFirstDemoData returns nothing when units already exist, and
// init still exits 0 in that case.
int init(const QStringList &args)
{
    const admin::InitOptions options = admin::ParseInit(args);
    Installation installation(InstallationFolder(options.home));
    installation.initialise(QCoreApplication::applicationDirPath(), options.port, PrintLine);
    PrintLine(QStringLiteral("installation ready in %1").arg(installation.folder()));
    if (!options.demo)
        return 0;
    if (const auto summary = installation.addFirstDemoData(options.demoData, printProgress, PrintLine))
        PrintLine(QStringLiteral("demo data added under unit %1").arg(summary->topUnit));
    else
        PrintLine(QStringLiteral("demo data: the database holds units already; none added"));
    return 0;
}

// Unlike init, demo calls addDemoData, which passes the --force setting along instead of skipping
// a database that already has units.
int demo(const QStringList &args)
{
    const admin::DemoOptions options = admin::ParseDemo(args);
    return addDemoData(Installation(InstallationFolder(options.home)), options.demoData);
}

// Exit codes: start always gives 0. Stop gives 0 when the server stopped or nothing answers, and 1
// when stopping failed or a foreign server answers. Status gives 0 only when this installation's
// server answers, and 3 otherwise.
int server(const QStringList &args)
{
    const admin::ServerOptions options = admin::ParseServer(args);
    const Installation installation(InstallationFolder(options.home));
    switch (options.action) {
    case admin::ServerAction::Start:
        installation.startServer(PrintLine);
        return 0;
    case admin::ServerAction::Stop:
        switch (installation.stopServer()) {
        case LocalServer::Stop::Stopped:
            PrintLine(QStringLiteral("server stopped"));
            return 0;
        case LocalServer::Stop::Failed:
            PrintError(QStringLiteral("the server did not stop"));
            return 1;
        case LocalServer::Stop::NotRunning:
            // NotRunning means no launcher of this installation was found; the port is probed next
            // before anything is reported.
            break;
        }
        // No launcher of this installation; say so only if nothing answers.
        if (installation.serverState() != LocalServer::Ping::NoServer) {
            PrintError(QStringLiteral("a server answers on port %1, but no launcher of this installation runs it")
                           .arg(installation.configuration().Port));
            return 1;
        }
        PrintLine(QStringLiteral("server not running"));
        return 0;
    case admin::ServerAction::Status:
        break;
    }
    const int pid = installation.serverPid();
    const LocalServer::Ping state = installation.serverState();
    // Any state other than the three named ones, including NoServer, is printed as "no".
    const char *answer = state == LocalServer::Ping::Answers ? "yes"
        : state == LocalServer::Ping::LoginRefused           ? "refuses our login"
        : state == LocalServer::Ping::Starting               ? "starting"
                                                             : "no";
    // A pid of 0 or below is shown as "none".
    PrintLine(QStringLiteral("process: %1").arg(pid > 0 ? QString::number(pid) : QStringLiteral("none")));
    PrintLine(QStringLiteral("answers: %1 (port %2)").arg(QLatin1String(answer), installation.configuration().Port));
    // Only an answering or login-refusing server is checked for ownership; any other state exits 3
    // straight away.
    if (state != LocalServer::Ping::Answers && state != LocalServer::Ping::LoginRefused)
        return 3;
    // Whatever answers the port may be another installation's server.
    const bool own = installation.ownsServer();
    PrintLine(QStringLiteral("server: %1")
                  .arg(own ? QStringLiteral("this installation's")
                           : QStringLiteral("not this installation's (another data folder)")));
    // A refused login gives 3 even when the server belongs to this installation.
    return state == LocalServer::Ping::Answers && own ? 0 : 3;
}

int config(const QStringList &args)
{
    for (const QString &line : Installation(InstallationFolder(admin::ParseConfig(args))).describeConfiguration())
        PrintLine(line);
    return 0;
}

// Each registration pairs a job name with its help line and its entry function.
const JobRegistration InitJob{{QStringLiteral("init"),
    QStringLiteral("  init   --home DIR [--port P] [--demo [--units N] [--persons M] [--seed S] [--force]]\n"
                   "                                      make DIR an installation and install the database\n"
                   "                                      (again: finish what an earlier run began; --port moves\n"
                   "                                      it); --demo adds demo data while it has no units"),
    init}};
const JobRegistration DemoJob{{QStringLiteral("demo"),
    QStringLiteral("  demo   --home DIR [--units N] [--persons M] [--seed S] [--force]\n"
                   "                                      add generated units and persons (default 60 and 2000);\n"
                   "                                      --force adds them beside existing units"),
    demo}};
const JobRegistration ServerJob{{QStringLiteral("server"),
    QStringLiteral("  server start|stop|status --home DIR control the installation's local server"), server}};
const JobRegistration ConfigJob{{QStringLiteral("config"),
    QStringLiteral("  config --home DIR                   print the effective configuration"), config}};

} // namespace

} // namespace admin
