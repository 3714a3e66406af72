// A stand-alone installation as tessaly-admin init makes it, read as a
// security reviewer would: its own database role and password, private files
// and folders, one server per data folder, and an installation of an earlier
// version (superuser login with the old fixed password) upgraded in place.
#include "app/AutoBackup.h"
#include "app/Installation.h"
#include "context/Scrambler.h"
#include "exchange/DatabaseDump.h"
#include "platform/DatabaseRole.h"
#include "platform/LocalServer.h"
#include "platform/SchemaInstaller.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

const QString kOldPassword = QStringLiteral("TOLVERN");

QString binary(const QString &name) { return QStringLiteral(TESSALY_BIN_DIR "/") + name; }

// Runs a program; its exit code and what it printed.
std::pair<int, QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {-1, QStringLiteral("did not finish")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Files under folder whose bytes hold any of the texts, with the text found.
QStringList filesHolding(const QString &folder, const QList<QByteArray> &texts)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray &text : texts)
            if (bytes.contains(text))
                found << path + QStringLiteral(": ") + QString::fromUtf8(text);
    }
    return found;
}

class InstallationSecurityTest : public ::testing::Test {
protected:
    // One installation for the suite: made, backed up once, stopped at the end.
    static void SetUpTestSuite()
    {
        ensureCoreApplication();
        root = new QTemporaryDir;
        QFile::setPermissions(root->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                | QFile::ExeOther);
        installation = new Installation(root->filePath(QStringLiteral("home")));
        installation->initialise(QStringLiteral(TESSALY_BIN_DIR), freeTcpPort(), [](const QString &) {});
        AutoBackup(installation->folder()).run(DatabaseDump(installation->configuration()));
    }
    static void TearDownTestSuite()
    {
        installation->stopServer();
        delete installation;
        delete root;
    }

    static QString home() { return installation->folder(); }

    static QTemporaryDir *root;
    static Installation *installation;
};

QTemporaryDir *InstallationSecurityTest::root = nullptr;
Installation *InstallationSecurityTest::installation = nullptr;

TEST_F(InstallationSecurityTest, FilesAndFoldersWithPersonalDataOrCredentialsArePrivate)
{
    const AutoBackup backup(home());
    struct Case {
        QString path;
        int mode;
    };
    const std::vector<Case> cases = {
        {home() + QStringLiteral("/信息输出"), 0700},
        {home() + QStringLiteral("/信息输入"), 0700},
        {backup.folder(), 0700},
        {backup.todaysBackup(), 0600},
        {home() + QStringLiteral("/statistics.ini"), 0600},
        {LocalServer(home()).logFile(), 0600},
        {LocalServer(home()).dataDir(), 0700},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(modeOf(c.path), c.mode);
    }
}

// The programs an installation gets carry no debug information; the build
// keeps it. (The server launcher runs the installation's server, so the
// stripped copies are exercised by every test of this suite.)
TEST_F(InstallationSecurityTest, TheInstalledProgramsCarryNoDebugInformation)
{
    const auto hasDebugInformation = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll().contains(".debug_info");
    };
    const std::vector<std::pair<QString, QString>> programs = {
        {binary(QStringLiteral("Tessaly2005")), home() + QStringLiteral("/Tessaly2005")},
        {binary(QStringLiteral("tessaly-admin")), home() + QStringLiteral("/tessaly-admin")},
        {binary(QStringLiteral("updater")), home() + QStringLiteral("/updater")},
        {binary(QStringLiteral("libdbhost.so")), home() + QStringLiteral("/libdbhost.so")},
        {binary(LocalServer::exeName()), LocalServer(home()).binDir() + u'/' + LocalServer::exeName()},
    };
    for (const auto &[built, installed] : programs) {
        SCOPED_TRACE(installed.toStdString());
        ASSERT_TRUE(hasDebugInformation(built)) << "the build has no debug information to leave behind";
        EXPECT_FALSE(hasDebugInformation(installed));
        EXPECT_TRUE(QFileInfo(installed).isExecutable());
    }
}

TEST_F(InstallationSecurityTest, NoFixedPasswordAndThePasswordOnlyScrambledInTheConfiguration)
{
    const TConfiguration config = installation->configuration();
    EXPECT_EQ(config.LogId, QLatin1String(dbrole::ProgramRole));
    EXPECT_EQ(config.LogPassword.size(), 24);
    EXPECT_NE(config.LogPassword, TestCluster::instance().password()) << "each installation has its own";
    // Neither the old fixed password (plain or scrambled) nor this
    // installation's own one in clear text is anywhere: programs, data
    // folder, logs, backups.
    const QList<QByteArray> texts = {kOldPassword.toUtf8(), scrambler::scramble(kOldPassword).toLatin1(),
                                     config.LogPassword.toUtf8()};
    EXPECT_EQ(filesHolding(home(), texts), QStringList());
    // The one place that holds it, scrambled: the check above can see it.
    EXPECT_EQ(filesHolding(home(), {scrambler::scramble(config.LogPassword).toLatin1()}).size(), 1);
}

