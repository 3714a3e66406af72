// The administration tool's search, end to end on a connection: arguments,
// statement, CSV.
#include "query/QueryFixture.h"

#include "platform/Database.h"
#include "query/SQLManager.h"
#include "main/admin/commands/SearchCommand.h"
#include "query/SearchJob.h"
#include "support/ThrownMessage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace query;

namespace {

// Fixture on QueryDatabaseTest's connection that runs the whole admin search path: ParseSearch
// turns the arguments into a request, then RunSearch writes CSV, or the statement itself with
// --sql, to an output device and hands each report line to a callback.
class SearchJobTest : public QueryDatabaseTest {
protected:
    // The job's output for the arguments; reports are collected.
    QString search(const QStringList &args)
    {
        // The QBuffer owns its byte array, so out.data() holds everything RunSearch wrote once it
        // returns; it is opened WriteOnly first because a QIODevice refuses writes while closed.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Report lines are appended to the member reports, which is never cleared here, so a test
        // that checks reports after several searches has to clear it itself.
        RunSearch(db(), admin::ParseSearch(args), out, [this](const QString &line) { reports.append(line); });
        // Decoded as UTF-8 so the Chinese captions and values compare equal to the QStringLiteral
        // expectations.
        return QString::fromUtf8(out.data());
    }

