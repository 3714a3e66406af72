/*
 * One PostgreSQL cluster per test program, built on the first instance() call: crashed runs'
 * clusters are removed, a temporary root gets a data folder and an owner file, and the launcher
 * starts the server on a free port, with retries when that port was taken. The programs' role then
 * gets a fresh password, and a template database holding the installed schema belongs to it.
 * DatabaseTest copies the template into a new database for each test and drops it in TearDown;
 * destruction at program exit shuts the server down and deletes the root.
 */
#include "support/TestCluster.h"

#include "dbhost.h"
#include "platform/DatabaseRole.h"
#include "platform/LocalServer.h"
#include "platform/SchemaInstaller.h"
#include "rights/InitialPassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kTemplate = "tessaly_template";
} // namespace

void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so they must outlive it; statics do.
    static int argc = 1;
    static char name[] = "tessaly-tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

int freeTcpPort()
{
    // Binding to port 0 makes the kernel choose a free loopback port, which getsockname reads
    // back. The port is released on close and may be taken again before the server binds it; 0 is
    // returned when bind or getsockname fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

TestCluster &TestCluster::instance()
{
    // A function-local static built on first use and destroyed at program exit; unique_ptr with
    // new because the constructor is private.
    static std::unique_ptr<TestCluster> cluster(new TestCluster);
    return *cluster;
}

TestCluster::TestCluster()
{
    ensureCoreApplication();
    try {
        start();
        installTemplate();
    } catch (...) {
        // No destructor runs for a half-made object: stop what was started.
        stop();
        throw;
    }
}

TestCluster::~TestCluster() { stop(); }

void TestCluster::stop()
{
    if (m_pid > 0) {
        // Up to 200 polls of 50 ms, ten seconds, for the launcher to vanish.
        Shutdown(m_pid, "SIGINT");
        // The launcher is not our child: wait for it to disappear.
        for (int i = 0; i < 200 && ::kill(m_pid, 0) == 0; ++i)
            QThread::msleep(50);
    }
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
    // Cleared state makes a second stop() do nothing.
    m_pid = 0;
    m_root.clear();
}

namespace {

const char *const kClusterPattern = "/tmp/tessaly-test-XXXXXX";
const QString kOwnerFile = QStringLiteral("owner");

// EPERM still means the process exists, only under another user, as the server may be.
bool alive(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

int numberIn(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

// Clusters of test programs that crashed: their owner is gone, their server
// may still run. Stopped and removed, so they do not outlive their run; the
// clusters of runs still going (a parallel suite) are left alone.
void removeOrphanedClusters()
{
    const QDir tmp(QStringLiteral("/tmp"));
    // The owner file holds "testPid launcherPid"; with "4242 4250", a dead 4242 and a live 4250,
    // the launcher is sent SIGINT, waited for up to ten seconds, and the folder removed.
    for (const QString &name : tmp.entryList({QStringLiteral("tessaly-test-*")}, QDir::Dirs)) {
        const QString root = tmp.filePath(name);
        const QStringList owner = [&] {
            QFile file(QDir(root).filePath(kOwnerFile));
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).split(u' ') : QStringList();
        }();
        if (owner.size() != 2 || alive(owner[0].toInt()))
            continue; // not ours to judge, or its run goes on
        const int launcher = owner[1].toInt();
        if (alive(launcher)) {
            Shutdown(launcher, "SIGINT");
            for (int i = 0; i < 200 && alive(launcher); ++i)
                QThread::msleep(50);
        }
        QDir(root).removeRecursively();
    }
}

// Bind failures of the server: the free port was taken before it started.
bool portWasTaken(const QString &logPath)
{
    QFile log(logPath);
    return log.open(QIODevice::ReadOnly) && logTellsPortTaken(log.readAll());
}

} // namespace

void TestCluster::start()
{
    removeOrphanedClusters();
    char pattern[32];
    // mkdtemp rewrites the XXXXXX in place, so the 24-character pattern is copied into a writable
    // buffer.
    std::strcpy(pattern, kClusterPattern);
    if (!::mkdtemp(pattern))
        throw std::runtime_error("cannot create a temporary folder for the test cluster");
    m_root = QString::fromLocal8Bit(pattern);
    // The server may run as another user (when the tests run as root).
    ::chmod(pattern, 0755);
    m_dataDir = m_root + QStringLiteral("/data");
    QDir().mkpath(m_dataDir);
    // A free port can be taken by another program before the server binds
    // it; then the server ends and a new port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (launch())
            return;
        if (!portWasTaken(m_root + QStringLiteral("/hvdb.log")))
            break;
    }
    throw std::runtime_error("the test cluster did not answer; see " + m_root.toStdString() + "/hvdb.log");
}

bool TestCluster::launch()
{
    m_port = freeTcpPort();
    const QByteArray port = QByteArray::number(m_port);
    m_pid = Startup(TESSALY_BIN_DIR, m_dataDir.toLocal8Bit().constData(), "hvdb", port.constData());
    if (m_pid <= 0)
        throw std::runtime_error("the server launcher could not be started");
    // Written right after launch, so the next program can find and stop this cluster if this one
    // crashes.
    QFile owner(QDir(m_root).filePath(kOwnerFile));
    if (owner.open(QIODevice::WriteOnly | QIODevice::Truncate))
        owner.write(QByteArray::number(::getpid()) + ' ' + QByteArray::number(m_pid));
    owner.close();
    // Ready when the superuser gets in through the private socket.
    const QByteArray ping = QStringLiteral("host='%1' port=%2 user=%3 dbname=Tessaly2007")
                                .arg(m_dataDir)
                                .arg(m_port)
                                .arg(QLatin1String(dbrole::Superuser))
                                .toUtf8();
    // Up to 600 tries 200 ms apart, two minutes, stopping early once the launcher has died.
    for (int attempt = 0; attempt < 600; ++attempt) {
        if (Ping(ping.constData()) == 0)
            return true;
        if (!alive(m_pid))
            break;
        QThread::msleep(200);
    }
    // A launcher still alive yet unanswered is a hard failure; a dead one returns false so start()
    // can check the log for a taken port.
    if (alive(m_pid))
        throw std::runtime_error("the test cluster did not answer; see " + m_root.toStdString() + "/hvdb.log");
    m_pid = 0;
    return false;
}

db::ConnectionSettings TestCluster::settings(const QString &database) const
{
    db::ConnectionSettings s;
    s.host = QStringLiteral("localhost");
    s.port = m_port;
    s.database = database;
    s.user = QLatin1String(dbrole::ProgramRole);
    s.password = m_password;
    // DatabaseTest replaces this with a 10000 ms timeout for its test connections.
    s.statementTimeoutMs = 0;
    return s;
}

db::ConnectionSettings TestCluster::superuserSettings(const QString &database) const
{
    return dbrole::superuserSettings(m_dataDir, m_port, database);
}

// The programs' role as an installation makes it, with a password of this
// cluster's own; the template and every test database belong to it.
void TestCluster::installTemplate()
{
    m_password = dbrole::newPassword();
    {
        db::Connection admin(superuserSettings(QStringLiteral("Tessaly2007")));
        dbrole::ensureRole(admin, QLatin1String(dbrole::ProgramRole), m_password);
    }
    createEmptyDatabase(QLatin1String(kTemplate));
    // Connected as the programs' role, so the installed schema's objects belong to it; this
    // session closes on return, and PostgreSQL copies a template only while it has no other
    // sessions.
    db::Connection connection(settings(QLatin1String(kTemplate)));
    SchemaInstaller::upgrade(connection);
    SetInitialSystemPassword(connection);
}

void TestCluster::createEmptyDatabase(const QString &name)
{
    db::Connection admin(superuserSettings(QStringLiteral("Tessaly2007")));
    admin.exec(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, QLatin1String(dbrole::ProgramRole)));
}

