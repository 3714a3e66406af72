/*
 * Exercises the database layer against a real server reached through TestCluster. Most fixtures
 * derive from DatabaseTest and work through db(), db::Query, db::Transaction and db::LongRunning.
 * A db::Transaction opened inside another acts as a savepoint. A scope left without commit undoes
 * its own work, and the tests check that transactionDepth returns to zero and that the connection
 * takes statements again after each failure. CompatibilityTest runs statements in the system's own
 * SQL dialect against the server, and SchemaInstallerTest checks the numbered upgrade scripts and
 * the version they leave installed.
 */
#include "platform/Database.h"
#include "platform/SchemaInstaller.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Gives each test a person table. Its primary key and its four-character NOT NULL name column let
// a test make the server refuse an insert with a repeated id, a NULL name or a name that is too
// long.
class DatabaseLayerTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db().exec(QStringLiteral("CREATE TABLE person (id VARCHAR(10) PRIMARY KEY, name VARCHAR(4) NOT NULL, note TEXT)"));
    }

    // Counts rows through scalar, so a test can check what a rollback or a refused statement left
    // behind.
    int count()
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM person")).toInt();
    }

    // Every value is bound rather than pasted into the SQL, so quotes and semicolons reach the
    // column as text. An invalid QVariant binds as SQL NULL, which the third row of the first test
    // and the "not null" case rely on.
    void insert(const QString &id, const QVariant &name, const QVariant &note = QVariant())
    {
        db::Query(db(), QStringLiteral("INSERT INTO person(id, name, note) VALUES (:id, :name, :note)"))
            .bind(QStringLiteral(":id"), id)
            .bind(QStringLiteral(":name"), name)
            .bind(QStringLiteral(":note"), note)
            .exec();
    }
};

// Row 1's note holds a quote and a semicolon, row 2's note is an empty text, and row 3 has no note
// at all. The third select column, note IS NULL, tells row 2 (false) apart from row 3 (true).
TEST_F(DatabaseLayerTest, BoundValuesKeepChineseQuotesNullAndEmptyApart)
{
    insert(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("O'Brien; DROP TABLE person"));
    insert(QStringLiteral("2"), QStringLiteral("李四"), QStringLiteral(""));
    insert(QStringLiteral("3"), QStringLiteral("王五"));

    // The ids are the texts "1", "2" and "3", so ORDER BY id returns the rows in insertion order.
    db::Query query(db(), QStringLiteral("SELECT name, note, note IS NULL FROM person ORDER BY id"));
    query.exec();
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.text(0), QStringLiteral("张三"));
    EXPECT_EQ(query.value(1).toString(), QStringLiteral("O'Brien; DROP TABLE person"));
    ASSERT_TRUE(query.next());
    EXPECT_FALSE(query.value(2).toBool()) << "an empty text must not read back as NULL";
    ASSERT_TRUE(query.next());
    EXPECT_TRUE(query.value(2).toBool());
    // There are exactly three rows: after the third, next returns false.
    EXPECT_FALSE(query.next());
}

// Each case must throw db::Error carrying the server's SQL state and a non-empty message. Any case
// that returns normally is reported as a failure.
TEST_F(DatabaseLayerTest, ErrorsCarryTheServersMessageAndSqlState)
{
    insert(QStringLiteral("1"), QStringLiteral("张三"));
    struct Case {
        const char *what;
        std::function<void()> action;
        const char *sqlState;
    };
    // "unique" repeats the id inserted above, "not null" passes an invalid QVariant as the name,
    // and "too long" puts five characters into the VARCHAR(4) name.
    const std::vector<Case> cases = {
        {"unique", [&] { insert(QStringLiteral("1"), QStringLiteral("x")); }, "23505"},
        {"not null", [&] { insert(QStringLiteral("9"), QVariant()); }, "23502"},
        {"too long", [&] { insert(QStringLiteral("8"), QStringLiteral("一二三四五")); }, "22001"},
        {"missing table", [&] { db().exec(QStringLiteral("SELECT * FROM no_such_table")); }, "42P01"},
    };
    for (const Case &c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.sqlState(), QLatin1String(c.sqlState)) << c.what << ": " << e.what();
            EXPECT_FALSE(e.message().isEmpty()) << c.what;
        }
    }
    // Every refused statement left the table unchanged, so only the first insert remains.
    EXPECT_EQ(count(), 1);
}