    // Lines RunSearch reported across every search() call since the last clear;
    // SavedSearchRunsByName expects exactly one.
    QStringList reports;
};

// Captions come from the items, not their codes, and every row ends in CRLF; without --codes a
// coded value is written as stored (性别 1 or 2), while with --codes it is written as its text (男,
// 女, the branch name).
TEST_F(SearchJobTest, UnitMembersAsCsvWithCaptions)
{
    // --unit 001.002 keeps only that branch's members, 王五 and 赵六; 王五 has no A0193, so his row ends
    // in a bare comma followed by CRLF.
    EXPECT_EQ(search({"--business", "PartyMember", "--unit", "001.002", "--columns", "A0101,A0104,A0193"}),
              QStringLiteral("姓名,性别,月交纳党费金额(元)\r\n王五,1,\r\n赵六,2,5.00\r\n"));
    // A qualified item (A01.A0101) and a bare one (A0104) are both accepted; --unit 001 also takes
    // the members of the units under it, so all four members of 001.001 and 001.002 appear.
    EXPECT_EQ(search({"--business", "PartyMember", "--unit", "001", "--columns", "A01.A0101,A0104,A0160", "--codes"}),
              QStringLiteral("姓名,性别,所在党组织\r\n张三,男,第一支部\r\n李四,女,第一支部\r\n王五,男,第二支部\r\n"
                             "赵六,女,第二支部\r\n"));
    // A stored name that holds quotes is written back as plain text, and an address of two spaces
    // is written untrimmed and unquoted.
    EXPECT_EQ(search({"--business", "ApplyPartyMember", "--columns", "A0101,A0121"}),
              QStringLiteral("姓名,家庭住址\r\nx' OR '1'='1,  \r\n"));
    // coIn takes a comma list (631 or 632); with no --columns, PartyOrg still writes three
    // captioned columns.
    EXPECT_EQ(search({"--business", "PartyOrg", "--where", "D0121 coIn 631,632"}),
              QStringLiteral("党组织代码,党组织名称,组织类别\r\n001.001,第一支部,631\r\n001.002,第二支部,632\r\n"));
}

// A field holding a line break, or a comma and quotes, is wrapped in quotes with each inner quote
// doubled: ABC, "No 1" becomes "ABC, ""No 1""".
TEST_F(SearchJobTest, FieldsWithSeparatorsAreQuoted)
{
    // A0159 = '5' puts P2 inside the member filter A01.A0159 IN ('4', '5') that
    // ConditionsFormOneGroupJoinedByAndOrOr shows; the E'' literal turns \n into a real line break
    // in the stored address.
    db().exec("UPDATE A01 SET A0159 = '5', A0121 = E'two\\nlines' WHERE A0000 = 'P2'");
    // P6 (钱七) is brought into the search the same way; the address with a comma and quotes is
    // already in its row.
    db().exec("UPDATE A01 SET A0159 = '5' WHERE A0000 = 'P6'");
    EXPECT_EQ(search({"--business", "PartyMember", "--unit", "001.001", "--columns", "A0101,A0121"}),
              QStringLiteral("姓名,家庭住址\r\n张三,\r\n李四,\"two\nlines\"\r\n钱七,\"ABC, \"\"No 1\"\"\"\r\n"));
}

// All --where conditions form one parenthesised group, joined by AND or, with --or, by OR; the
// business's member filter and a --unit restriction stay outside that group and are always joined
// to it with AND.
TEST_F(SearchJobTest, ConditionsFormOneGroupJoinedByAndOrOr)
{
    // With --sql the job prints the statement, one line ending in \n, instead of running it, so
    // these checks compare the exact SQL text.
    const QStringList base = {"--business", "PartyMember", "--columns", "A0101", "--sql"};
    const QString both = search(base + QStringList{"--where", "A0101 coContain 三", "--where", "A0104 coEqual 2"});
    EXPECT_EQ(both, QStringLiteral("SELECT DISTINCT A01.A0101 FROM A01 WHERE (A01.A0101  LIKE  '%三%'   AND   "
                                   "A01.A0104  =  '2' )  AND   ((A01.A0159  IN  ('4', '5') ) )  ORDER BY A01.A0101 ASC\n"));
    // --or changes only the link inside the group; --unit adds a LEFT JOIN to D01 and matches
    // either the unit itself or any code that starts with "001.001.".
    const QString either = search(base + QStringList{"--where", "A0101 coContain 三", "--where", "A0104 coEqual 2",
                                                     "--or", "--unit", "001.001"});
    EXPECT_EQ(either,
        QStringLiteral(
            "SELECT DISTINCT A01.A0101 FROM A01 LEFT JOIN D01 ON A01.A0160 = D01.D0107 "
            "WHERE (A01.A0101  LIKE  '%三%'   OR   A01.A0104  =  '2' )  AND   ((A01.A0159  "
            "IN  ('4', '5') ) )  AND  ((D01.D0107 = '001.001' OR STARTS_WITH(D01.D0107, '001.001' || '.')) )  "
            "ORDER BY A01.A0101 ASC\n"));
    // Cleared so the check below sees only the reports of this one search.
    reports.clear();
    // Run for real with OR: 三 in the name gives 张三, 性别 2 gives 李四 and 赵六; an ordinary search
    // reports nothing.
    EXPECT_EQ(search({"--business", "PartyMember", "--columns", "A0101", "--where", "A0101 coContain 三", "--where",
                      "A0104 coEqual 2", "--or"}),
              QStringLiteral("姓名\r\n张三\r\n李四\r\n赵六\r\n"));
    EXPECT_TRUE(reports.isEmpty());
}

// A value holding quotes is compared as text: it finds P4, whose name is exactly that string,
// under ApplyPartyMember, and among members it finds nothing, so only the header is written.
TEST_F(SearchJobTest, TypedQuoteFindsOnlyItsOwnText)
{
    EXPECT_EQ(search({"--business", "ApplyPartyMember", "--columns", "A0000", "--where", "A0101 coEqual x' OR '1'='1"}),
              QStringLiteral("人员编号\r\nP4\r\n"));
    EXPECT_EQ(search({"--business", "PartyMember", "--columns", "A0000", "--where", "A0101 coEqual x' OR '1'='1"}),
              QStringLiteral("人员编号\r\n"));
}

TEST_F(SearchJobTest, BackslashInAValueFindsItself)
{
    // Bound as a parameter so the backslashes are stored exactly as written, with no literal
    // escaping involved.
    db::Query(db(), "UPDATE A01 SET A0101 = :NAME WHERE A0000 = 'P1'")
        .bind(":NAME", QStringLiteral("C:\\党员\\张三"))
        .exec();
    const QStringList base = {"--business", "PartyMember", "--columns", "A0000", "--where"};
    // Each condition with the A0000 it should find, or "" when nothing should match.
    const struct {
        const char *condition;
        const char *found;
    } cases[] = {
        {"A0101 coContain \\党员\\", "P1"},
        {"A0101 coLeftContain C:\\", "P1"}, // a trailing backslash failed the statement (22025)
        {"A0101 coRightContain \\张三", "P1"},
        {"A0101 coEqual C:\\党员\\张三", "P1"},
        {"A0101 coContain C_\\%张", "P1"}, // "_" and "%" stay patterns
        {"A0101 coContain C:党员", ""},
    };
    for (const auto &c : cases) {
        // An empty found means only the header is expected; otherwise it is the one code followed
        // by CRLF.
        const QString found = *c.found ? QString::fromUtf8(c.found) + QStringLiteral("\r\n") : QString();
        // Streaming c.condition names the failing case in the test output.
        EXPECT_EQ(search(base + QStringList{QString::fromUtf8(c.condition)}), QStringLiteral("人员编号\r\n") + found)
            << c.condition;
    }
}

// A saved search is found by its caption within one business; the row added to SQL_CONDITION gives
// it a second condition, which shows up as a single report line.
TEST_F(SearchJobTest, SavedSearchRunsByName)
{
    // Manager and builder both use the fixture's views, the same ones the search resolves items
    // against.
    TSQLDBManager manager(db(), views.get());
    TSQLBuilder saved(views.get());
    saved.SetCaption(QStringLiteral("女党员"));
    // A condition on 性别 (A01.A0104) with value 2, so the saved search finds 李四 and 赵六.
    auto sex = std::make_shared<TSQLCondition>(item("A01", "A0104"));
    sex->Value = QStringLiteral("2");
    saved.AddCondition(sex);
    // Saved under PartyMember only; searching for it under PartyOrg is refused further down.
    manager.SaveSearch(saved, QStringLiteral("PartyMember"));
    // Adds a coNull condition on A0198 with ORDERNUM 2, linked with clAnd, to each row of
    // SQL_BUILDER.
    db().exec("INSERT INTO SQL_CONDITION (BUILDERID, ORDERNUM, TABLENAME, FIELDNAME, OPERATOR, CONDITIONLINK, "
              "MODELFLAG) SELECT RELATIONID, 2, 'A01', 'A0198', 'coNull', 'clAnd', 'SEARCH' FROM SQL_BUILDER");

    EXPECT_EQ(search({"--business", "PartyMember", "--saved", "女党员", "--columns", "A0101"}),
              QStringLiteral("姓名\r\n李四\r\n赵六\r\n"));
    // Exactly one report, and it names A01.A0198.
    EXPECT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.value(0).contains(QStringLiteral("A01.A0198")));
    // The same caption under another business throws, naming both the caption and the business.
    EXPECT_THROWN_MESSAGE(search({"--business", "PartyOrg", "--saved", "女党员"}), "no saved search \"女党员\" for PartyOrg");
}

