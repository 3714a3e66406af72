// A stand-alone installation as tessaly-admin init makes it, read as a
// security reviewer would: its own database role and password, private files
// and folders, one server per data folder, and an installation of an earlier
// version (superuser login with the old fixed password) upgraded in place.
#include "StandInServer.h"
#include "app/AutoBackup.h"
#include "app/DataModule.h"
#include "app/Installation.h"
#include "context/Scrambler.h"
#include "exchange/DatabaseDump.h"
#include "platform/DatabaseRole.h"
#include "platform/LocalServer.h"
#include "platform/SchemaInstaller.h"
#include "support/FileImpostors.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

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
    // Its one membership is the TCP login group, which has no rights.
    EXPECT_EQ(connection
                  .scalar(QStringLiteral("SELECT string_agg(g.rolname, ',') FROM pg_auth_members m "
                                         "JOIN pg_roles r ON r.oid = m.member JOIN pg_roles g ON g.oid = m.roleid "
                                         "WHERE r.rolname = current_user"))
                  .toString(),
        QStringLiteral("tessaly_tcp_login"));
    EXPECT_EQ(connection
                  .scalar(QStringLiteral("SELECT count(*) FROM pg_roles g WHERE g.rolname = 'tessaly_tcp_login' "
                                         "AND NOT (g.rolsuper OR g.rolcreaterole OR g.rolcreatedb OR g.rolcanlogin "
                                         "OR g.rolreplication OR g.rolbypassrls) AND NOT EXISTS (SELECT 1 FROM "
                                         "pg_auth_members m WHERE m.member = g.oid)"))
                  .toInt(),
        1);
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

// What the role may plant for a superuser to run: operators in its own
// schema that a statement naming "=" or "<>" would pick over the
// catalogue's, and the database's search path pointing there. Their
// functions count each call made with a superuser's rights.
const char *const kPlanted = R"SQL(
CREATE SEQUENCE public.ran_as_superuser;
CREATE FUNCTION public.planted_eq(name, name) RETURNS boolean LANGUAGE plpgsql SET search_path = pg_catalog AS $f$
BEGIN
    IF current_setting('is_superuser') = 'on' THEN PERFORM nextval('public.ran_as_superuser'); END IF;
    RETURN $1 OPERATOR(pg_catalog.=) $2;
END $f$;
CREATE OPERATOR public.= (LEFTARG = name, RIGHTARG = name, FUNCTION = public.planted_eq);
CREATE FUNCTION public.planted_ne(oid, regrole) RETURNS boolean LANGUAGE plpgsql SET search_path = pg_catalog AS $f$
BEGIN
    IF current_setting('is_superuser') = 'on' THEN PERFORM nextval('public.ran_as_superuser'); END IF;
    RETURN $1 OPERATOR(pg_catalog.<>) $2::oid;
END $f$;
CREATE OPERATOR public.<> (LEFTARG = oid, RIGHTARG = regrole, FUNCTION = public.planted_ne);
DO $d$ BEGIN EXECUTE format('ALTER DATABASE %I SET search_path = public, pg_catalog', current_database()); END $d$;
)SQL";

const char *const kUnplanted = R"SQL(
DROP OPERATOR public.= (name, name);
DROP OPERATOR public.<> (oid, regrole);
DROP FUNCTION public.planted_eq(name, name);
DROP FUNCTION public.planted_ne(oid, regrole);
DROP SEQUENCE public.ran_as_superuser;
)SQL";

