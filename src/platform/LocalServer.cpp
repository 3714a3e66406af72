/*
 * Locates the stand-alone server's folders under the installation folder and drives the server
 * through the control library's Startup, Check, Shutdown and Ping calls. A logSize taken before
 * start marks where that start's log lines begin, and portTakenSince reads from that offset.
 * waitForPing accepts start's pid so it can stop waiting once that process is gone.
 */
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
#include <sys/socket.h>
#include <unistd.h>

LocalServer::LocalServer(const QString &installFolder) : m_folder(QDir(installFolder).absolutePath()) {}

QString LocalServer::binDir() const { return m_folder + QStringLiteral("/halvard/4.1/bin"); }
QString LocalServer::dataDir() const { return m_folder + QStringLiteral("/halvard/4.1/data"); }
QString LocalServer::logFile() const { return m_folder + QStringLiteral("/halvard/4.1/hvdb.log"); }
bool LocalServer::hasDataDir() const { return QFileInfo(dataDir()).isDir(); }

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
    // Only the first line of halvard.pid is read; a missing, empty or non-numeric file gives 0.
    const int pid = QString::fromLatin1(file.readLine()).trimmed().toInt();
    if (pid <= 0)
        return 0;
    // The pid counts only when Check returns 0 for it with this data folder and executable name.
    return Check(pid, dataDir().toLocal8Bit().constData(), exeName().toLocal8Bit().constData()) == 0 ? pid : 0;
}

LocalServer::Stop LocalServer::stop(int waitMs) const
{
    const int pid = runningPid();
    if (pid == 0)
        return Stop::NotRunning;
    if (Shutdown(pid, "SIGINT") != 0)
        return Stop::Failed;
    QElapsedTimer timer;
    timer.start();
    // kill with signal 0 sends nothing; it only tests whether the process still exists. It is
    // polled every 100 ms up to waitMs.
    while (::kill(pid, 0) == 0 && timer.elapsed() < waitMs)
        QThread::msleep(100);
    // Checked once more after the loop, so a process that ends during the last sleep counts as
    // stopped.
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
            superuser.scalar(QStringLiteral("SELECT current_setting('data_directory')")).toString();
        const QString ours = QFileInfo(dataDir()).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so an empty own path never
        // matches.
        return !ours.isEmpty() && QFileInfo(answered).canonicalFilePath() == ours;
    } catch (const db::Error &) {
        // Any db::Error, such as a refused login or nothing on the port, reads as not this server.
        return false;
    }
}

bool LocalServer::ping(const QString &conninfo) { return pingState(conninfo) == Ping::Answers; }

LocalServer::Ping LocalServer::pingState(const QString &conninfo)
{
    const QByteArray text = conninfo.toUtf8();
    if (::Ping(text.constData()) == 0)
        return Ping::Answers;
    // The failing Ping's reason is read from errno; any value other than these three counts as bad
    // arguments.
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
        // When time runs out or the given process has exited, the last state is returned, which is
        // NoServer or Starting.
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
    // With 40 lines and lines = 15, mid(25) keeps the last 15; with 10 lines the start clamps to 0
    // and all are kept. Blank lines are dropped before counting.
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

qint64 LocalServer::logSize() const { return QFileInfo(logFile()).size(); }

bool LocalServer::portTakenSince(qint64 logSize) const
{
    QFile file(logFile());
    // A log that cannot be opened or seeked to the offset reads as no port conflict.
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
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Only the loopback address is tried. The socket is closed straight after, so a true result
    // does not hold the port.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}
