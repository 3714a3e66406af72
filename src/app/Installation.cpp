#include "app/Installation.h"

#include "context/Scrambler.h"
#include "platform/Database.h"
#include "platform/LocalServer.h"
#include "platform/SchemaInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        dir.mkpath(QString::fromUtf8(work));

    copyPrograms(programDir);
    if (!existing) {
        int chosen = port > 0 ? port : DefaultPort;
        if (port <= 0)
            while (!isTcpPortFree(chosen) && chosen < DefaultPort + 100)
                ++chosen;
        if (!isTcpPortFree(chosen))
            fail(QStringLiteral("port %1 is in use").arg(chosen));
        writeConfiguration(chosen);
        report(QStringLiteral("configuration written (port %1)").arg(chosen));
    }
    startServer(report);

    const TConfiguration config = configuration();
    db::ConnectionSettings settings = config.connectionSettings();
    settings.statementTimeoutMs = 0;
    db::Connection connection(settings);
    const int applied = SchemaInstaller::upgrade(
        connection, [&](const QString &name) { report(QStringLiteral("installing %1").arg(name)); });
    report(QStringLiteral("database %1 at version %2 (%3 script(s) applied)")
               .arg(config.Database)
               .arg(SchemaInstaller::installedVersion(connection))
               .arg(applied));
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
        {QStringLiteral("LogId"), QStringLiteral("SYSTEM")},
        {QStringLiteral("LogPassword"), scrambler::scramble(QStringLiteral("TOLVERN"))},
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

int Installation::startServer(const Report &report) const
{
    const TConfiguration config = configuration();
    if (LocalServer::ping(config.pingString())) {
        report(QStringLiteral("server already answers on port %1").arg(config.Port));
        return 0;
    }
    const LocalServer server(m_folder);
    const int pid = server.start(config.Port);
    if (pid <= 0)
        fail(QStringLiteral("the server launcher in %1 could not be started").arg(server.binDir()));
    report(QStringLiteral("server starting (process %1, port %2)...").arg(pid).arg(config.Port));
    // The first start initialises the data folder, which takes a while.
    if (!LocalServer::waitForPing(config.pingString(), 180000, pid))
        fail(QStringLiteral("the server did not answer on port %1\n%2").arg(config.Port, server.logTail()));
    report(QStringLiteral("server answers on port %1").arg(config.Port));
    return pid;
}

DemoDataSummary Installation::addDemoData(const DemoDataOptions &options, const DemoDataGenerator::Progress &progress,
                                          const Report &report) const
{
    startServer(report);
    db::ConnectionSettings settings = configuration().connectionSettings();
    settings.statementTimeoutMs = 0;
    db::Connection connection(settings);
    return DemoDataGenerator(connection).generate(options, progress);
}

bool Installation::stopServer() const { return LocalServer(m_folder).stop(); }

bool Installation::serverAnswers() const { return LocalServer::ping(configuration().pingString()); }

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
