#include "app/Installation.h"

#include "context/Scrambler.h"
#include "platform/Database.h"
#include "platform/DatabaseRole.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/SchemaInstaller.h"
#include "reports/SampleReport.h"
#include "rights/InitialPassword.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>

namespace {
[[noreturn]] void fail(const QString &message) { throw std::runtime_error(message.toStdString()); }

// Everything an installation runs: the programs, the control library and the
// server launcher (which also goes into the server's bin folder).
const QStringList kPrograms = {QStringLiteral("Tessaly2005"), QStringLiteral("updater"),
                               QStringLiteral("tessaly-admin"), QStringLiteral("hvdb")};

// Data shipped beside the programs: the shell pages and the help pages.
const QStringList kDataFolders = {QStringLiteral("FlashForm"), QStringLiteral("help")};

void copyFile(const QString &from, const QString &to)
{
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return;
    QFile::remove(to);
    if (!QFile::copy(from, to))
        fail(QStringLiteral("cannot copy %1 to %2").arg(from, to));
    QFile::setPermissions(to, QFile(from).permissions());
}
// Copies a folder's files over an installation's copy; files only the
// installation has (a user's own pages) stay.
void copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!source.exists() || QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return;
    QDir().mkpath(to);
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            copyFolder(entry.filePath(), target);
        else
            copyFile(entry.filePath(), target);
    }
}
// Folders that hold personal data (exports, imports, backups): the owner's only.
void makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        fail(QStringLiteral("cannot create the private folder %1").arg(path));
}
} // namespace

Installation::Installation(const QString &folder) : m_folder(QDir(folder).absolutePath()) {}

TConfiguration Installation::configuration() const
{
    return TConfiguration::read(m_folder, TConfiguration::Program::Main);
}

