#include "platform/LocalServer.h"

#include "dbhost.h"
#include "platform/DatabaseRole.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

LocalServer::LocalServer(const QString &installFolder) : m_folder(QDir(installFolder).absolutePath()) {}

QString LocalServer::binDir() const { return m_folder + QStringLiteral("/halvard/4.1/bin"); }
QString LocalServer::dataDir() const { return m_folder + QStringLiteral("/halvard/4.1/data"); }
QString LocalServer::logFile() const { return m_folder + QStringLiteral("/halvard/4.1/hvdb.log"); }
bool LocalServer::hasDataDir() const { return QFileInfo(dataDir()).isDir(); }

QString LocalServer::serverUser()
{
    if (::geteuid() == 0)
        return QStringLiteral("postgres");
    const passwd *me = ::getpwuid(::geteuid());
    return me ? QString::fromLocal8Bit(me->pw_name) : QString::number(::geteuid());
}

void LocalServer::throughPrivateSocket(db::ConnectionSettings &settings, const QString &dataDir)
{
    settings.host = dataDir; // a folder: libpq takes the socket in it
    settings.requirePeer = serverUser();
}

QString LocalServer::socketProblem(const QString &port) const
{
    const QByteArray path = (dataDir() + QStringLiteral("/.s.PGSQL.") + port).toLocal8Bit();
    constexpr qsizetype limit = sizeof(sockaddr_un::sun_path) - 1;
    if (path.size() <= limit)
        return {};
    return QStringLiteral("the path of the data folder %1 is too long for the server's private socket: %2 bytes "
                          "with the socket's name, at most %3 fit; choose a shorter installation folder")
        .arg(dataDir())
        .arg(path.size())
        .arg(limit);
}

int LocalServer::start(const QString &port) const
{
    return Startup(binDir().toLocal8Bit().constData(), dataDir().toLocal8Bit().constData(),
                   exeName().toLocal8Bit().constData(), port.toLocal8Bit().constData());
}

int LocalServer::runningPid() const
{
    QFile file(dataDir() + QStringLiteral("/halvard.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const int pid = QString::fromLatin1(file.readLine()).trimmed().toInt();
    if (pid <= 0)
        return 0;
    return Check(pid, dataDir().toLocal8Bit().constData(), exeName().toLocal8Bit().constData()) == 0 ? pid : 0;
}

int LocalServer::orphanedServerPid() const
{
    // postmaster.pid: the server's pid, then its data folder.
    QFile file(dataDir() + QStringLiteral("/postmaster.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const int pid = QString::fromLatin1(file.readLine()).trimmed().toInt();
    const QString named = QString::fromLocal8Bit(file.readLine()).trimmed();
    const QString ours = QFileInfo(dataDir()).canonicalFilePath();
    if (pid <= 0 || ours.isEmpty() || QFileInfo(named).canonicalFilePath() != ours)
        return 0;
    // The pid may have been reused since: the process must be a PostgreSQL
    // server working in this very folder.
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    const QString exe = QFileInfo(proc + QStringLiteral("exe")).symLinkTarget();
    const QString cwd = QFileInfo(QFileInfo(proc + QStringLiteral("cwd")).symLinkTarget()).canonicalFilePath();
    return QFileInfo(exe).fileName() == QLatin1String("postgres") && cwd == ours ? pid : 0;
}

LocalServer::Stop LocalServer::stop(int waitMs) const
{
    int pid = runningPid();
    if (pid != 0) {
        if (Shutdown(pid, "SIGINT") != 0)
            return Stop::Failed;
    } else {
        pid = orphanedServerPid();
        if (pid == 0)
            return Stop::NotRunning;
        if (::kill(pid, SIGINT) != 0) // PostgreSQL's fast shutdown
            return Stop::Failed;
    }
    QElapsedTimer timer;
    timer.start();
    while (::kill(pid, 0) == 0 && timer.elapsed() < waitMs)
        QThread::msleep(100);
    return ::kill(pid, 0) != 0 ? Stop::Stopped : Stop::Failed;
}

bool LocalServer::servesPort(const QString &port) const
{
    bool numeric = false;
    const int number = port.toInt(&numeric);
    if (!numeric || !hasDataDir())
        return false;
    // "postgres" is made by initdb in every cluster, whatever the configured
    // database is called.
    const db::ConnectionSettings settings = dbrole::superuserSettings(dataDir(), number, QStringLiteral("postgres"));
    try {
        db::Connection superuser(settings);
        const QString answered =
            superuser.scalar(QStringLiteral("SELECT pg_catalog.current_setting('data_directory')")).toString();
        const QString ours = QFileInfo(dataDir()).canonicalFilePath();
        return !ours.isEmpty() && QFileInfo(answered).canonicalFilePath() == ours;
    } catch (const db::Error &) {
        return false;
    }
}

bool LocalServer::ping(const QString &conninfo) { return pingState(conninfo) == Ping::Answers; }

LocalServer::Ping LocalServer::pingState(const QString &conninfo)
{
    const QByteArray text = conninfo.toUtf8();
    if (::Ping(text.constData()) == 0)
        return Ping::Answers;
    switch (errno) {
    case EPERM: return Ping::LoginRefused;
    case EAGAIN: return Ping::Starting;
    case ESRCH: return Ping::NoServer;
    default: return Ping::BadArguments;
    }
}

LocalServer::Ping LocalServer::waitForPing(const QString &conninfo, int timeoutMs, int pid)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        const Ping state = pingState(conninfo);
        if (state != Ping::NoServer && state != Ping::Starting)
            return state;
        if (timer.elapsed() >= timeoutMs || (pid > 0 && ::kill(pid, 0) != 0))
            return state;
        QThread::msleep(200);
    }
}

QString LocalServer::logTail(int lines) const
{
    QFile file(logFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList all = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

qint64 LocalServer::logSize() const { return QFileInfo(logFile()).size(); }

bool LocalServer::portTakenSince(qint64 logSize) const
{
    QFile file(logFile());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(logSize))
        return false;
    return logTellsPortTaken(file.readAll());
}

bool logTellsPortTaken(const QByteArray &serverLog)
{
    return serverLog.contains("could not bind") || serverLog.contains("Address already in use")
        || serverLog.contains("could not create any TCP/IP sockets");
}

bool isTcpPortFree(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Connections that ended a moment ago (TIME_WAIT) do not hold the port,
    // as they do not for PostgreSQL; a program listening there does.
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}
