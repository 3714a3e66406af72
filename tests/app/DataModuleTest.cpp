/*
 * Tests how TDMComPty starts the program: it reads statistics.ini from a program folder, may start
 * the local server launcher, and opens its connections while reporting progress to a ScriptedUi.
 * ProgramFolder writes that file into a temporary folder and can install a launcher that runs but
 * never answers. The fixture builds modules whose wait does nothing, so retry loops finish at
 * once. The last test runs a whole Installation from initialise through module connection to
 * stopServer.
 */
#include "app/DataModule.h"
#include "app/Installation.h"
#include "context/Scrambler.h"
#include "platform/LocalServer.h"
#include "platform/SchemaInstaller.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>

namespace {

const QString kConnectFailed = QStringLiteral("数据库服务未启动或连接设置错误");

// A program folder with statistics.ini pointing at the given server.
class ProgramFolder {
public:
    // withDataDir creates the server's data folder. The tests that pass true are the ones where
    // the module may try to start a launcher.
    ProgramFolder(const QString &server, int port, const QString &database, bool withDataDir)
    {
        if (withDataDir)
            QDir().mkpath(LocalServer(m_dir.path()).dataDir());
        const std::vector<std::pair<QString, QString>> keys = {
            {QStringLiteral("ServerName"), server},
            {QStringLiteral("PORT"), QString::number(port)},
            {QStringLiteral("Database"), database},
            {QStringLiteral("LogId"), TestCluster::instance().settings(database).user},
            {QStringLiteral("LogPassword"), scrambler::scramble(TestCluster::instance().password())},
        };
        // Each key goes through TConfiguration::writeKey, the same path the program reads back.
        for (const auto &[key, value] : keys)
            TConfiguration::writeKey(m_dir.path(), key, value);
    }
    QString path() const { return m_dir.path(); }