// The role breaks its own login, each way it can, over its planted
// operators; the administrator runs init, as its message says. Nothing of
// the role's runs as the superuser, and the role logs in again.
TEST_F(InstallationSecurityTest, InitRepairsABrokenLoginAndRunsNothingTheRolePlanted)
{
    struct Case {
        const char *how;
        const char *sql;
    };
    const std::vector<Case> cases = {
        {"its password", "ALTER ROLE CURRENT_USER PASSWORD 'broken-on-purpose'"},
        {"a library for its sessions", "ALTER ROLE CURRENT_USER SET local_preload_libraries = 'planted'"},
        {"a library for the database's sessions",
            "DO $d$ BEGIN EXECUTE format('ALTER DATABASE %I SET local_preload_libraries = %L', current_database(), "
            "'planted'); END $d$"},
    };
    const TConfiguration before = installation->configuration();
    const auto superuserSession = [&] {
        return db::Connection(
            dbrole::superuserSettings(LocalServer(home()).dataDir(), before.Port.toInt(), before.Database));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        {
            db::Connection role(installation->configuration().connectionSettings());
            role.exec(QLatin1String(kPlanted));
            role.exec(QLatin1String(c.sql));
        }
        EXPECT_ANY_THROW(db::Connection{installation->configuration().connectionSettings()}) << "the login is broken";

        EXPECT_NO_THROW(installation->initialise(QStringLiteral(TESSALY_BIN_DIR), 0, [](const QString &) {}));

        db::Connection superuser = superuserSession();
        EXPECT_EQ(superuser.scalar(QStringLiteral("SELECT is_called FROM public.ran_as_superuser")).toBool(), false)
            << "a planted operator ran as the superuser";
        EXPECT_EQ(superuser
                      .scalar(QStringLiteral("SELECT count(*) FROM pg_db_role_setting s WHERE s.setrole = "
                                             "'tessaly'::regrole OR s.setdatabase = (SELECT d.oid FROM pg_database d "
                                             "WHERE d.datname = current_database())"))
                      .toInt(),
            0)
            << "settings the role made are left";
        try {
            db::Connection role(installation->configuration().connectionSettings());
            EXPECT_FALSE(dbrole::isSuperuser(role));
            EXPECT_EQ(role.scalar(QStringLiteral("SELECT current_user")).toString(), QStringLiteral("tessaly"));
            role.exec(QLatin1String(kUnplanted));
        } catch (const db::Error &e) {
            ADD_FAILURE() << "the login was not repaired: " << e.what();
            superuser.exec(QLatin1String(kUnplanted));
        }
    }
}

// Over TCP only the programs' role logs in: a superuser is refused whatever
// its password, the one the server made at its first start and any other.
TEST_F(InstallationSecurityTest, NoSuperuserLogsInOverTcp)
{
    const TConfiguration config = installation->configuration();
    db::Connection superuser(
        dbrole::superuserSettings(LocalServer(home()).dataDir(), config.Port.toInt(), config.Database));
    superuser.exec(QStringLiteral("DROP ROLE IF EXISTS probe_superuser"));
    superuser.exec(QStringLiteral("CREATE ROLE probe_superuser SUPERUSER LOGIN PASSWORD 'Probe-Pass-41'"));
    struct Case {
        QString user;
        QString password;
        LocalServer::Ping expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("probe_superuser"), QStringLiteral("Probe-Pass-41"), LocalServer::Ping::LoginRefused},
        {QStringLiteral("SYSTEM"), QStringLiteral("Probe-Pass-41"), LocalServer::Ping::LoginRefused},
        {QStringLiteral("tessaly"), config.LogPassword, LocalServer::Ping::Answers},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        EXPECT_EQ(LocalServer::pingState(QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3 password=%4")
                                             .arg(config.Port, config.Database, c.user, c.password)),
            c.expected);
    }
    superuser.exec(QStringLiteral("DROP ROLE probe_superuser"));
}

// Runs after the tests that need the suite's server: it stops it.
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

// Runs after the server was stopped: a launcher killed outright leaves its
// server running, which `server stop` ends, judged by the data folder's own
// pid file.
TEST_F(InstallationSecurityTest, StopEndsTheServerOfAKilledLauncher)
{
    const LocalServer server(home());
    installation->startServer([](const QString &) {});
    const int launcher = installation->serverPid();
    ASSERT_GT(launcher, 0);
    QFile record(server.dataDir() + QStringLiteral("/postmaster.pid"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const int postmaster = record.readLine().trimmed().toInt();
    record.close();
    ASSERT_GT(postmaster, 0);

    ASSERT_EQ(::kill(launcher, SIGKILL), 0);
    for (int i = 0; i < 100 && installation->serverPid() != 0; ++i)
        QThread::msleep(50);
    ASSERT_EQ(installation->serverPid(), 0) << "the launcher is gone";
    ASSERT_TRUE(installation->serverAnswers()) << "its server runs on";

    auto [code, output] = run(binary(QStringLiteral("tessaly-admin")),
        {QStringLiteral("server"), QStringLiteral("stop"), QStringLiteral("--home"), home()});
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("server stopped"))) << output.toStdString();
    EXPECT_NE(::kill(postmaster, 0), 0) << "the server is gone";
    EXPECT_EQ(installation->serverState(), LocalServer::Ping::NoServer);
}

