// Stored text runs as one statement, read only and under its time-out:
// the reading of statements as the server reads them, and runs against the
// test server.
#include "platform/StoredStatements.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

namespace {

TEST(StoredStatementText, OnlyASemicolonOutsideQuotesAndCommentsEndsAStatement)
{
    // single tells whether SingleStatementProblem has nothing to report for the text.
    const struct {
        const char *sql;
        bool single;
    } cases[] = {
        {"SELECT 1", true},
        {"SELECT 1;", true},
        {"SELECT 1 ;  -- done\n", true},
        {"SELECT 'a;b', \"c;d\" FROM t", true},
        {"SELECT 'it''s; fine'", true},
        {"SELECT E'it\\'s; fine'", true},
        {"SELECT $$; COMMIT; $$, $tag$ ; $$ ; $tag$", true},
        {"SELECT 1 /* ; /* nested ; */ still ; */", true},
        {"SELECT 1 -- ; COMMIT\n", true},
        {"SELECT a$b FROM t WHERE x = $1", true},
        {"SELECT 1; COMMIT; CREATE TABLE x (a INT)", false},
        {"SELECT 1;;", false},
        {"SELECT 'a'; SELECT 'b'", false},
        {"SELECT 'it''s'; DROP TABLE t", false},
        {"SELECT E'\\''; DROP TABLE t; --'", false},
        {"SELECT $$x$$; DROP TABLE t", false},
        {"SELECT 1 /* */; DROP TABLE t", false},
        {"SELECT 'unended", false},
        {"SELECT 1 /* unended", false},
        {"SELECT $q$ unended", false},
    };
    // The cases cover the following: one trailing semicolon with only blanks or a comment after it
    // still counts as one statement; quotes, E'' escapes, tagged dollar quotes and nested block
    // comments hide semicolons; a $ inside a name or before a digit starts no quote; and text that
    // ends inside a quote or comment is refused.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // An empty problem text means the statement is accepted.
        EXPECT_EQ(db::SingleStatementProblem(QString::fromUtf8(c.sql)).isEmpty(), c.single);
    }
}

TEST(StoredStatementText, CalledNamesAndMarksAreReadOutsideQuotes)
{
    // Names followed by a parenthesis count as called when they are outside quotes and comments.
    // The schema prefix is kept, a quoted name loses its quotes and keeps its case, and unquoted
    // names come back lower-cased, so the IN before ( appears as in.
    EXPECT_EQ(db::CalledNames("SELECT lower(a), public.f (b), \"Odd\"(c), 'g(x)', x -- h(y)\n FROM t WHERE a IN (1)"),
        QStringList({"lower", "public.f", "Odd", "in"}));
    int marks = 0;
    // Each ? outside quotes and comments becomes $1, $2 and so on in order, and marks receives
    // their count.
    EXPECT_EQ(db::NumberedPlaceholders("SELECT ? , '?', \"?\" -- ?\n, ?", &marks), "SELECT $1 , '?', \"?\" -- ?\n, $2");
    EXPECT_EQ(marks, 2);
    // The first text ends with a semicolon outside quotes; the second leaves a quote open, so the
    // statement has not ended.
    EXPECT_TRUE(db::StatementEnds("CREATE TABLE t (a TEXT DEFAULT ';'); -- x\n"));
    EXPECT_FALSE(db::StatementEnds("CREATE TABLE t (a TEXT DEFAULT ';\n"));
}

class StoredStatementRunTest : public DatabaseTest { };

TEST_F(StoredStatementRunTest, ASecondStatementIsRefusedAndNothingIsWritten)
{
    // Both texts try a COMMIT to leave the read-only transaction, and the second hides its first
    // semicolon in a comment.
    const char *crafted[] = {
        "SELECT 1; COMMIT; CREATE TABLE planted (x INT)",
        "SELECT 1 /* ; */ ; COMMIT; CREATE TABLE planted (x INT)",
    };
    for (const char *sql : crafted) {
        SCOPED_TRACE(sql);
        EXPECT_THROWN_MESSAGE(
            {
                db::StoredStatementRun run(db());
                run.run(QString::fromUtf8(sql));
            },
            "只能是一条语句");
    }
    // Whatever the text, the transaction is read only.
    EXPECT_THROWN_MESSAGE(
        {
            db::StoredStatementRun run(db());
            run.run("CREATE TABLE planted (x INT)");
        },
        "read-only transaction");
    // The planted table was never created.
    EXPECT_EQ(db().scalar("SELECT to_regclass('planted') IS NULL").toBool(), true);
    // Depth 0 shows that every run closed its transaction, even the runs that threw.
    EXPECT_EQ(db().transactionDepth(), 0);

    db::StoredStatementRun run(db());
    // The two ? marks take "a" and "b" in order, while the quoted '?' stays literal text.
    const db::StoredRows rows = run.run("SELECT ?::text || ';', NULL, '?' WHERE ? = 'b'", {"a", "b"});
    ASSERT_EQ(rows.Rows.size(), 1u);
    // Columns counts all three selected columns, including the NULL one.
    EXPECT_EQ(rows.Columns, 3);
    EXPECT_EQ(rows.Rows[0][0].toString(), "a;");
    EXPECT_TRUE(rows.Rows[0][1].isNull());
    EXPECT_EQ(rows.Rows[0][2].toString(), "?");
}

TEST_F(StoredStatementRunTest, ALongStatementIsStoppedByItsTimeOutEvenInLongWork)
{
    db::ConnectionSettings settings = TestCluster::instance().settings(databaseName());
    // 200 ms is set for stored statements only; the session's own time-out is set apart from it.
    settings.storedStatementTimeoutMs = 200;
    db::Connection connection(settings);
    // While this object lives, the session works under the long-work time-out; the stored run must
    // still stop after 200 ms inside it.
    db::LongRunning unlimited(connection);
    try {
        db::StoredStatementRun run(connection);
        run.run("SELECT pg_sleep(600)");
        ADD_FAILURE() << "the stored statement ran to its end";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.sqlState(), "57014");
        // The limit is shown in seconds, so 200 ms reads as 0.2.
        EXPECT_TRUE(e.message().startsWith("存储的语句运行超过0.2秒，已停止")) << e.message().toStdString();
    }
    // The session's own time-out is the long work's again afterwards.
    EXPECT_EQ(connection.scalar("SELECT current_setting('statement_timeout')").toString(), "0");
}

} // namespace