// A Transaction destroyed without commit rolls back, so the first block leaves 0 rows. The second
// block commits and keeps its row, and the depth afterwards shows both scopes closed.
TEST_F(DatabaseLayerTest, TransactionRollsBackUnlessCommitted)
{
    {
        db::Transaction transaction(db());
        insert(QStringLiteral("1"), QStringLiteral("甲"));
    }
    EXPECT_EQ(count(), 0);
    {
        db::Transaction transaction(db());
        insert(QStringLiteral("1"), QStringLiteral("甲"));
        transaction.commit();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db().transactionDepth(), 0);
}

// The second insert repeats id 1 and throws before commit. The transaction's destructor runs
// during unwinding and also undoes the first insert.
TEST_F(DatabaseLayerTest, FailureInsideTransactionLeavesNothing)
{
    EXPECT_THROW(
        {
            db::Transaction transaction(db());
            insert(QStringLiteral("1"), QStringLiteral("甲"));
            insert(QStringLiteral("1"), QStringLiteral("乙")); // duplicate key
            transaction.commit();
        },
        db::Error);
    EXPECT_EQ(count(), 0);
    // The connection is usable again afterwards.
    insert(QStringLiteral("2"), QStringLiteral("丙"));
    EXPECT_EQ(count(), 1);
}

// The inner Transaction is a savepoint. Its duplicate insert throws, and its destructor undoes
// only id 2. The outer transaction keeps 1 and then adds 3, which gives "1,3".
TEST_F(DatabaseLayerTest, NestedTransactionIsASavepoint)
{
    db::Transaction outer(db());
    insert(QStringLiteral("1"), QStringLiteral("甲"));
    try {
        db::Transaction inner(db());
        insert(QStringLiteral("2"), QStringLiteral("乙"));
        insert(QStringLiteral("2"), QStringLiteral("乙"));
        inner.commit();
    } catch (const db::Error &) {
    }
    insert(QStringLiteral("3"), QStringLiteral("丙"));
    outer.commit();
    // string_agg joins the surviving ids in order into one text, so a single comparison checks
    // both which rows remain and their order.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(id, ',' ORDER BY id) FROM person")).toString(),
              QStringLiteral("1,3"));
}

// Committing the inner savepoint does not make its row permanent. The row still belongs to the
// outer transaction, which is destroyed uncommitted and takes both rows with it.
TEST_F(DatabaseLayerTest, ACommittedSavepointGoesWithItsOuterTransaction)
{
    {
        db::Transaction outer(db());
        insert(QStringLiteral("1"), QStringLiteral("甲"));
        {
            db::Transaction inner(db());
            insert(QStringLiteral("2"), QStringLiteral("乙"));
            inner.commit();
        }
        // Inside the open outer transaction the count already sees both uncommitted rows.
        EXPECT_EQ(count(), 2);
    } // the outer one ends without commit
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(db().transactionDepth(), 0);
}

// Because the unique check is deferred, both inserts of the same name pass and only COMMIT fails.
// The commit itself must throw with the constraint's state and name, leave no transaction open and
// keep no row.
TEST_F(DatabaseLayerTest, AFailingCommitIsAnErrorAndLeavesNothing)
{
    // INITIALLY DEFERRED moves the uniqueness check from each insert to the commit.
    db().exec(QStringLiteral("ALTER TABLE person ADD CONSTRAINT one_name UNIQUE (name) DEFERRABLE INITIALLY DEFERRED"));
    db::Transaction transaction(db());
    insert(QStringLiteral("1"), QStringLiteral("甲"));
    insert(QStringLiteral("2"), QStringLiteral("甲")); // refused only at COMMIT
    try {
        transaction.commit();
        ADD_FAILURE() << "the commit succeeded";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("one_name"))) << e.message().toStdString();
    }
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(count(), 0);
    insert(QStringLiteral("3"), QStringLiteral("丙")); // the connection is usable again
    EXPECT_EQ(count(), 1);
}

