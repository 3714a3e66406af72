// The start of a new installation: the port is the one its server binds (two
// inits at the same moment each get one), a port given to an installation
// that has one moves it there, and a re-run of init --demo (as scripts/setup
// makes it) finishes the demo data an earlier run did not make.
#include "app/Installation.h"
#include "platform/Database.h"
#include "platform/LocalServer.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const auto quiet = [](const QString &) {};

// A folder the server's user (postgres, when the tests run as root) can pass.
std::unique_ptr<QTemporaryDir> passableRoot()
{
    ensureCoreApplication();
    auto root = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(
        root->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return root;
}

// Stops the servers of the installations made under a test, whatever happened.
struct StopServers {
    QStringList homes;
    ~StopServers()
    {
        for (const QString &home : homes)
            if (QFile::exists(home + QStringLiteral("/statistics.ini")))
                LocalServer(home).stop();
    }
};

QProcess *startAdmin(const QStringList &arguments)
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"), arguments);
    return process;
}

// The exit code of a started process and what it printed.
std::pair<int, QString> finish(QProcess &process)
{
    if (!process.waitForFinished(600000))
        return {-1, QStringLiteral("did not finish")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromLocal8Bit(process.readAll())};
}

std::pair<int, QString> runAdmin(const QStringList &arguments)
{
    const std::unique_ptr<QProcess> process(startAdmin(arguments));
    return finish(*process);
}

// A port held by a listening socket of the test, as by another program.
class HeldPort {
public:
    HeldPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(m_fd, 1) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~HeldPort() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

qint64 unitCount(const Installation &installation)
{
    db::Connection connection(installation.configuration().connectionSettings());
    return connection.scalar(QStringLiteral("SELECT count(*) FROM d01")).toLongLong();
}

TEST(InstallationStartTest, TwoInitsAtTheSameMomentBothSucceedOnPortsOfTheirOwn)
{
    const auto root = passableRoot();
    const QString first = root->filePath(QStringLiteral("first"));
    const QString second = root->filePath(QStringLiteral("second"));
    StopServers stop{{first, second}};
    // No --port: both begin with the default port.
    const std::unique_ptr<QProcess> a(startAdmin({QStringLiteral("init"), QStringLiteral("--home"), first}));
    const std::unique_ptr<QProcess> b(startAdmin({QStringLiteral("init"), QStringLiteral("--home"), second}));
    const auto [codeA, outputA] = finish(*a);
    const auto [codeB, outputB] = finish(*b);
    EXPECT_EQ(codeA, 0) << outputA.toStdString();
    EXPECT_EQ(codeB, 0) << outputB.toStdString();
    // At least one of them met the other's (or another program's) server.
    EXPECT_TRUE(outputA.contains(QStringLiteral("is in use")) || outputB.contains(QStringLiteral("is in use")))
        << outputA.toStdString() << outputB.toStdString();

    const Installation one(first);
    const Installation two(second);
    EXPECT_NE(one.configuration().Port, two.configuration().Port);
    for (const Installation *installation : {&one, &two}) {
        SCOPED_TRACE(installation->folder().toStdString());
        EXPECT_TRUE(installation->serverAnswers());
        EXPECT_TRUE(installation->ownsServer()) << "the port in statistics.ini is the one its server bound";
    }
}

TEST(InstallationStartTest, APortGivenToAnInstallationMovesItAndAPortInUseLeavesItWhereItWas)
{
    const auto root = passableRoot();
    Installation installation(root->filePath(QStringLiteral("home")));
    StopServers stop{{installation.folder()}};
    const int firstPort = freeTcpPort();
    installation.initialise(QStringLiteral(TESSALY_BIN_DIR), firstPort, quiet);
    ASSERT_EQ(installation.configuration().Port, QString::number(firstPort));

    int movedTo = freeTcpPort();
    while (movedTo == firstPort)
        movedTo = freeTcpPort();
    installation.initialise(QStringLiteral(TESSALY_BIN_DIR), movedTo, quiet);
    EXPECT_EQ(installation.configuration().Port, QString::number(movedTo));
    EXPECT_TRUE(installation.serverAnswers());
    EXPECT_TRUE(installation.ownsServer());
    EXPECT_TRUE(isTcpPortFree(firstPort)) << "the server left its old port";
    const int pid = installation.serverPid();

    // A port another program holds: refused, statistics.ini and the server stay.
    const HeldPort held;
    ASSERT_GT(held.port(), 0);
    EXPECT_THROWN_MESSAGE(installation.initialise(QStringLiteral(TESSALY_BIN_DIR), held.port(), quiet),
        QStringLiteral("port %1 is in use; the installation keeps port %2")
            .arg(held.port())
            .arg(movedTo)
            .toStdString());
    EXPECT_EQ(installation.configuration().Port, QString::number(movedTo));
    EXPECT_TRUE(installation.serverAnswers());
    EXPECT_EQ(installation.serverPid(), pid);
}

// scripts/setup runs "init --demo" every time: a first run that stopped at
// its demo step leaves an installation without units, which the next run
// fills; a run after that adds nothing and succeeds.
TEST(InstallationStartTest, AReRunOfInitWithDemoFinishesTheDemoDataOfAnInterruptedFirstRun)
{
    const auto root = passableRoot();
    const QString home = root->filePath(QStringLiteral("home"));
    StopServers stop{{home}};
    const QStringList init = {QStringLiteral("init"), QStringLiteral("--home"), home, QStringLiteral("--demo")};

    const auto [failed, failedOutput] = runAdmin(init
        + QStringList{
            QStringLiteral("--port"), QString::number(freeTcpPort()), QStringLiteral("--units"), QStringLiteral("1")});
    EXPECT_NE(failed, 0) << failedOutput.toStdString();
    EXPECT_TRUE(failedOutput.contains(QStringLiteral("demo data needs at least 2 units")))
        << failedOutput.toStdString();
    const Installation installation(home);
    ASSERT_TRUE(QFile::exists(home + QStringLiteral("/statistics.ini")));
    EXPECT_EQ(unitCount(installation), 0);

    const QStringList demo = init
        + QStringList{
            QStringLiteral("--units"), QStringLiteral("3"), QStringLiteral("--persons"), QStringLiteral("20")};
    const auto [filled, filledOutput] = runAdmin(demo);
    EXPECT_EQ(filled, 0) << filledOutput.toStdString();
    EXPECT_TRUE(filledOutput.contains(QStringLiteral("demo data added under unit"))) << filledOutput.toStdString();
    EXPECT_EQ(unitCount(installation), 3);

    const auto [again, againOutput] = runAdmin(demo);
    EXPECT_EQ(again, 0) << againOutput.toStdString();
    EXPECT_TRUE(againOutput.contains(QStringLiteral("none added"))) << againOutput.toStdString();
    EXPECT_EQ(unitCount(installation), 3);
}

} // namespace
