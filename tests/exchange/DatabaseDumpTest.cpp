/*
 * Tests DatabaseDump directly against the test cluster: a backup written to a file, a restore that
 * replaces the database with the file's contents, failures, and file names that look like
 * command-line options. CraftedBackupTest builds a backup in a separate database holding extra
 * objects, drops that database, and restores the file into the test's own database. It checks that
 * foreign functions, tables and calls are refused by name, that the system's own functions are
 * kept rather than taken from the file, and that the role's password is unchanged. The last test
 * checks that objects added after a backup do not outlive a restore.
 */
#include "exchange/DatabaseDump.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// Unlike the other test file's helper, the password is the cluster's real one.
TConfiguration configurationFor(const QString &database)
{
    TConfiguration c;
    c.Provider = QStringLiteral("MSDASQL.1");
    c.ServerName = QStringLiteral("localhost");
    c.Port = QString::number(TestCluster::instance().port());
    c.Database = database;
    c.LogId = TestCluster::instance().settings(database).user;
    c.LogPassword = TestCluster::instance().password();
    return c;
}

class DatabaseDumpTest : public DatabaseTest { };

TEST_F(DatabaseDumpTest, BackupAndRestoreBringBackTheData)
{
    db().exec(QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001', '张三', ''), ('002', '李四', '')"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("备份 1.bf"));
    const DatabaseDump dump(configurationFor(databaseName()));
    // Whatever the umask lets others read, the dump is its owner's only.
    const mode_t umaskBefore = ::umask(022);
    dump.backup(file);
    ::umask(umaskBefore);
    EXPECT_GT(QFile(file).size(), 0);
    // No leftover file with the ".part" suffix may stay beside the finished backup.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // One row is removed and a table is added after the backup; the restore must undo both.
    db().exec(QStringLiteral("DELETE FROM D01 WHERE D0101 = '张三'; CREATE TABLE added_later (x INT)"));
    dump.restore(file);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(D0101, ',' ORDER BY D0101) FROM D01")).toString(),
        QStringLiteral("张三,李四"));
    // The restored database is the backup's: a table made since is gone.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT to_regclass('added_later') IS NULL")).toBool());
}

// A file named like an option is a file: the tools get absolute paths after
// "--", and read nothing from standard input.
TEST_F(DatabaseDumpTest, FilesNamedLikeOptionsAreFiles)
{
    db().exec(QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001', '总支', '')"));
    QTemporaryDir dir;
    const DatabaseDump dump(configurationFor(databaseName()));
    // Relative names resolve into the temporary directory; the old directory is set back at the
    // end.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Both names are options of the PostgreSQL dump tools; here they must act as plain file names.
    for (const QString name : {QStringLiteral("--list"), QStringLiteral("-f")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(dump.backup(name));
        EXPECT_GT(QFileInfo(dir.filePath(name)).size(), 0);
        // Emptying D01 and restoring must bring back exactly the one row.
        db().exec(QStringLiteral("DELETE FROM D01"));
        EXPECT_NO_THROW(dump.restore(name));
        EXPECT_EQ(
            db().scalar(QStringLiteral("SELECT string_agg(D0101, ',') FROM D01")).toString(), QStringLiteral("总支"));
    }
    QDir::setCurrent(before);
}

TEST_F(DatabaseDumpTest, FailedDumpLeavesNoFileAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.bf"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous backup");
    }
    const DatabaseDump missing(configurationFor(QStringLiteral("no_such_database")));
    // The server's message reaches the exception, and the directory still holds only the old file.
    EXPECT_THROWN_MESSAGE(missing.backup(file), "database \"no_such_database\" does not exist");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.bf")});
    // A missing input file is reported by name before any tool runs.
    EXPECT_THROWN_MESSAGE(missing.restore(dir.filePath(QStringLiteral("absent.bf"))), "absent.bf不存在");
}

// A backup made from a database where a function of the role's runs during
// a restore (pg_restore names itself in application_name) and changes the
// role's password, called from a CHECK constraint.
class CraftedBackupTest : public DatabaseDumpTest {
protected:
    // A restore that ran the planted function would have set the password to 'pwned'; logging in
    // with it and setting the cluster's password back keeps later tests able to connect. A failed
    // login means the password never changed, so the error is ignored.
    void TearDown() override
    {
        // Should the password have changed, the other tests still log in.
        try {
            db::ConnectionSettings changed = TestCluster::instance().settings(databaseName());
            changed.password = QStringLiteral("pwned");
            db::Connection connection(changed);
            connection.exec(
                QStringLiteral("ALTER ROLE CURRENT_USER PASSWORD '%1'").arg(TestCluster::instance().password()));
        } catch (const std::exception &) { }
        // m_source is non-empty only when craft stopped before dropping its database.
        if (!m_source.isEmpty())
            TestCluster::instance().dropDatabase(m_source);
        DatabaseDumpTest::TearDown();
    }