    // A stand-in launcher that starts but never serves.
    void installSilentLauncher()
    {
        const LocalServer server(path());
        QDir().mkpath(server.binDir());
        QFile script(server.binDir() + QStringLiteral("/hvdb"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script only sleeps for 20 seconds, so the process exists but never answers a
        // connection.
        script.write("#!/bin/sh\nexec sleep 20\n");
        script.close();
        // Owner-only execute is enough because the test user runs the script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    // The folder and all written files are deleted when the ProgramFolder is destroyed.
    QTemporaryDir m_dir;
};

class DataModuleTest : public DatabaseTest {
protected:
    ScriptedUi ui;
    TSystemInfo info;

    std::unique_ptr<TDMComPty> module(const ProgramFolder &folder)
    {
        auto m = std::make_unique<TDMComPty>(folder.path(), ui, info);
        // Pauses between connection attempts take no time, so the number of attempts and the gauge
        // steps stay the same while the test runs fast.
        m->wait = [](int) {};
        return m;
    }
};

TEST_F(DataModuleTest, OpensBothConnectionsWithoutStartingARunningServer)
{
    // Both spellings must count as the local server.
    for (const char *server : {"localhost", "LocalHost"}) {
        ProgramFolder folder(QLatin1String(server), TestCluster::instance().port(), databaseName(), false);
        // The shared cluster serves this folder, so the server already answers and ServerProcessId
        // stays 0 because nothing is started.
        TestCluster::instance().serveInstallation(folder.path());
        auto m = module(folder);
        ASSERT_TRUE(m->create()) << ui.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(m->ServerProcessId, 0) << server;
        EXPECT_EQ(m->ADOConParty->scalar(QStringLiteral("SELECT current_database()")).toString(), databaseName());
        EXPECT_TRUE(m->ADOTrans->isOpen());
        const auto &log = ui.progressLogs().back();
        EXPECT_EQ(log.texts.first(), QStringLiteral("程序正在启动..."));
        EXPECT_TRUE(log.texts.contains(QStringLiteral("数据库正在启动...")));
        // The gauge jumps straight from 10 to 145 because the first connection succeeds and no
        // ping loop runs.
        EXPECT_EQ(log.positions, (QList<int>{0, 5, 10, 145, 148}));
        EXPECT_EQ(log.maximum, TDMComPty::GaugeMax);
    }
    EXPECT_TRUE(ui.messages().isEmpty());
}

// A PORT that is no number is shown as such, and the default port is never
// tried: nothing is started and no connection opens.
TEST_F(DataModuleTest, PortThatIsNoNumberIsShownAndNothingStarts)
{
    ProgramFolder folder(QStringLiteral("localhost"), TestCluster::instance().port(), databaseName(), true);
    folder.installSilentLauncher();
    // Overwritten after construction, so the launcher and data folder exist and only the port
    // value stops the start.
    TConfiguration::writeKey(folder.path(), QStringLiteral("PORT"), QStringLiteral("abc"));
    auto m = module(folder);
    EXPECT_FALSE(m->create());
    EXPECT_EQ(m->ServerProcessId, 0);
    EXPECT_FALSE(m->connected());
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts().first().contains(QStringLiteral("PORT“abc”"))) << ui.texts().first().toStdString();
}

TEST_F(DataModuleTest, LocalDefaultServerNameNeverStartsTheServer)
{
    // A free port means nothing answers there. The launcher is installed, so a start would have
    // been possible and its absence is meaningful.
    ProgramFolder folder(QStringLiteral("(local)"), freeTcpPort(), databaseName(), true);
    folder.installSilentLauncher();
    auto m = module(folder);
    EXPECT_FALSE(m->create());
    EXPECT_EQ(m->ServerProcessId, 0);
    EXPECT_EQ(ui.texts(), QStringList{kConnectFailed});
    // The server-start progress text seen in the first test must not appear here.
    EXPECT_FALSE(ui.progressLogs().back().texts.contains(QStringLiteral("数据库正在启动...")));
}

TEST_F(DataModuleTest, ServerThatNeverAnswersEndsInTheConnectionMessageWithTheGaugeInRange)
{
    ProgramFolder folder(QStringLiteral("LOCALHOST"), freeTcpPort(), databaseName(), true);
    folder.installSilentLauncher();
    auto m = module(folder);
    EXPECT_FALSE(m->create());
    // A positive process id shows the launcher was started.
    EXPECT_GT(m->ServerProcessId, 0);
    ::kill(m->ServerProcessId, SIGKILL);
    EXPECT_EQ(ui.texts(), QStringList{kConnectFailed});
    EXPECT_FALSE(m->connected());
    const QList<int> &positions = ui.progressLogs().back().positions;
    // Two steps of 5, 10+9+...+2 and 72 steps of 1 during the pings.
    EXPECT_EQ(positions.size(), 1 + 2 + 81 + 1);
    // Index 83 is the last ping step: 10 + 54 + 72 = 136. The final position then jumps to 145.
    EXPECT_EQ(positions[83], 10 + 54 + 72);
    EXPECT_EQ(positions.last(), 145);
    EXPECT_LE(*std::max_element(positions.begin(), positions.end()), TDMComPty::GaugeMax);
}

// A whole installation: folder prepared, launcher started, database installed,
// then the data module of the program connects, and the server stops.
TEST(InstallationTest, InitialisedFolderStartsConnectsAndStops)
{
    ensureCoreApplication();
    QTemporaryDir root;
    // Group and other users get read and execute on the temporary root, so processes of other
    // users can enter the folder below it.
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                           | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // The folder name holds a space and non-ASCII characters, so paths are exercised with both.
    const QString home = root.filePath(QStringLiteral("安装 目录"));
    Installation installation(home);
    QStringList reports;
    installation.initialise(QStringLiteral(TESSALY_BIN_DIR), freeTcpPort(),
                            [&](const QString &line) { reports.append(line); });
    EXPECT_TRUE(installation.serverAnswers());
    const int pid = installation.serverPid();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/statistics.ini")));
    EXPECT_TRUE(QDir(home).exists(QStringLiteral("信息输出")));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/FlashForm/Jacket/vtSingle.html")));
    // Update packages find the installation through the registry store.
    EXPECT_EQ(RegistryStore().readString(registry::InstallRoot, registry::InstallPath, registry::InstallKey), home);

    ScriptedUi ui;
    TSystemInfo info;
    {
        // The module lives in its own scope, so its connections close before the installation is
        // initialised again and stopped.
        TDMComPty module(home, ui, info);
        ASSERT_TRUE(module.create()) << ui.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(module.ServerProcessId, 0);
        EXPECT_EQ(SchemaInstaller::installedVersion(*module.ADOConParty), SchemaInstaller::scripts().last().version);
    }
    // info outlives the module, so the version type the module read can be checked afterwards.
    EXPECT_EQ(info.VersionType, TVersionType::vtSingle);
    const QStringList config = installation.describeConfiguration();
    // The installation's own password, 24 characters, never shown.
    EXPECT_TRUE(config.contains(QStringLiteral("LogPassword=") + QString(24, QLatin1Char('*'))));
    EXPECT_TRUE(config.contains(QStringLiteral("VersionType=vtSingle")));

    // A second initialisation of the same folder keeps it and its server.
    installation.initialise(QStringLiteral(TESSALY_BIN_DIR), 0, [](const QString &) {});
    EXPECT_EQ(installation.serverPid(), pid);

    EXPECT_EQ(installation.stopServer(), LocalServer::Stop::Stopped);
    EXPECT_FALSE(installation.serverAnswers());
    EXPECT_EQ(installation.serverPid(), 0);
    // A second stop finds nothing running and reports NotRunning.
    EXPECT_EQ(installation.stopServer(), LocalServer::Stop::NotRunning);
}

} // namespace
