// tessaly-admin: the system's headless jobs for administrators and scripts.
#include "app/Installation.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "query/SearchJob.h"
#include "records/RecordJob.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>

namespace {

void out(const QString &line) { std::printf("%s\n", line.toLocal8Bit().constData()); }
void err(const QString &line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); }

const char *const kUsage =
    "usage: tessaly-admin <job> [options]\n"
    "  init   --home DIR [--port P] [--demo [--units N] [--persons M] [--seed S] [--force]]\n"
    "                                      make DIR an installation and install the database,\n"
    "                                      with demo data when --demo is given\n"
    "  demo   --home DIR [--units N] [--persons M] [--seed S] [--force]\n"
    "                                      add generated units and persons (default 60 and 2000);\n"
    "                                      --force adds them beside existing units\n"
    "  server start|stop|status --home DIR control the installation's local server\n"
    "  config --home DIR                   print the effective configuration\n"
    "  search --home DIR --business PartyMember|ApplyPartyMember|PartyOrg [--unit CODE]\n"
    "         [--where \"ITEM OPERATOR VALUE\" ... [--or] | --saved NAME] [--columns ITEM,...]\n"
    "         [--codes] [--sql]            search records; CSV (UTF-8) on standard output\n"
    "  record --home DIR --business B --key KEY --set SET ITEM=VALUE ... [--new | --row N]\n"
    "                                      save one row as the information sheet does; prints\n"
    "                                      the key, or the refusing rule's message (exit 1)\n"
    "DIR defaults to $TESSALY_HOME, then the program's folder.";

// Options that take no value.
const QStringList kFlags = {QStringLiteral("demo"), QStringLiteral("force")};

struct Arguments {
    QStringList positional;
    QMap<QString, QString> options;
    QStringList flags;

    bool flag(const QString &name) const { return flags.contains(name); }

    QString option(const QString &name, const QString &fallback = {}) const { return options.value(name, fallback); }
};

Arguments parse(const QStringList &args)
{
    Arguments parsed;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QStringLiteral("--"))) {
            const QString name = args[i].mid(2);
            if (kFlags.contains(name)) {
                parsed.flags.append(name);
                continue;
            }
            if (i + 1 >= args.size())
                throw std::runtime_error(("option --" + name + " needs a value").toStdString());
            parsed.options.insert(name, args[++i]);
        } else {
            parsed.positional.append(args[i]);
        }
    }
    return parsed;
}

QString homeOf(const Arguments &args)
{
    return InstallationFolder(args.option(QStringLiteral("home")));
}

qint64 number(const Arguments &args, const QString &name, qint64 fallback)
{
    if (!args.options.contains(name))
        return fallback;
    bool ok = false;
    const qint64 value = args.option(name).toLongLong(&ok);
    if (!ok || value < 0)
        throw std::runtime_error(("--" + name + " needs a whole number").toStdString());
    return value;
}

int addDemoData(const Installation &installation, const Arguments &args)
{
    DemoDataOptions options;
    options.units = static_cast<int>(number(args, QStringLiteral("units"), DemoDataOptions::DefaultUnits));
    options.persons = number(args, QStringLiteral("persons"), DemoDataOptions::DefaultPersons);
    options.seed = static_cast<quint64>(number(args, QStringLiteral("seed"), 1));
    options.addToExistingUnits = args.flag(QStringLiteral("force"));
    const DemoDataSummary summary = installation.addDemoData(
        options, [](const QString &text, int percent) { out(QStringLiteral("[%1%] %2").arg(percent, 3).arg(text)); },
        out);
    out(QStringLiteral("demo data added under unit %1").arg(summary.topUnit));
    return 0;
}

int demo(const Arguments &args) { return addDemoData(Installation(homeOf(args)), args); }

int init(const Arguments &args)
{
    bool ok = true;
    const int port = args.options.contains(QStringLiteral("port")) ? args.option(QStringLiteral("port")).toInt(&ok) : 0;
    if (!ok || port < 0 || port > 65535)
        throw std::runtime_error("--port needs a port number");
    Installation installation(homeOf(args));
    installation.initialise(QCoreApplication::applicationDirPath(), port, out);
    out(QStringLiteral("installation ready in %1").arg(installation.folder()));
    return args.flag(QStringLiteral("demo")) ? addDemoData(installation, args) : 0;
}

int server(const Arguments &args)
{
    const QString action = args.positional.value(1);
    const Installation installation(homeOf(args));
    if (action == QLatin1String("start")) {
        installation.startServer(out);
        return 0;
    }
    if (action == QLatin1String("stop")) {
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
    }
    if (action == QLatin1String("status")) {
        const int pid = installation.serverPid();
        const LocalServer::Ping state = installation.serverState();
        const char *answer = state == LocalServer::Ping::Answers        ? "yes"
                             : state == LocalServer::Ping::LoginRefused ? "refuses our login"
                             : state == LocalServer::Ping::Starting     ? "starting"
                                                                        : "no";
        out(QStringLiteral("process: %1").arg(pid > 0 ? QString::number(pid) : QStringLiteral("none")));
        out(QStringLiteral("answers: %1 (port %2)").arg(QLatin1String(answer), installation.configuration().Port));
        return state == LocalServer::Ping::Answers ? 0 : 3;
    }
    throw std::runtime_error("server needs start, stop or status");
}

int config(const Arguments &args)
{
    for (const QString &line : Installation(homeOf(args)).describeConfiguration())
        out(line);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::map<QString, std::function<int(const Arguments &)>> jobs = {
        {QStringLiteral("init"), init},
        {QStringLiteral("demo"), demo},
        {QStringLiteral("server"), server},
        {QStringLiteral("config"), config}};
    try {
        // The search has flags and repeated options of its own.
        if (app.arguments().value(1) == QLatin1String("search")) {
            QFile output;
            output.open(stdout, QIODevice::WriteOnly);
            query::RunSearchJob(app.arguments().mid(2), output, err);
            return 0;
        }
        if (app.arguments().value(1) == QLatin1String("record")) {
            ConsoleUi ui;
            return records::RunRecordJob(app.arguments().mid(2), ui, out);
        }
        const Arguments args = parse(app.arguments().mid(1));
        const auto job = jobs.find(args.positional.value(0));
        if (job == jobs.end()) {
            err(QString::fromLatin1(kUsage));
            return 2;
        }
        return job->second(args);
    } catch (const db::Error &e) {
        err(QStringLiteral("database error: ") + QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        err(QString::fromStdString(e.what()));
    }
    return 1;
}