QString TestCluster::createDatabase()
{
    // The third database of process 4242 is "t4242_3".
    const QString name = QStringLiteral("t%1_%2").arg(::getpid()).arg(++m_serial);
    db::Connection admin(superuserSettings(QStringLiteral("Tessaly2007")));
    admin.exec(QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE %3")
                   .arg(name, QLatin1String(dbrole::ProgramRole), QLatin1String(kTemplate)));
    return name;
}

void TestCluster::dropDatabase(const QString &name)
{
    db::Connection admin(superuserSettings(QStringLiteral("Tessaly2007")));
    // FORCE ends sessions still open on it; IF EXISTS makes a missing name no error.
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

void DatabaseTest::SetUp()
{
    TestCluster &cluster = TestCluster::instance();
    m_database = cluster.createDatabase();
    db::ConnectionSettings s = cluster.settings(m_database);
    // A hung statement fails the test after ten seconds instead of blocking it.
    s.statementTimeoutMs = 10000;
    m_connection = std::make_unique<db::Connection>(s);
}

QStringList DatabaseTest::rows(const QString &statement)
{
    QSqlQuery query(db().handle());
    // HighPrecision returns numeric values as exact text instead of doubles.
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.exec(statement))
        throw db::errorFrom(query.lastError(), statement);
    QStringList result;
    while (query.next()) {
        QStringList columns;
        for (int i = 0; i < query.record().count(); ++i)
            columns.append(query.isNull(i) ? QString() : query.value(i).toString());
        result.append(columns.join(u'|'));
    }
    return result;
}

void DatabaseTest::TearDown()
{
    // The test's own session ends before the drop; the name is empty when SetUp failed before
    // createDatabase returned.
    m_connection.reset();
    if (!m_database.isEmpty())
        TestCluster::instance().dropDatabase(m_database);
}