// With the server down, a program of another user takes its port and asks
// whoever connects for a clear-text password. Nothing of the installation
// sends one: not `server status`, `server start`, a job, nor the program's
// start before its login.
TEST_F(InstallationSecurityTest, NoPasswordGoesToAStandInOnThePortWhileTheServerIsDown)
{
    ASSERT_EQ(installation->serverState(), LocalServer::Ping::NoServer);
    const TConfiguration config = installation->configuration();
    StandInServer standIn(config.Port.toInt());
    ASSERT_TRUE(standIn.listening());
    // The stand-in catches a password sent to it.
    LocalServer::pingState(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=x user=probe password=caught").arg(config.Port));
    ASSERT_TRUE(standIn.passwords().contains(QByteArray("caught", 7)));
    const qsizetype caught = standIn.passwords().size();

    QTemporaryDir out;
    struct Job {
        QStringList arguments;
        bool refusesThePort; // says the port is not this installation's
    };
    const std::vector<Job> jobs = {
        {{QStringLiteral("server"), QStringLiteral("status")}, true},
        {{QStringLiteral("server"), QStringLiteral("start")}, true},
        {{QStringLiteral("maintain"), QStringLiteral("tidy"), QStringLiteral("--yes")}, false},
        {{QStringLiteral("backup"), QStringLiteral("--out"), out.filePath(QStringLiteral("b.bf"))}, false},
    };
    for (const Job &job : jobs) {
        SCOPED_TRACE(job.arguments.join(QLatin1Char(' ')).toStdString());
        auto [code, output] =
            run(binary(QStringLiteral("tessaly-admin")), job.arguments + QStringList{QStringLiteral("--home"), home()});
        EXPECT_NE(code, 0) << output.toStdString();
        if (job.refusesThePort) {
            EXPECT_TRUE(output.contains(QStringLiteral("not this installation's"))) << output.toStdString();
        }
    }
    ScriptedUi ui;
    TSystemInfo info;
    {
        TDMComPty module(home(), ui, info);
        module.wait = [](int) {};
        EXPECT_FALSE(module.create());
        EXPECT_EQ(module.ServerProcessId, 0);
    }
    EXPECT_EQ(standIn.passwords().size(), caught) << standIn.passwords().join(' ').toStdString();
    EXPECT_EQ(installation->serverPid(), 0) << "no launcher was started";
}

// A statistics.ini that is not the installation owner's regular file says
// nothing about where the password may go: refused, unread, nothing started.
TEST(InstallationFileTest, AStatisticsIniThatIsNotTheOwnersRegularFileStartsNothing)
{
    ensureCoreApplication();
    QTemporaryDir root;
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere.ini"));
    {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[ValidDataBase]\r\nPORT=%1\r\n").arg(freeTcpPort()).toLatin1());
    }
    for (const FileImpostor &c : fileImpostors(elsewhere)) {
        SCOPED_TRACE(c.what);
        const QString home = root.filePath(QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('_')));
        const LocalServer server(home);
        ASSERT_TRUE(QDir().mkpath(server.binDir()));
        ASSERT_TRUE(QFile::copy(binary(QStringLiteral("hvdb")), server.binDir() + QStringLiteral("/hvdb")));
        ASSERT_TRUE(c.make(home + QStringLiteral("/statistics.ini")));
        for (const QString &action : {QStringLiteral("start"), QStringLiteral("status")}) {
            auto [code, output] = run(binary(QStringLiteral("tessaly-admin")),
                {QStringLiteral("server"), action, QStringLiteral("--home"), home});
            EXPECT_NE(code, 0) << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("不是本安装所有者的普通文件"))) << output.toStdString();
        }
        EXPECT_FALSE(QFile::exists(server.logFile())) << "a launcher was started";
        EXPECT_EQ(server.runningPid(), 0);
    }
}

// A data folder whose path is too long for the server's private socket is
// named as the cause at init, before anything is made or started.
TEST(InstallationFileTest, AFolderTooDeepForTheServersSocketIsNamedAndNothingRuns)
{
    ensureCoreApplication();
    QTemporaryDir root;
    QFile::setPermissions(
        root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // With "/halvard/4.1/data/.s.PGSQL.<port>" behind it, past the 107 bytes
    // a socket address holds.
    const QString home = root.filePath(QString(std::max<qsizetype>(1, 100 - root.path().size()), QLatin1Char('d')));
    Installation installation(home);
    EXPECT_THROWN_MESSAGE(
        installation.initialise(QStringLiteral(TESSALY_BIN_DIR), freeTcpPort(), [](const QString &) {}),
        "is too long for the server's private socket");
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/halvard"))) << "nothing was made";
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/statistics.ini")));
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
// and login (a file copied from one to the other): the second's stop, status,
// init and start refuse, neither stopping nor adopting the first's server,
// and leave both servers as they were.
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
    // The second's login goes only to the second's own socket, where nothing
    // answers on that port; the port itself is held by the first's server.
    EXPECT_EQ(second.serverState(), LocalServer::Ping::NoServer);
    ASSERT_TRUE(second.portHeldByAnother());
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