TEST_F(SearchJobTest, AFailedWriteOfTheRowsIsAnError)
{
    // Every write to /dev/full fails as on a full disk.
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered so every write goes straight to the device and fails right away.
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    try {
        RunSearch(db(), admin::ParseSearch({"--business", "PartyMember", "--columns", "A0101"}), full,
                  [](const QString &) {});
        // Reached only if RunSearch returned without throwing.
        ADD_FAILURE() << "the search reported success";
    } catch (const svc::TAppError &error) {
        // The failure surfaces as a TAppError of kind File whose message starts with 结果写入失败.
        EXPECT_EQ(error.kind(), svc::TErrorKind::File);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("结果写入失败"))) << error.message().toStdString();
    }
}

// The statement comes from a --sql search, then WriteCsv runs it directly with its own captions.
TEST_F(SearchJobTest, RowsStreamInTheStatementsOrderWithTheCountTold)
{
    // trimmed() drops the \n that the --sql output ends with.
    const QString statement =
        search({"--business", "PartyMember", "--unit", "001", "--columns", "A0101,A0104,A0160", "--codes", "--sql"})
            .trimmed();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Starts at -1 so the final check proves the callback actually ran.
    qint64 told = -1;
    // WriteCsv returns the number of rows, 4 here, and passes the same count to the callback;
    // returning true lets the write carry on.
    EXPECT_EQ(WriteCsv(db(), statement, {"姓名", "性别", "所在党组织"}, out,
                  [&told](qint64 rows) {
                      told = rows;
                      return true;
                  }),
        4);
    EXPECT_EQ(QString::fromUtf8(out.data()), QStringLiteral("姓名,性别,所在党组织\r\n张三,男,第一支部\r\n李四,女,第一支部\r\n"
                                                            "王五,男,第二支部\r\n赵六,女,第二支部\r\n"));
    EXPECT_EQ(told, 4);
}