// A text of several statements whose second fails: the error is that
// statement's own, and only its savepoint is undone.
TEST_F(DatabaseLayerTest, AStatementFailingInsideAScriptIsTheScriptsError)
{
    db::Transaction transaction(db());
    insert(QStringLiteral("1"), QStringLiteral("甲"));
    try {
        // The savepoint's destructor runs as the exception leaves the try block, so the script's
        // first insert is undone before the catch runs.
        db::Transaction savepoint(db());
        db().exec(QStringLiteral("INSERT INTO person(id, name) VALUES ('2', '乙'); INSERT INTO no_such_table "
                                 "VALUES (1); INSERT INTO person(id, name) VALUES ('3', '丙')"));
        savepoint.commit();
        ADD_FAILURE() << "the script succeeded";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << e.message().toStdString();
    }
    insert(QStringLiteral("4"), QStringLiteral("丁")); // the transaction goes on
    transaction.commit();
    // Only "1,4" remains: row 2 went away with the savepoint and row 3 followed the failing
    // statement. rowsAsText gives one QStringList per result row.
    EXPECT_EQ(db::rowsAsText(db(), QStringLiteral("SELECT string_agg(id, ',' ORDER BY id) FROM person")),
        std::vector<QStringList>{QStringList{QStringLiteral("1,4")}});
}

// The test uses a connection with a 100 ms statement limit. A half-second sleep is refused outside
// LongRunning, completes inside it, and still completes after a nested LongRunning has ended. The
// limit reads back once the outer scope ends.
TEST_F(DatabaseLayerTest, StatementTimeoutAppliesOnlyOutsideLongRunningWork)
{
    db::ConnectionSettings settings = TestCluster::instance().settings(databaseName());
    // 100 ms against pg_sleep(0.5), which lasts 500 ms, makes the limit certain to trip.
    settings.statementTimeoutMs = 100;
    // A separate Connection is opened so that the changed time-out affects only this test's
    // session.
    db::Connection connection(settings);
    try {
        connection.exec(QStringLiteral("SELECT pg_sleep(0.5)"));
        ADD_FAILURE() << "the statement time-out did not apply";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("57014"));
    }
    {
        db::LongRunning unlimited(connection);
        EXPECT_NO_THROW(connection.exec(QStringLiteral("SELECT pg_sleep(0.5)")));
        {
            // Long work calling long work: the inner end keeps the outer unlimited.
            db::LongRunning nested(connection);
        }
        EXPECT_NO_THROW(connection.exec(QStringLiteral("SELECT pg_sleep(0.5)")));
    }
    // current_setting reports the restored limit in the server's own form, "100ms".
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT current_setting('statement_timeout')")).toString(), QStringLiteral("100ms"));
}

// The constructor itself throws when the login is refused, which is why the connection is made
// inside the try block.
TEST(ConnectionTest, WrongPasswordIsAClearError)
{
    db::ConnectionSettings settings = TestCluster::instance().settings(QStringLiteral("Tessaly2007"));
    settings.password = QStringLiteral("wrong");
    try {
        db::Connection connection(settings);
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const db::Error &e) {
        // Only checks that the message names the password, not its exact wording.
        EXPECT_TRUE(e.message().contains(QStringLiteral("password"))) << e.what();
    }
}

class CompatibilityTest : public DatabaseTest {};

TEST_F(CompatibilityTest, AnswersTheSystemsStatements)
{
    db().exec(QStringLiteral("CREATE TABLE T_COMPAT (A0000 VARCHAR(50), A0101 VARCHAR(20), AMOUNT NUMERIC(12,2))"));
    // Both nullable columns are NULL in this row, so each ISNULL returns its fallback, "无" or 0.
    db().exec(QStringLiteral("INSERT INTO T_COMPAT VALUES ('k', NULL, NULL)"));
    struct Case {
        const char *sql;
        QString expected;
    };
    // SUBSTR treats DATE '2024-03-05' as the text 2024-03-05: characters 1 to 7 give "2024-03",
    // and from position 9 to the end give "05".
    const std::vector<Case> cases = {
        {"SELECT RELNAME FROM SYS_CATALOG.SYS_CLASS WHERE RELKIND='r' AND RELNAME='T_COMPAT'", QStringLiteral("T_COMPAT")},
        {"SELECT ISNULL(A0101, '无') FROM T_COMPAT", QStringLiteral("无")},
        {"SELECT ISNULL(AMOUNT, 0) FROM T_COMPAT", QStringLiteral("0")},
        {"SELECT lcase('AbC')", QStringLiteral("abc")},
        {"SELECT SUBSTR(DATE '2024-03-05', 1, 7)", QStringLiteral("2024-03")},
        {"SELECT SUBSTR(DATE '2024-03-05', 9)", QStringLiteral("05")},
        {"SELECT uf_isinunitrange('001.002')", QStringLiteral("1")},
    };
    // fromUtf8 is used because a case holds Chinese text in a char literal.
    for (const Case &c : cases)
        EXPECT_EQ(db().scalar(QString::fromUtf8(c.sql)).toString(), c.expected) << c.sql;
    EXPECT_NO_THROW(db().exec(QStringLiteral("CALL proc_analyze('ANALYZE')")));
}

