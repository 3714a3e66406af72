// The administration tool's statistics job on a connection: arguments, the
// list, one table's conditions and the delete.
#include "query/QueryFixture.h"

#include "main/admin/commands/StatCommand.h"
#include "platform/Database.h"
#include "statistics/StatJob.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Fixture that runs the stat job on the connection: run returns the printed lines, and progress
// keeps the progress lines from every run.
class StatJobTest : public QueryDatabaseTest {
protected:
    QStringList run(const QStringList &args)
    {
        QStringList lines;
        // ParseStat builds the request, then RunStat sends output and progress to separate sinks.
        stats::RunStat(
            db(), admin::ParseStat(args), [&](const QString &line) { lines << line; },
            [&](const QString &line) { progress << line; });
        return lines;
    }
    QStringList progress;
};

// Plain TEST with no connection: only ParseStat runs.
TEST(StatJobArguments, AreCheckedBeforeAnythingRuns)
{
    const struct {
        QStringList args;
        QString error; // empty: accepted
    } cases[] = {
        {{"list"}, {}},
        {{"list", "--kind", "党组织信息组合统计"}, {}},
        {{"show", "38"}, {}},
        {{"delete", "101"}, {}},
        {{"list", "--kind", "别的"}, "stat: unknown kind 别的"},
        {{"show", "x"}, "stat show needs a table id"},
        {{"delete", "0"}, "stat delete needs a table id"},
        {{"run", "38"}, "stat needs list [--kind TEXT], show ID, delete ID or run --id N --unit CODE"},
        {{"run", "--id", "x", "--unit", "001"}, "stat run needs --id N"},
        {{"run", "--id", "38"}, "stat run needs --unit CODE or --units C1,C2,..."},
        {{"run", "--id", "38", "--unit", "001", "--out", "a.pdf"}, "stat run writes a .csv or .xlsx file"},
        {{"show", "38", "--unit", "001"}, "stat: --id, --unit, --units and --out belong to run"},
        {{"show"}, "stat needs list [--kind TEXT], show ID, delete ID or run --id N --unit CODE"},
        {{"show", "38", "39"}, "stat: unexpected argument 39"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            const stats::TStatRequest request = admin::ParseStat(c.args);
            EXPECT_TRUE(c.error.isEmpty());
            // For an accepted case, Id is argument 1 read as a number: "show 38" gives 38, and
            // list gives 0 because toInt() of "--kind" or of an empty value is 0.
            EXPECT_EQ(request.Id, c.args.value(1).toInt());
        } catch (const admin::UsageError &error) {
            // An accepted case with an expected error fails on the EXPECT_TRUE above; a refused
            // case compares the whole message.
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
}

TEST_F(StatJobTest, ListsShowsAndDeletesTables)
{
    EXPECT_EQ(run({"list", "--kind", "党组织信息组合统计"}),
        QStringList({"ID\tKIND\tNAME\tCOLUMNS\tROWS\tFLAG", "106\t党组织信息组合统计\t党组织类别统计\t4\t0\t1"}));
    // The whole list is kept so its length can be compared after the delete.
    const QStringList all = run({"list"});
    EXPECT_TRUE(all.contains("38\t党员信息多个单位组合统计\t党员平均年龄统计\t2\t0\t2"));

    EXPECT_EQ(run({"show", "38"}),
        QStringList({"38\t党员信息多个单位组合统计\t党员平均年龄统计\t2\t0\t2",
            "column\t2\tA01.A0101\t=\t100\t党员平均年龄", "column\t3\tC02.C0201A\t=\t200\t今年发展党员平均年龄"}));
    EXPECT_EQ(run({"delete", "106"}), QStringList({"deleted 106"}));
    // The delete also removes the table's rows from STATCONDITION.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM STATCONDITION WHERE STATRECORD_ID = 106").toInt(), 0);
    // The arguments are still valid, so the refusal for a deleted table comes as a db::Error from
    // the run, not as a UsageError.
    for (const char *job : {"show", "delete"}) {
        try {
            run({job, "106"});
            ADD_FAILURE() << job << " of a deleted table went through";
        } catch (const db::Error &error) {
            EXPECT_EQ(error.message(), QStringLiteral("统计表106不存在！"));
        }
    }
    // After the delete the list is exactly one line shorter.
    EXPECT_EQ(run({"list"}).size(), all.size() - 1);
}

// --unit comes first, then the --units entries in the order given, trimmed of spaces; the repeated
// 001 appears only once, and --out keeps its case, since r.CSV is accepted.
TEST(StatJobArguments, RunTakesTheUnitsInTheOrderGiven)
{
    const stats::TStatRequest request =
        admin::ParseStat({"run", "--id", "103", "--unit", "001", "--units", "001.002, 001.001,001", "--out", "r.CSV"});
    EXPECT_EQ(request.Job, stats::TStatRequest::Action::Run);
    EXPECT_EQ(request.Id, 103);
    EXPECT_EQ(request.Units, QStringList({"001", "001.002", "001.001"}));
    EXPECT_EQ(request.Out, "r.CSV");
}

// Printed as a title line, then tab-separated captions and one row per unit, with branch rows
// indented two spaces; the top row is the sum of the branches, for example 正式党员 1 + 2 = 3.
TEST_F(StatJobTest, RunPrintsOrWritesTheResult)
{
    // Members only (full, probationary, flowed in), as the member screen's
    // list counts them: P1, P2 in 001.001, P3, P5 in 001.002.
    EXPECT_EQ(run({"run", "--id", "103", "--units", "001.002,001,001.001"}),
        QStringList({"各党组织党员性别及类别", "\t男\t女\t正式党员\t预备党员", "市直机关党委\t2\t2\t3\t1",
            "  第一支部\t1\t1\t1\t1", "  第二支部\t1\t1\t2\t0"}));
    // The last progress line is the table title followed by 100%.
    EXPECT_EQ(progress.last(), "各党组织党员性别及类别: 100%");

    QTemporaryDir folder;
    const QString csv = folder.filePath("r.csv");
    // With --out only "wrote PATH" is printed; the table goes to the file.
    EXPECT_EQ(run({"run", "--id", "101", "--unit", "001.002", "--out", csv}), QStringList({"wrote " + csv}));
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file carries a byte order mark, which is removed here so the text can be compared.
    EXPECT_EQ(QString::fromUtf8(written.readAll()).remove(QChar(0xFEFF)),
        ",1940至1959年出生,1960至1979年出生,1980至1999年出生,2000年以后出生\r\n男,0,1,0,0\r\n女,0,0,1,0\r\n");

    // The Excel file carries the title row merged over all columns.
    const QString xlsx = folder.filePath("r.xlsx");
    run({"run", "--id", "103", "--unit", "001", "--out", xlsx});
    // unzip -p writes both named parts to stdout, so this check needs unzip to be on the PATH.
    QProcess unzip;
    unzip.start("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString parts = QString::fromUtf8(unzip.readAllStandardOutput());
    // A1:E1 spans five columns, the caption column plus the four of table 103.
    EXPECT_TRUE(parts.contains("<mergeCell ref=\"A1:E1\"/>")) << parts.toStdString();
    EXPECT_TRUE(parts.contains("各党组织党员性别及类别"));
}

// A header whose item the model no longer has would drop its column and
// shift the others under the wrong titles: the run is refused, naming it.
TEST_F(StatJobTest, RunRefusesATableWhoseItemIsGone)
{
    // The table to break, where the added item goes (column or row), the missing item and the
    // message the run must raise.
    const struct {
        int table;
        int rcflag; // 1 a column, 2 a row
        const char *item;
        QString error;
    } cases[] = {
        {103, 1, "A0999", "统计表“各党组织党员性别及类别”的条件所用的信息项A01.A0999已不存在，无法统计！"},
        {101, 2, "A0998", "统计表“党员性别及出生年代构成”的条件所用的信息项A01.A0998已不存在，无法统计！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // Adds a condition with ID MAX(ID) + 1 on an A01 field that the model does not have.
        db().exec(QStringLiteral("INSERT INTO STATCONDITION (ID, STATRECORD_ID, ITEMSORT, ITEMNAME, STATCON, "
                                 "USERDIFNAME, ITEMTABLE, ITEMFIELD, RCFLAG, ITEMCODE, LOGICSIGN) "
                                 "SELECT MAX(ID) + 1, %1, 2, '', '', '已删除的项', 'A01', '%2', %3, '1', '= ' "
                                 "FROM STATCONDITION")
                      .arg(c.table)
                      .arg(QLatin1String(c.item))
                      .arg(c.rcflag));
        try {
            // The run throws db::Error, naming the table title and the missing item as
            // A01.<field>.
            run({"run", "--id", QString::number(c.table), "--unit", "001"});
            ADD_FAILURE() << "the run went through";
        } catch (const db::Error &error) {
            EXPECT_EQ(error.message(), c.error);
        }
    }
}

TEST_F(StatJobTest, RunRefusesUnknownUnitsAndTooManyUnits)
{
    // An unknown unit, a table that takes only one unit, and an unknown table each raise their own
    // message.
    const struct {
        QStringList args;
        QString error;
    } cases[] = {
        {{"run", "--id", "103", "--units", "001,009"}, "党组织009不存在！"},
        {{"run", "--id", "101", "--units", "001,001.001"}, "“党员性别及出生年代构成”只能统计一个党组织！"},
        {{"run", "--id", "999", "--unit", "001"}, "统计表999不存在！"},
    };
    for (const auto &c : cases) {
        try {
            run(c.args);
            ADD_FAILURE() << c.args.join(u' ').toStdString();
        } catch (const db::Error &error) {
            EXPECT_EQ(error.message(), c.error);
        }
    }
}

} // namespace