void Installation::initialise(const QString &programDir, int port, const Report &report)
{
    QDir dir(m_folder);
    const bool existing = QFileInfo::exists(dir.filePath(QLatin1String(TConfiguration::FileName)));
    if (dir.exists() && !existing && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        fail(QStringLiteral("%1 is neither empty nor an installation").arg(m_folder));
    if (!dir.mkpath(QStringLiteral("halvard/4.1/data")))
        fail(QStringLiteral("cannot create %1").arg(m_folder));
    for (const char *work : {"信息输出", "信息输入"})
        makePrivateFolder(dir.filePath(QString::fromUtf8(work)));

    copyPrograms(programDir);
    if (!existing) {
        // The port is provisional until the server has bound it.
        writeConfiguration(port > 0 ? port : DefaultPort);
        report(QStringLiteral("configuration written"));
    }
    // Update packages find the installation through this entry.
    const RegistryStore registryStore;
    registryStore.writeString(
        registry::InstallRoot, registry::InstallPath, registry::InstallKey, QDir(m_folder).absolutePath());
    report(QStringLiteral("installation folder recorded in %1").arg(registryStore.path()));
    // A port is settled once the server on it has let the installation's
    // role in (statistics.ini then holds its password); until then, as on a
    // first run or a re-run of one that failed, the port is still chosen.
    const int configured = configuration().Port.toInt();
    const bool settled = existing && !configuration().LogPassword.isEmpty();
    if (!settled) {
        if (port > 0 && port != configured)
            stopOwnServer();
        startOnFreePort(port > 0 ? port : configured, port <= 0, report);
    } else if (port > 0 && port != configured) {
        movePort(port, report);
    } else {
        ensureServer(report);
    }
    secureDatabaseLogin(report);

    const TConfiguration config = configuration();
    db::ConnectionSettings settings = config.connectionSettings();
    settings.statementTimeoutMs = 0;
    db::Connection connection(settings);
    const int applied = SchemaInstaller::upgrade(
        connection, [&](const QString &name) { report(QStringLiteral("installing %1").arg(name)); });
    if (reports::InstallSampleReport(connection))
        report(QStringLiteral("sample report class %1 added").arg(reports::kSampleClass));
    if (SetInitialSystemPassword(connection) > 0)
        report(QStringLiteral("system user admin: password \"%1\" (change it after the first login)")
                   .arg(QLatin1String(kInitialSystemPassword)));
    report(QStringLiteral("database %1 at version %2 (%3 script(s) applied)")
               .arg(config.Database)
               .arg(SchemaInstaller::installedVersion(connection))
               .arg(applied));
}

void Installation::secureDatabaseLogin(const Report &report) const
{
    const TConfiguration config = configuration();
    std::unique_ptr<db::Connection> configured;
    try {
        configured = std::make_unique<db::Connection>(config.connectionSettings());
    } catch (const db::Error &) {
        // a new installation's role does not exist yet; its password is unknown
    }
    if (configured && !dbrole::isSuperuser(*configured))
        return;

    // An installation of an earlier version logs in as the superuser with the
    // old fixed password: that login does the change and then loses its
    // password. Otherwise the superuser comes in through the private socket.
    const bool upgrading = configured != nullptr;
    std::unique_ptr<db::Connection> superuser = std::move(configured);
    if (!superuser) {
        try {
            superuser = std::make_unique<db::Connection>(
                dbrole::superuserSettings(LocalServer(m_folder).dataDir(), config.Port.toInt(), config.Database));
        } catch (const db::Error &e) {
            fail(QStringLiteral("the server refuses the login in %1, and its superuser cannot log in through %2: %3")
                     .arg(QLatin1String(TConfiguration::FileName), LocalServer(m_folder).dataDir(), e.message()));
        }
    }
    const QString role = (upgrading || config.LogId.isEmpty() || config.LogId == QLatin1String(dbrole::Superuser))
                             ? QString::fromLatin1(dbrole::ProgramRole)
                             : config.LogId;
    const QString password = dbrole::newPassword();
    db::Transaction transaction(*superuser);
    dbrole::ensureRole(*superuser, role, password);
    dbrole::giveDatabase(*superuser, role);
    if (upgrading)
        superuser->exec(QStringLiteral("ALTER ROLE CURRENT_USER PASSWORD NULL"));
    // The file is written before the commit: a failed write leaves the
    // database as the file describes it.
    writeLogin(role, password);
    transaction.commit();
    report(upgrading ? QStringLiteral("database login changed from the superuser to role %1 with a new password")
                           .arg(role)
                     : QStringLiteral("database role %1 made with a new password").arg(role));
}

void Installation::writeLogin(const QString &role, const QString &password) const
{
    const QString path = QDir(m_folder).filePath(QLatin1String(TConfiguration::FileName));
    IniFile ini(path);
    ini.load();
    ini.setValue(QLatin1String(TConfiguration::Section), QStringLiteral("LogId"), role);
    ini.setValue(QLatin1String(TConfiguration::Section), QStringLiteral("LogPassword"), scrambler::scramble(password));
    ini.save();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void Installation::copyPrograms(const QString &programDir) const
{
    const QDir from(programDir);
    const LocalServer server(m_folder);
    QDir().mkpath(server.binDir());
    for (const QString &name : kPrograms)
        if (QFileInfo::exists(from.filePath(name)))
            copyFile(from.filePath(name), QDir(m_folder).filePath(name));
    for (const QString &library : from.entryList({QStringLiteral("libdbhost.so*")}, QDir::Files))
        copyFile(from.filePath(library), QDir(m_folder).filePath(library));
    const QString launcher = from.filePath(LocalServer::exeName());
    if (!QFileInfo::exists(launcher))
        fail(QStringLiteral("the server launcher %1 is missing").arg(launcher));
    copyFile(launcher, QDir(server.binDir()).filePath(LocalServer::exeName()));
    for (const QString &data : kDataFolders)
        copyFolder(from.filePath(data), QDir(m_folder).filePath(data));
}

void Installation::writeConfiguration(int port) const
{
    const QList<std::pair<QString, QString>> keys = {
        {QStringLiteral("Provider"), QStringLiteral("MSDASQL.1")},
        {QStringLiteral("DRIVER"), QStringLiteral("{Halvard ODBC driver}")},
        {QStringLiteral("ServerName"), QStringLiteral("LOCALHOST")},
        {QStringLiteral("Database"), QStringLiteral("Tessaly2007")},
        // The password comes with the role (secureDatabaseLogin).
        {QStringLiteral("LogId"), QLatin1String(dbrole::ProgramRole)},
        {QStringLiteral("LogPassword"), QString()},
        {QStringLiteral("PORT"), QString::number(port)},
        {QStringLiteral("UserName"), QStringLiteral("admin")},
        {QStringLiteral("VersionType"), scrambler::scramble(QStringLiteral("vtSingle"))},
        {QStringLiteral("Fetch"), QStringLiteral("5000")},
        {QStringLiteral("InitRecordCount"), QStringLiteral("1000")},
        {QStringLiteral("ChangeDegree"), QStringLiteral("10")},
    };
    for (const auto &[key, value] : keys)
        TConfiguration::writeKey(m_folder, key, value);
}

LocalServer::Ping Installation::ensureServer(const Report &report) const
{
    const TConfiguration config = configuration();
    const QString ping = config.pingString();
    LocalServer::Ping state = LocalServer::pingState(ping);
    if (state == LocalServer::Ping::Answers || state == LocalServer::Ping::LoginRefused) {
        requireOwnServer(QStringLiteral("it is not used"));
        report(QStringLiteral("server already answers on port %1").arg(config.Port));
        return state;
    }
    // Only where nothing answers may a launcher start: a server that is
    // starting, or that refuses our login, is running already.
    int pid = 0;
    const LocalServer server(m_folder);
    if (state == LocalServer::Ping::NoServer) {
        pid = server.start(config.Port);
        if (pid <= 0)
            fail(QStringLiteral("the server launcher in %1 could not be started").arg(server.binDir()));
        report(QStringLiteral("server starting (process %1, port %2)...").arg(pid).arg(config.Port));
    } else {
        report(QStringLiteral("the server on port %1 is starting; waiting for it").arg(config.Port));
    }
    // The first start initialises the data folder, which takes a while.
    state = LocalServer::waitForPing(ping, 180000, pid);
    if (state != LocalServer::Ping::Answers && state != LocalServer::Ping::LoginRefused)
        fail(QStringLiteral("the server did not answer on port %1\n%2").arg(config.Port, server.logTail()));
    // Another server may have taken the port while ours started (and failed).
    requireOwnServer(QStringLiteral("it is not used"));
    report(QStringLiteral("server answers on port %1").arg(config.Port));
    return state;
}

void Installation::writePort(int port) const
{
    TConfiguration::writeKey(m_folder, QStringLiteral("PORT"), QString::number(port));
}

void Installation::startOnFreePort(int first, bool choose, const Report &report) const
{
    const int last = choose ? std::min(first + 100, 65535) : first;
    for (int candidate = first; candidate <= last; ++candidate) {
        writePort(candidate);
        if (startOnPort(report))
            return;
        report(QStringLiteral("port %1 is in use").arg(candidate));
    }
    fail(choose ? QStringLiteral("no port from %1 to %2 could be bound").arg(first).arg(last)
                : QStringLiteral("port %1 is in use").arg(first));
}

bool Installation::startOnPort(const Report &report) const
{
    const TConfiguration config = configuration();
    const QString ping = config.pingString();
    const LocalServer server(m_folder);
    if (LocalServer::pingState(ping) != LocalServer::Ping::NoServer) {
        if (!ownsServer())
            return false;
        report(QStringLiteral("server already answers on port %1").arg(config.Port));
        return true;
    }
    if (!isTcpPortFree(config.Port.toInt()))
        return false; // saves a start; the server's own bind below decides
    const qint64 logStart = server.logSize();
    const int pid = server.start(config.Port);
    if (pid <= 0)
        fail(QStringLiteral("the server launcher in %1 could not be started").arg(server.binDir()));
    report(QStringLiteral("server starting (process %1, port %2)...").arg(pid).arg(config.Port));
    // What answers the port meanwhile may be another program's server that
    // bound it first. Ours has the port once it answers through its own
    // socket (it binds the port before it makes that socket), and has lost
    // it when its log says so: then it has stopped, or it runs on part of
    // the port only, which is no good either. The first start initialises
    // the data folder, which takes a while.
    QElapsedTimer waited;
    waited.start();
    while (!ownsServer()) {
        if (server.portTakenSince(logStart))
            break;
        if (::kill(pid, 0) != 0 || waited.elapsed() > 180000)
            fail(QStringLiteral("the server did not answer on port %1\n%2").arg(config.Port, server.logTail()));
        QThread::msleep(200);
    }
    if (server.portTakenSince(logStart)) {
        server.stop();
        return false;
    }
    report(QStringLiteral("server answers on port %1").arg(config.Port));
    return true;
}

void Installation::stopOwnServer() const
{
    if (serverPid() > 0 && stopServer() == LocalServer::Stop::Failed)
        fail(QStringLiteral("the server of %1 did not stop").arg(m_folder));
}

void Installation::movePort(int port, const Report &report) const
{
    const int old = configuration().Port.toInt();
    if (!isTcpPortFree(port) && !LocalServer(m_folder).servesPort(QString::number(port)))
        fail(QStringLiteral("port %1 is in use; the installation keeps port %2").arg(port).arg(old));
    stopOwnServer();
    writePort(port);
    if (!startOnPort(report)) {
        // Back where it was, so that nothing is half-changed.
        writePort(old);
        QString restart;
        try {
            ensureServer(report);
        } catch (const std::exception &error) {
            restart = QStringLiteral("; its server did not start there again: ") + QString::fromUtf8(error.what());
        }
        fail(QStringLiteral("port %1 is in use; the installation keeps port %2%3").arg(port).arg(old).arg(restart));
    }
    report(QStringLiteral("port changed from %1 to %2").arg(old).arg(port));
}

int Installation::startServer(const Report &report) const
{
    const int before = serverPid();
    if (ensureServer(report) == LocalServer::Ping::LoginRefused)
        fail(QStringLiteral("the server on port %1 refuses the login in %2 (user %3); tessaly-admin init renews it")
                 .arg(configuration().Port, QLatin1String(TConfiguration::FileName), configuration().LogId));
    const int after = serverPid();
    return after != before ? after : 0;
}

DemoDataSummary Installation::addDemoData(const DemoDataOptions &options, const DemoDataGenerator::Progress &progress,
                                          const Report &report) const
{
    return *generateDemoData(options, progress, report, false);
}

std::optional<DemoDataSummary> Installation::addFirstDemoData(
    const DemoDataOptions &options, const DemoDataGenerator::Progress &progress, const Report &report) const
{
    return generateDemoData(options, progress, report, !options.addToExistingUnits);
}

std::optional<DemoDataSummary> Installation::generateDemoData(const DemoDataOptions &options,
    const DemoDataGenerator::Progress &progress, const Report &report, bool onlyWithoutUnits) const
{
    startServer(report);
    db::ConnectionSettings settings = configuration().connectionSettings();
    settings.statementTimeoutMs = 0;
    db::Connection connection(settings);
    if (onlyWithoutUnits && connection.scalar(QStringLiteral("SELECT count(*) FROM d01")).toLongLong() > 0)
        return std::nullopt;
    return DemoDataGenerator(connection).generate(options, progress);
}

LocalServer::Stop Installation::stopServer() const
{
    // Our launcher may run on a port the file no longer names; stopping it
    // while the configured port belongs to another server would report a
    // success the next start contradicts. Nothing changes until the file is right.
    const LocalServer::Ping state = serverState();
    if (state == LocalServer::Ping::Answers || state == LocalServer::Ping::LoginRefused)
        requireOwnServer(QStringLiteral("nothing was stopped"));
    return LocalServer(m_folder).stop();
}

bool Installation::ownsServer() const { return LocalServer(m_folder).servesPort(configuration().Port); }

void Installation::requireOwnServer(const QString &refusal) const
{
    if (ownsServer())
        return;
    const LocalServer server(m_folder);
    fail(QStringLiteral("the server answering port %1 is not this installation's: it does not name %2 as its data "
                        "folder through the socket there; %3 (give this installation a port of its own in %4)")
             .arg(configuration().Port, server.dataDir(), refusal, QLatin1String(TConfiguration::FileName)));
}

bool Installation::serverAnswers() const { return serverState() == LocalServer::Ping::Answers; }

LocalServer::Ping Installation::serverState() const { return LocalServer::pingState(configuration().pingString()); }

int Installation::serverPid() const { return LocalServer(m_folder).runningPid(); }

QStringList Installation::describeConfiguration() const
{
    TSystemInfo info;
    const TConfiguration c = TConfiguration::read(m_folder, TConfiguration::Program::Main, &info);
    const QString mask = QString(c.LogPassword.size(), QLatin1Char('*'));
    return {
        QStringLiteral("Provider=") + c.Provider,
        QStringLiteral("DRIVER=") + c.Driver,
        QStringLiteral("ServerName=") + c.ServerName,
        QStringLiteral("Database=") + c.Database,
        QStringLiteral("LogId=") + c.LogId,
        QStringLiteral("LogPassword=") + mask,
        QStringLiteral("PORT=") + c.Port,
        QStringLiteral("UserName=") + c.UserName,
        QStringLiteral("VersionType=") + versionTypeName(c.versionType()),
        QStringLiteral("Fetch=%1").arg(info.Fetch),
        QStringLiteral("InitRecordCount=%1").arg(info.InitRecordCount),
        QStringLiteral("ChangeDegree=%1").arg(info.ChangeDegree),
    };
}