// With the range 001.002, a code beneath it (001.002.003) answers 1 and a sibling (001.003)
// answers 0.
TEST_F(CompatibilityTest, UnitRangeFollowsTheSessionSetting)
{
    db().exec(QStringLiteral("SET tessaly.unit_range = '001.002'"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT uf_isinunitrange('001.002.003')")).toString(), QStringLiteral("1"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT uf_isinunitrange('001.003')")).toString(), QStringLiteral("0"));
    // Wildcards in the range are literal characters, not patterns.
    db().exec(QStringLiteral("SET tessaly.unit_range = '00_'"));
    // With the range 00_, the code 001 answers 0, so the underscore matches only itself.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT uf_isinunitrange('001')")).toString(), QStringLiteral("0"));
}

TEST_F(CompatibilityTest, UnitRangeHoldsInParallelWorkers)
{
    // Marked parallel safe: a worker evaluating it sees the session's range.
    db().exec(QStringLiteral("SET tessaly.unit_range = '001.002'"));
    // Pushes query evaluation into parallel workers, so the function's answers must come from a
    // worker. proparallel "s" shows that the function is marked parallel safe.
    db().exec(QStringLiteral("SET force_parallel_mode = on"));
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT proparallel FROM pg_proc WHERE proname = 'uf_isinunitrange'")).toString(),
        QStringLiteral("s"));
    const struct {
        const char *code, *inRange;
    } cases[] = {{"001.002.003", "1"}, {"001.003", "0"}};
    // The code is bound as a named parameter through scalar's second argument. The answers must
    // match those from the session itself.
    for (const auto &c : cases)
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT uf_isinunitrange(:code)"), {{QStringLiteral("code"), c.code}})
                      .toString(),
            QLatin1String(c.inRange))
            << c.code;
}

// PRO_CLEARINFO empties the records; the maintenance tests show it.
TEST_F(CompatibilityTest, ADeleteThroughAViewThatDoesNotExistRefusesInsteadOfPretending)
{
    // A view name that does not exist must throw db::Error rather than return as though rows were
    // deleted.
    EXPECT_THROW(db().exec(QLatin1String("CALL Pro_DelInfo('x', 'NOSUCHVIEW')")), db::Error);
}

class SchemaInstallerTest : public DatabaseTest {
protected:
    // Any ASSERT inside this void helper ends only the helper when the open fails, not the calling
    // test.
    static void write(const QString &path, const QByteArray &sql)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sql);
    }
};

// A fresh test database is already at the last script's version, and a further upgrade returns 0.
TEST_F(SchemaInstallerTest, InstalledDatabaseIsCurrentAndUpgradeIsIdempotent)
{
    const auto scripts = SchemaInstaller::scripts();
    ASSERT_FALSE(scripts.isEmpty());
    EXPECT_EQ(SchemaInstaller::installedVersion(db()), scripts.last().version);
    EXPECT_EQ(SchemaInstaller::upgrade(db()), 0);
}

// The folder holds scripts 900 and 901 and a non-script file. 901 creates a table and then fails
// on a text put into an INT column. Its table is undone and the installed version stays 900, with
// 900's table kept.
TEST_F(SchemaInstallerTest, FailingScriptLeavesThePreviousVersion)
{
    QTemporaryDir folder;
    write(folder.filePath(QStringLiteral("900_first.sql")), "CREATE TABLE first_step (x INT);");
    write(folder.filePath(QStringLiteral("901_broken.sql")),
          "CREATE TABLE second_step (x INT); INSERT INTO second_step VALUES ('not a number');");
    write(folder.filePath(QStringLiteral("readme.txt")), "not a script");
    EXPECT_THROW(SchemaInstaller::upgrade(db(), {}, folder.path()), db::Error);
    EXPECT_EQ(SchemaInstaller::installedVersion(db()), 900);
    EXPECT_TRUE(db().tableExists(QStringLiteral("first_step")));
    EXPECT_FALSE(db().tableExists(QStringLiteral("second_step")));
}

} // namespace