// Each kind of value as the CSV writes it: the server's text, quoted where a
// comma, a quote or a line break is in it; NULL and empty text both empty.
TEST_F(SearchJobTest, EachKindOfValueIsWrittenAsTheServerHoldsIt)
{
    // Each SQL expression and the exact text the CSV should hold for it.
    const struct {
        const char *expression;
        const char *written;
    } cases[] = {
        {"'plain'", "plain"},
        {"'王,五'", "\"王,五\""},
        {"'say \"hi\"'", "\"say \"\"hi\"\"\""},
        {"E'two\\nlines'", "\"two\nlines\""},
        {"''", ""},
        {"E'a\\tb'", "a\tb"},
        {"'c:\\dir\\N'", "c:\\dir\\N"},
        {"CAST(NULL AS TEXT)", ""},
        {"42", "42"},
        {"CAST(12.50 AS NUMERIC(10,2))", "12.50"},
        {"CAST(0.1 AS DOUBLE PRECISION)", "0.1"},
        {"TRUE", "true"},
        {"FALSE", "false"},
        {"DATE '2024-01-02'", "2024-01-02"},
    };
    for (const auto &c : cases) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        {
            // The braces end the read-only transaction after each WriteCsv, before the buffer is
            // read and before the next case starts its own.
            db::ReadOnlyTransaction readOnly(db());
            // The constant second column 'x' checks that an empty value still leaves its field and
            // the separator that follows it.
            WriteCsv(db(), QStringLiteral("SELECT %1, 'x'").arg(QString::fromUtf8(c.expression)), {"v", "w"}, out);
        }
        // %1 is replaced by the expected text, so for NULL the row reads ",x".
        EXPECT_EQ(QString::fromUtf8(out.data()), QStringLiteral("v,w\r\n%1,x\r\n").arg(QString::fromUtf8(c.written)))
            << c.expression;
    }
}

TEST_F(SearchJobTest, TheNamedFileAppearsOnlyWhenComplete)
{
    // Everything below is written inside this folder and removed when the QTemporaryDir is
    // destroyed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fileName = folder.filePath(QStringLiteral("members.csv"));
    search({"--business", "PartyMember", "--unit", "001.002", "--columns", "A0101,A0104,A0193", "--out", fileName});
    QFile written(fileName);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
        QStringLiteral("姓名,性别,月交纳党费金额(元)\r\n王五,1,\r\n赵六,2,5.00\r\n"));
    // 0x0077 covers the group and other read, write and execute bits of QFileDevice::Permissions,
    // so the result is 0 only when just the owner can reach the file.
    EXPECT_EQ(written.permissions().toInt() & 0x0077, 0) << "open to others";

    // The first rows (more than one write) are in the file when the
    // server fails on row 2,500; a cancel comes at the first write.
    const QString failing =
        QStringLiteral("SELECT repeat('x', 40) || (10 / (2500 - g)) AS n FROM generate_series(1, 3000) AS g");
    // The same 3,000 rows with no failure, used for the cancel case.
    const QString complete = QStringLiteral("SELECT repeat('x', 40) || g AS n FROM generate_series(1, 3000) AS g");
    const struct {
        const char *name;
        QString statement;
        // When true, the progress callback returns false, which cancels the export.
        bool cancel;
        const char *message;
    } cases[] = {
        {"failing statement", failing, false, "division by zero"},
        {"cancelled", complete, true, "导出已取消"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs once with no file at the target and once with an earlier export already
        // there.
        for (const bool existed : {false, true}) {
            const QString target = folder.filePath(QStringLiteral("rows.csv"));
            // Removed so each pass starts with no file at the target.
            QFile::remove(target);
            if (existed) {
                QFile before(target);
                ASSERT_TRUE(before.open(QIODevice::WriteOnly));
                // The earlier content that has to survive a failed or cancelled export unchanged.
                before.write("earlier export\n");
            }
            qint64 toldRows = 0;
            try {
                db::Transaction transaction(db());
                // The callback records the row count it was given and returns !c.cancel, so in the
                // cancel case the first call stops the export.
                WriteCsvFile(db(), c.statement, {"n"}, target, [&](qint64 rows) {
                    toldRows = rows;
                    return !c.cancel;
                });
                // Reached only if WriteCsvFile returned without throwing.
                ADD_FAILURE() << "the export reported success";
            } catch (const svc::TAppError &error) {
                EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << error.message().toStdString();
            }
            // A count above 0 shows that rows had been written before the failure or the cancel.
            EXPECT_GT(toldRows, 0) << "no rows were written before the end";
            QFile after(target);
            // The target exists afterwards only if it existed before, and then it holds the
            // earlier content.
            EXPECT_EQ(after.exists(), existed);
            if (existed) {
                ASSERT_TRUE(after.open(QIODevice::ReadOnly));
                EXPECT_EQ(after.readAll(), QByteArray("earlier export\n"));
            }
            // Including hidden files shows that nothing else is left in the folder, beside
            // members.csv and any earlier rows.csv.
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                QStringList{QStringLiteral("members.csv")} + (existed ? QStringList{"rows.csv"} : QStringList{}));
            // A copy stopped half way leaves the connection fit for work.
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT 7")).toInt(), 7);
        }
    }
}

