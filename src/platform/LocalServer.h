// The local database server of a stand-alone installation: its folders under
// the installation folder and the start, ping, check and stop calls of the
// server control library.
#pragma once

#include <QString>

class LocalServer {
public:
    explicit LocalServer(const QString &installFolder);

    static QString exeName() { return QStringLiteral("hvdb"); }
    QString binDir() const;
    QString dataDir() const;
    QString logFile() const;
    bool hasDataDir() const;

    // What a ping found: only NoServer means another launcher may start.
    enum class Ping { Answers, NoServer, LoginRefused, Starting, BadArguments };
    enum class Stop { NotRunning, Stopped, Failed };

    // Starts the launcher; the process id, or 0 on failure.
    int start(const QString &port) const;
    // Pid from halvard.pid when that process is the running server, else 0.
    int runningPid() const;
    // Asks the server to stop (fast shutdown) and waits until it is gone.
    Stop stop(int waitMs = 30000) const;

    // Whether the server answering on the port is this one: it lets the
    // superuser in through the private socket in this data folder and names
    // this folder as its data directory. Another installation's server on the
    // same port has its socket elsewhere, so it never passes. False when
    // nothing answers there (or the folder's path is too long for a socket).
    bool servesPort(const QString &port) const;

    static bool ping(const QString &conninfo);
    static Ping pingState(const QString &conninfo);
    // Pings every 200 ms while there is no server or it is starting, until
    // the time is up; gives up early when the process pid (if given) died.
    static Ping waitForPing(const QString &conninfo, int timeoutMs, int pid = 0);
    // The last lines of the launcher's log, for error messages.
    QString logTail(int lines = 15) const;
    // The log's size now: what a start writes comes after it.
    qint64 logSize() const;
    // Whether the server started after the log had that size could not bind
    // its port, or one of the port's addresses, because another program holds it.
    bool portTakenSince(qint64 logSize) const;

private:
    QString m_folder;
};

// A TCP port on the loopback interface is free when it can be bound.
bool isTcpPortFree(int port);

// Whether the server's log tells of a port another program holds.
bool logTellsPortTaken(const QByteArray &serverLog);