TEST_F(InstallationSecurityTest, TheProgramsRoleOwnsItsDatabaseAndCannotReachTheServer)
{
    db::Connection connection(installation->configuration().connectionSettings());
    EXPECT_FALSE(dbrole::isSuperuser(connection));
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r "
                                               "ON r.oid = m.member WHERE r.rolname = current_user"))
                  .toInt(),
              0);
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n "
                                               "ON n.oid = c.relnamespace WHERE n.nspname = 'public' "
                                               "AND c.relowner <> current_user::regrole"))
                  .toInt(),
              0);

    struct Case {
        const char *sql;
        const char *sqlState; // nullptr: must succeed
    };
    const std::vector<Case> cases = {
        {"COPY (SELECT 1) TO PROGRAM 'true'", "42501"},
        {"COPY d01 (d0101) FROM '/etc/passwd'", "42501"},
        {"COPY (SELECT 1) TO '/tmp/tessaly-probe'", "42501"},
        {"SELECT pg_read_file('PG_VERSION')", "42501"},
        {"SELECT pg_read_binary_file('/etc/passwd')", "42501"},
        {"SELECT pg_ls_dir('.')", "42501"},
        {"SELECT lo_import('/etc/passwd')", "42501"},
        {"CREATE ROLE intruder", "42501"},
        {"CREATE DATABASE intruder", "42501"},
        {"ALTER SYSTEM SET work_mem = '1MB'", "42501"},
        {"SET ROLE \"SYSTEM\"", "42501"},
        // What the system needs: its tables' DDL, maintenance, its own tables.
        {"VACUUM ANALYZE d01", nullptr},
        {"ALTER TABLE d01 ADD COLUMN probe_item VARCHAR(10)", nullptr},
        {"ALTER TABLE d01 DROP COLUMN probe_item", nullptr},
        {"CREATE TABLE probe (x INTEGER PRIMARY KEY)", nullptr},
        {"DROP TABLE probe", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            connection.exec(QString::fromUtf8(c.sql));
            EXPECT_EQ(c.sqlState, nullptr) << "ran";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.sqlState().toStdString(), c.sqlState ? c.sqlState : "(none)") << e.what();
        }
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tessaly-probe")));
}

// Runs last: it stops the suite's server.
TEST_F(InstallationSecurityTest, ASecondStartLeavesTheFirstServerAndStopSaysWhatHappened)
{
    const LocalServer server(home());
    const int first = installation->serverPid();
    ASSERT_GT(first, 0);
    const QString pidFile = server.dataDir() + QStringLiteral("/halvard.pid");
    QFile record(pidFile);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray before = record.readAll();
    record.close();

    // Through the administration tool, and straight through the launcher.
    auto [started, startOutput] = run(binary(QStringLiteral("tessaly-admin")),
                                      {QStringLiteral("server"), QStringLiteral("start"), QStringLiteral("--home"), home()});
    EXPECT_EQ(started, 0) << startOutput.toStdString();
    EXPECT_TRUE(startOutput.contains(QStringLiteral("already answers"))) << startOutput.toStdString();
    auto [launched, launchOutput] =
        run(server.binDir() + QStringLiteral("/hvdb"),
            {QStringLiteral("-Z"), QStringLiteral("-D"), server.dataDir(), QStringLiteral("-p"),
             installation->configuration().Port});
    EXPECT_NE(launched, 0);
    EXPECT_TRUE(launchOutput.contains(QStringLiteral("already runs"))) << launchOutput.toStdString();
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_EQ(record.readAll(), before);
    record.close();
    EXPECT_EQ(installation->serverPid(), first);
    EXPECT_TRUE(installation->serverAnswers());

    struct Step {
        const char *action;
        int exitCode;
        const char *says;
    };
    const std::vector<Step> steps = {
        {"stop", 0, "server stopped"},
        {"stop", 0, "server not running"},
        {"status", 3, "answers: no"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.action);
        auto [code, output] = run(binary(QStringLiteral("tessaly-admin")),
                                  {QStringLiteral("server"), QLatin1String(step.action), QStringLiteral("--home"), home()});
        EXPECT_EQ(code, step.exitCode) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String(step.says))) << output.toStdString();
    }
    EXPECT_NE(::kill(first, 0), 0) << "the launcher is gone";
    EXPECT_FALSE(QFile::exists(pidFile));
}