// Each refused argument list paired with the message search() has to throw.
TEST_F(SearchJobTest, BadArgumentsAreRefused)
{
    const struct {
        QStringList args;
        const char *message;
    } refused[] = {
        {{"--business", "Nobody"}, "--business needs PartyMember, ApplyPartyMember or PartyOrg"},
        {{"--business", "PartyMember", "--where", "A0101 coLike x"}, "unknown operator coLike"},
        {{"--business", "PartyMember", "--where", "A0101"}, "--where needs \"ITEM OPERATOR VALUE\": A0101"},
        {{"--business", "PartyMember", "--where", "A0101 coEqual "}, "the condition \"A0101 coEqual \" needs a value"},
        {{"--business", "PartyMember", "--where", "D0101 coEqual x"}, "D0101 is not an item of PartyMember"},
        {{"--business", "PartyMember", "--where", "A0193 coEqual 1 OR 1=1"}, "的查询值“1 OR 1=1”不是数字！"},
        {{"--business", "PartyMember", "--columns", "A0101,A01;DROP"}, "A01;DROP is not an item of PartyMember"},
        {{"--business", "PartyMember", "--saved", "x", "--where", "A0101 coNull"}, "--saved and --where cannot be combined"},
        {{"--business", "PartyMember", "--unknown"}, "Unknown option 'unknown'"},
        {{"--business"}, "Missing value after '--business'"},
    };
    for (const auto &c : refused) {
        // The joined arguments name the failing case.
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_THROWN_MESSAGE(search(c.args), c.message);
    }
}

// Arguments that were silently dropped are refused by the request's check,
// before any connection, with a message naming what is wrong.
TEST_F(SearchJobTest, IncompleteArgumentsAreRefusedWithAMessage)
{
    // Incomplete arguments paired with a part of the message ParseSearch must raise.
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"--where", "A0101 coEqual"}, "needs a value"},
        {{"--where", "A0101 coContain    "}, "needs a value"},
        {{"--where", "A0101 coNull x"}, "takes no value"},
        {{"--where", "A0101 coNotNull 1"}, "takes no value"},
        {{"--unit", ""}, "--unit needs a unit code"},
        {{"--unit", "  "}, "--unit needs a unit code"},
        {{"--columns", ","}, "--columns needs items"},
        {{"--columns", "A0101,,A0104"}, "--columns needs items"},
        {{"--columns", ""}, "--columns needs items"},
    };
    for (const auto &c : cases) {
        // The business is prefixed, so each case fails only on the option it adds.
        const QStringList args = QStringList{"--business", "PartyMember"} + c.args;
        try {
            // Only ParseSearch runs here, with no search on the connection.
            admin::ParseSearch(args);
            ADD_FAILURE() << "accepted: " << args.join(u' ').toStdString();
        } catch (const std::runtime_error &error) {
            // The check needs the message to contain c.message, not to equal it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // The null tests without a value and a unit code with the others still run.
    EXPECT_EQ(search({"--business", "PartyMember", "--unit", "001.002", "--columns", "A0000", "--where",
                      "A0193 coNull"}),
              QStringLiteral("人员编号\r\nP3\r\n"));
}

} // namespace