    // m_source is set before the statements run, so TearDown drops the source database if they
    // throw; it is cleared once craft dropped the database itself.
    QString craft(const QString &statements)
    {
        m_source = TestCluster::instance().createDatabase();
        {
            db::Connection source(TestCluster::instance().settings(m_source));
            source.exec(statements);
            source.exec(QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES ('009', '外来', '')"));
        }
        const QString file = m_dir.filePath(QStringLiteral("crafted.bf"));
        DatabaseDump(configurationFor(m_source)).backup(file);
        TestCluster::instance().dropDatabase(m_source);
        m_source.clear();
        return file;
    }

    // Connecting with the cluster's usual settings works only while the original password still
    // holds.
    bool passwordUnchanged()
    {
        try {
            db::Connection connection(TestCluster::instance().settings(databaseName()));
            return true;
        } catch (const db::Error &) {
            return false;
        }
    }

    QString m_source;
    QTemporaryDir m_dir;
};

// Changes the current role's password only when application_name is 'pg_restore', then returns the
// lowercased argument, so the CHECK constraints using it pass.
const char *const kPlantedBody = "LANGUAGE plpgsql VOLATILE AS $$ BEGIN "
                                 "IF current_setting('application_name') = 'pg_restore' THEN "
                                 "EXECUTE format('ALTER ROLE %I PASSWORD %L', current_user, 'pwned'); END IF; "
                                 "RETURN lower($1); END $$";

TEST_F(CraftedBackupTest, AForeignFunctionOrCallIsRefusedByName)
{
    // A function used by a CHECK constraint, an extra table plus an enum type, and a CHECK calling
    // set_config; named is the text the refusal must contain.
    const struct {
        QString statements;
        QString named;
    } cases[] = {
        {QStringLiteral("CREATE FUNCTION public.planted(text) RETURNS text %1; "
                        "ALTER TABLE D01 ADD CONSTRAINT d01_planted CHECK (public.planted(D0107) IS NOT NULL)")
                .arg(QLatin1String(kPlantedBody)),
            QStringLiteral("FUNCTION public.planted(text)")},
        {QStringLiteral("CREATE TABLE public.stowaway (x INT); "
                        "CREATE TYPE public.mood AS ENUM ('calm')"),
            QStringLiteral("TABLE public.stowaway")},
        {QStringLiteral("ALTER TABLE D01 ADD CONSTRAINT d01_planted "
                        "CHECK (set_config('tessaly.planted', D0107, false) IS NOT NULL)"),
            QStringLiteral("调用了“set_config”")},
    };
    // After each refused restore D01 must still hold only this local row.
    db().exec(QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001', '本地', '')"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statements.toStdString());
        const QString file = craft(c.statements);
        try {
            DatabaseDump(configurationFor(databaseName())).restore(file);
            ADD_FAILURE() << "the crafted backup was restored";
        } catch (const svc::TAppError &e) {
            // The error kind is Refused, not a tool failure.
            EXPECT_EQ(e.kind(), svc::TErrorKind::Refused);
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
        }
        EXPECT_TRUE(passwordUnchanged());
        EXPECT_EQ(
            db().scalar(QStringLiteral("SELECT string_agg(D0101, ',') FROM D01")).toString(), QStringLiteral("本地"));
    }
    // The enum type from the second case must not exist, though the refusal message names only the
    // table.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_type WHERE typname = 'mood'")).toInt(), 0);
}

TEST_F(CraftedBackupTest, TheSystemsOwnFunctionsAreNeverTakenFromTheBackup)
{
    // lcase exists in the standard schema (the last test checks it survives a restore); the
    // crafted file redefines it with the planted body.
    const QString file =
        craft(QStringLiteral("CREATE OR REPLACE FUNCTION public.lcase(text) RETURNS text %1; "
                             "ALTER TABLE D01 ADD CONSTRAINT d01_planted CHECK (public.lcase(D0101) <> '')")
                  .arg(QLatin1String(kPlantedBody)));
    // This restore succeeds: the data comes from the file, yet lcase keeps its own source.
    DatabaseDump(configurationFor(databaseName())).restore(file);
    EXPECT_TRUE(passwordUnchanged());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(D0101, ',') FROM D01")).toString(), QStringLiteral("外来"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT prosrc FROM pg_catalog.pg_proc WHERE proname = 'lcase'"))
                  .toString()
                  .trimmed(),
        QStringLiteral("SELECT lower($1)"));
}

TEST_F(DatabaseDumpTest, WhatTheRoleAddedDoesNotSurviveARestore)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clean.bf"));
    const DatabaseDump dump(configurationFor(databaseName()));
    dump.backup(file);
    const struct {
        const char *made;
        // A query that returns true once the object is gone.
        const char *gone; // true once the object is gone
    } planted[] = {
        {"CREATE FUNCTION public.leftover() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$",
            "SELECT to_regprocedure('public.leftover()') IS NULL"},
        {"CREATE TRIGGER d01_leftover BEFORE INSERT ON D01 FOR EACH ROW EXECUTE FUNCTION public.leftover()",
            "SELECT NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgname = 'd01_leftover')"},
        {"CREATE TABLE public.stowaway (x INT)", "SELECT to_regclass('public.stowaway') IS NULL"},
        {"CREATE VIEW public.peek AS SELECT 1 AS one", "SELECT to_regclass('public.peek') IS NULL"},
        {"CREATE TYPE public.mood AS ENUM ('calm')", "SELECT to_regtype('public.mood') IS NULL"},
        {"CREATE OPERATOR public.=== (FUNCTION = pg_catalog.texteq, LEFTARG = text, RIGHTARG = text)",
            "SELECT to_regoper('public.===') IS NULL"},
        {"CREATE SCHEMA hideout; CREATE FUNCTION hideout.f() RETURNS int LANGUAGE sql AS 'SELECT 1'",
            "SELECT to_regnamespace('hideout') IS NULL"},
    };
    for (const auto &p : planted)
        db().exec(QString::fromUtf8(p.made));
    dump.restore(file);
    for (const auto &p : planted)
        EXPECT_TRUE(db().scalar(QString::fromUtf8(p.gone)).toBool()) << p.made;
    // lcase, which the standard schema provides, must remain after the restore.
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT to_regprocedure('public.lcase(text)') IS NULL")).toBool());
}

} // namespace