// An installation of an earlier version: the programs logged in as the
// superuser with the old fixed password, which owned everything.
TEST(InstallationUpgradeTest, OldSuperuserLoginIsReplacedByTheProgramsRoleInPlace)
{
    ensureCoreApplication();
    QTemporaryDir root;
    QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    Installation installation(root.filePath(QStringLiteral("old")));
    installation.initialise(QStringLiteral(TESSALY_BIN_DIR), freeTcpPort(), [](const QString &) {});
    const TConfiguration fresh = installation.configuration();
    const LocalServer server(installation.folder());

    // Turn it into what earlier versions made: everything owned by SYSTEM,
    // which logs in over TCP with the fixed password, named in the file.
    {
        db::Connection superuser(dbrole::superuserSettings(server.dataDir(), fresh.Port.toInt(), fresh.Database));
        superuser.exec(QStringLiteral("REASSIGN OWNED BY tessaly TO \"SYSTEM\""));
        superuser.exec(QStringLiteral("DROP OWNED BY tessaly"));
        superuser.exec(QStringLiteral("DROP ROLE tessaly"));
        superuser.exec(QStringLiteral("ALTER ROLE \"SYSTEM\" PASSWORD '%1'").arg(kOldPassword));
        QFile hba(server.dataDir() + QStringLiteral("/pg_hba.conf"));
        ASSERT_TRUE(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hba.write("local all all trust\nhost all all 127.0.0.1/32 scram-sha-256\nhost all all ::1/128 scram-sha-256\n");
        hba.close();
        superuser.exec(QStringLiteral("SELECT pg_reload_conf()"));
    }
    TConfiguration::writeKey(installation.folder(), QStringLiteral("LogId"), QStringLiteral("SYSTEM"));
    TConfiguration::writeKey(installation.folder(), QStringLiteral("LogPassword"), scrambler::scramble(kOldPassword));
    {
        db::Connection old(installation.configuration().connectionSettings());
        ASSERT_TRUE(dbrole::isSuperuser(old));
        old.exec(QStringLiteral("CREATE TABLE kept_from_before (name VARCHAR(20)); "
                                "INSERT INTO kept_from_before VALUES ('张三')"));
    }

    installation.initialise(QStringLiteral(TESSALY_BIN_DIR), 0, [](const QString &) {});

    const TConfiguration upgraded = installation.configuration();
    EXPECT_EQ(upgraded.LogId, QLatin1String(dbrole::ProgramRole));
    EXPECT_EQ(upgraded.LogPassword.size(), 24);
    EXPECT_NE(upgraded.LogPassword, fresh.LogPassword);
    db::Connection connection(upgraded.connectionSettings());
    EXPECT_FALSE(dbrole::isSuperuser(connection));
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT name FROM kept_from_before")).toString(), QStringLiteral("张三"));
    EXPECT_EQ(SchemaInstaller::installedVersion(connection), SchemaInstaller::scripts().last().version);
    // Everything of the system now belongs to the role: tables, views, routines.
    struct Owned {
        const char *what;
        const char *sql;
    };
    const std::vector<Owned> owned = {
        {"relations", "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\\_%' "
                      "AND c.relowner <> current_user::regrole"},
        {"routines", "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                     "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\\_%' "
                     "AND p.proowner <> current_user::regrole"},
        {"database", "SELECT count(*) FROM pg_database WHERE datname = current_database() "
                     "AND datdba <> current_user::regrole"},
    };
    for (const Owned &o : owned)
        EXPECT_EQ(connection.scalar(QLatin1String(o.sql)).toInt(), 0) << o.what;
    EXPECT_NO_THROW(connection.exec(QStringLiteral("ALTER TABLE kept_from_before ADD COLUMN added INTEGER")));
    // The old login is gone: the server answers but refuses it.
    const QString oldLogin = QStringLiteral("user=SYSTEM password=%1 host=localhost port=%2 dbname=%3")
                                 .arg(kOldPassword, upgraded.Port, upgraded.Database);
    EXPECT_EQ(LocalServer::pingState(oldLogin), LocalServer::Ping::LoginRefused);

    // A file whose password no longer works: the server refuses it, `server
    // start` says so without starting another launcher, and init renews it
    // through the superuser's socket.
    TConfiguration::writeKey(installation.folder(), QStringLiteral("LogPassword"), scrambler::scramble(kOldPassword));
    const int pid = installation.serverPid();
    EXPECT_EQ(installation.serverState(), LocalServer::Ping::LoginRefused);
    EXPECT_THROWN_MESSAGE(installation.startServer([](const QString &) {}), "refuses the login in statistics.ini (user tessaly); tessaly-admin init renews it");
    EXPECT_EQ(installation.serverPid(), pid);
    installation.initialise(QStringLiteral(TESSALY_BIN_DIR), 0, [](const QString &) {});
    const TConfiguration renewed = installation.configuration();
    EXPECT_EQ(renewed.LogId, QLatin1String(dbrole::ProgramRole));
    EXPECT_NE(renewed.LogPassword, upgraded.LogPassword);
    EXPECT_TRUE(installation.serverAnswers());
    EXPECT_EQ(installation.serverPid(), pid);

    EXPECT_EQ(installation.stopServer(), LocalServer::Stop::Stopped);
}

// Two installations where the second's statistics.ini names the first's port
// and login (a file copied from one to the other): the second's stop, status
// and init refuse, neither stopping nor adopting the first's server, and
// leave both servers as they were.
TEST(InstallationOwnershipTest, APortNamingAnotherInstallationsServerIsRefusedAndLeavesItRunning)
{
    ensureCoreApplication();
    QTemporaryDir root;
    // The server's user (postgres, under root) must reach the data folders.
    QFile::setPermissions(
        root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    Installation first(root.filePath(QStringLiteral("first")));
    Installation second(root.filePath(QStringLiteral("second")));
    const auto quiet = [](const QString &) {};
    first.initialise(QStringLiteral(TESSALY_BIN_DIR), freeTcpPort(), quiet);
    second.initialise(QStringLiteral(TESSALY_BIN_DIR), freeTcpPort(), quiet);
    const TConfiguration own = second.configuration();
    struct StopBoth {
        const Installation &first, &second;
        TConfiguration own;
        ~StopBoth()
        {
            try {
                TConfiguration::writeKey(second.folder(), QStringLiteral("PORT"), own.Port);
                TConfiguration::writeKey(second.folder(), QStringLiteral("LogId"), own.LogId);
                TConfiguration::writeKey(
                    second.folder(), QStringLiteral("LogPassword"), scrambler::scramble(own.LogPassword));
                EXPECT_EQ(second.stopServer(), LocalServer::Stop::Stopped);
                EXPECT_EQ(first.stopServer(), LocalServer::Stop::Stopped);
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        }
    } stopBoth{first, second, own};
    const int firstPid = first.serverPid();
    const int secondPid = second.serverPid();
    ASSERT_GT(firstPid, 0);
    ASSERT_GT(secondPid, 0);
    EXPECT_TRUE(first.ownsServer());
    EXPECT_TRUE(second.ownsServer());

    const TConfiguration other = first.configuration();
    TConfiguration::writeKey(second.folder(), QStringLiteral("PORT"), other.Port);
    TConfiguration::writeKey(second.folder(), QStringLiteral("LogId"), other.LogId);
    TConfiguration::writeKey(second.folder(), QStringLiteral("LogPassword"), scrambler::scramble(other.LogPassword));
    const QString iniPath = QDir(second.folder()).filePath(QStringLiteral("statistics.ini"));
    QFile ini(iniPath);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray copied = ini.readAll();
    ini.close();
    ASSERT_TRUE(second.serverAnswers()) << "the first's server answers the second's login";
    EXPECT_FALSE(second.ownsServer());

    const std::vector<QStringList> jobs = {
        {QStringLiteral("server"), QStringLiteral("stop")},
        {QStringLiteral("server"), QStringLiteral("status")},
        {QStringLiteral("init")},
        {QStringLiteral("server"), QStringLiteral("start")},
    };
    for (const QStringList &job : jobs) {
        SCOPED_TRACE(job.join(QLatin1Char(' ')).toStdString());
        auto [code, output] =
            run(binary(QStringLiteral("tessaly-admin")), job + QStringList{QStringLiteral("--home"), second.folder()});
        EXPECT_NE(code, 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("not this installation's"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("server stopped"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("installation ready"))) << output.toStdString();
    }
    EXPECT_EQ(first.serverPid(), firstPid);
    EXPECT_TRUE(first.serverAnswers());
    EXPECT_EQ(second.serverPid(), secondPid) << "nothing of the second was stopped either";
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), copied) << "init wrote no new login for the first's database";
}

} // namespace
