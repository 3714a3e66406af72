// The report runner end to end on a generated database: a table drawn from
// the shipped measures is saved, run for a unit and a period, and every
// filled cell equals a count written here by hand.
#include "DrawnTableSamples.h"
#include "demo/DemoData.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "reports/ReportRunner.h"
#include "reports/SubTableStore.h"
#include "reports/TemplateStore.h"
#include "reports/ui/FRptEdit.h"
#include "reports/ui/FReportRun.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"
#include "support/WindowControls.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace reports;
using samples::HandItem;
using samples::Measure;

namespace {

// Class "3100" plus sub-table number "0100". The same joining turns CreateSubTable("3100", "0200",
// ...) into "31000200".
const QString kRptId = QStringLiteral("31000100");

// A progress that asks to stop once a number of cells are done.
class StoppingProgress : public IProgress {
public:
    // A negative stopAt never cancels. Otherwise cancelled() turns true once setPosition has
    // reached stopAt, so StoppingProgress(1) stops after the first cell.
    explicit StoppingProgress(int stopAt) : m_stopAt(stopAt) { }
    void setText(const QString &) override { }
    void setRange(int, int maximum) override { Maximum = maximum; }
    void setPosition(int position) override { m_position = position; }
    int position() const override { return m_position; }
    void paint() override { }
    bool cancelled() const override { return m_stopAt >= 0 && m_position >= m_stopAt; }
    // Holds the upper bound the runner passed to setRange, so a test can check how many cells the
    // run planned.
    int Maximum = 0;

private:
    int m_stopAt;
    int m_position = 0;
};

class ReportRunnerTest : public samples::SubTableTest {
protected:
    void SetUp() override
    {
        // The fixed seed and reference day make the generated units and persons the same on every
        // run, so the hand counts stay stable; top keeps the generated top unit's code.
        SubTableTest::SetUp();
        DemoDataOptions options;
        options.units = 14;
        options.persons = 1500;
        options.seed = 5;
        options.referenceDay = QDate(2024, 6, 30);
        top = DemoDataGenerator(db()).generate(options).topUnit;
    }

    // A measure item as the drawing window makes it from a shipped measure.
    TDrawItem shipped(const QString &name)
    {
        // Looks the measure up by name among rows with ISSTATISTIC = '1'. If no row matches, the
        // EXPECT fails and reports the missing name.
        QSqlQuery q(db().handle());
        q.prepare("SELECT CONDITION, FROMTABLE FROM T_MANAGER_MEASURE WHERE MEASURENAME = ? AND ISSTATISTIC = '1'");
        q.addBindValue(name);
        EXPECT_TRUE(q.exec() && q.next()) << name.toStdString();
        return Measure(name, q.value(0).toString(), q.value(1).toString());
    }

    // Rows: 正式党员, 预备党员, 少数民族党员; columns: 党员总数, a hand
    // item, 女党员, and those who joined within the period.
    TDrawnSubTable drawn()
    {
        // Builds and saves a 3×4 table under kRptId, so TReportRunner can load it by id. The hand
        // column 备注 has no condition and is never filled. The "&D" note at column 4, row 2 marks
        // the period cell that PeriodColumn names.
        TDrawnSubTable t;
        t.RptId = kRptId;
        t.RowItems = {shipped("正式党员"), shipped("预备党员"), shipped("少数民族党员")};
        t.ColumnItems = {shipped("党员总数"), HandItem("备注"), shipped("女党员"),
            Measure("本期入党", "C02.C0201A >= :RptDurationBegin AND C02.C0201A <= :RptDurationEnd", "C02")};
        // A table condition applies to every cell. handCount mirrors it with "a.A0107A <= :end".
        TTableCondition born;
        born.Caption = "期末前出生";
        born.SQLSEG = "A01.A0107A <= :RptDurationEnd";
        born.LINKSEG = "A01";
        t.Conditions = {born};
        t.Book.SetCellNote(4, 2, 0, "&D");
        t.PeriodColumn = 4;
        t.Period = TPeriodChoice::BeginEnd;
        samples::OneBlock(t);
        TSubTableStore(db()).Save(t);
        return t;
    }

    // The counts by hand: members placed in the unit's subtree (walked down
    // D0127) by their organisation relation.
    double handCount(
        const QString &unit, const QString &row, const QString &column, const QString &begin, const QString &end)
    {
        // The recursive CTE starts at the unit's D0107 and keeps adding units whose D0127 points
        // at a code already found, giving the whole subtree. Members are counted through
        // C03.C0301. The row rule fills %1 and the column rule fills %2. Dates arrive as yyyyMMdd
        // text, such as "20231231", and are compared as text.
        const QString sql = QStringLiteral(
            "WITH RECURSIVE tree(code) AS (SELECT D0107 FROM D01 WHERE D0107 = :unit "
            "UNION ALL SELECT d.D0107 FROM D01 d JOIN tree ON d.D0127 = tree.code) "
            "SELECT COUNT(*) FROM A01 a JOIN C03 c ON c.A0000 = a.A0000 JOIN tree ON tree.code = c.C0301 "
            "WHERE a.A0107A <= :end AND %1 AND %2");
        const std::map<QString, QString> rules = {
            {"正式党员", "a.A0159 = '5'"},
            {"预备党员", "a.A0159 = '4'"},
            {"少数民族党员", "a.A0159 IN ('4', '5') AND a.A0117 <> '01'"},
            {"党员总数", "a.A0159 IN ('4', '5')"},
            {"女党员", "a.A0159 IN ('4', '5') AND a.A0104 = '2'"},
            {"本期入党", "EXISTS (SELECT 1 FROM C02 p WHERE p.A0000 = a.A0000 AND p.C0201A BETWEEN :begin AND :end)"},
        };
        QSqlQuery q(db().handle());
        q.prepare(sql.arg(rules.at(row), rules.at(column)));
        q.bindValue(":unit", unit);
        q.bindValue(":end", end);
        // Only the 本期入党 rule has a :begin mark, so :begin is bound only for that column.
        if (column == "本期入党")
            q.bindValue(":begin", begin);
        EXPECT_TRUE(q.exec() && q.next()) << sql.toStdString();
        return q.value(0).toDouble();
    }

    // A unit below the top that has units below it in turn.
    QString middleUnit()
    {
        // MIN picks one fixed unit among the top's children that have children of their own.
        // trimmed() strips whitespace around the stored code before it is passed on.
        return db()
            .scalar("SELECT MIN(p.D0107) FROM D01 p WHERE p.D0127 = :top AND EXISTS "
                    "(SELECT 1 FROM D01 c WHERE c.D0127 = p.D0107)",
                {{":top", top}})
            .toString()
            .trimmed();
    }

    QString top;
};

TEST_F(ReportRunnerTest, EveryFilledCellEqualsACountByHand)
{
    drawn();
    const QStringList rows = {"正式党员", "预备党员", "少数民族党员"};
    const QStringList columns = {"党员总数", "备注", "女党员", "本期入党"};
    const QString unit = middleUnit();
    ASSERT_FALSE(unit.isEmpty());
    struct Case {
        QString unit;
        QDate begin;
        QDate end;
    };
    // The cases cover the top unit over one year, a middle unit's smaller subtree over several
    // years, and the top unit over an early period, which exercises the begin bound of 本期入党.
    const std::vector<Case> cases = {
        {top, QDate(2023, 1, 1), QDate(2023, 12, 31)},
        {unit, QDate(2020, 1, 1), QDate(2024, 6, 30)},
        {top, QDate(1990, 1, 1), QDate(1999, 12, 31)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.unit + " " + c.begin.toString()).toStdString());
        TReportRunner runner(db());
        const sheet::Workbook book = runner.Run({kRptId, c.unit, c.begin, c.end});
        double filled = 0;
        // Data cells start at column 3, row 6, the block origin from samples::OneBlock. The cell
        // for rows[r] × columns[col] sits at column 3 + col, row 6 + r.
        for (int r = 0; r < rows.size(); ++r)
            for (int col = 0; col < columns.size(); ++col) {
                SCOPED_TRACE((rows[r] + " × " + columns[col]).toStdString());
                if (columns[col] == "备注") {
                    EXPECT_FALSE(book.CellNumber(3 + col, 6 + r, 0)) << "a hand column was filled";
                    continue;
                }
                const double expected =
                    handCount(c.unit, rows[r], columns[col], c.begin.toString("yyyyMMdd"), c.end.toString("yyyyMMdd"));
                // value_or(-1) makes an empty cell fail, because a count can never be -1.
                EXPECT_EQ(book.CellNumber(3 + col, 6 + r, 0).value_or(-1), expected);
                filled += expected;
            }
        // Fails if every hand count is zero, so a run that fills nothing cannot pass on zeros
        // alone.
        EXPECT_GT(filled, 0);
        // Six cells of one FROM list and three of another: two statements.
        EXPECT_EQ(runner.StatementsRun(), 2);
        // Row 2 holds the unit's name at column 1 and the period at column 4. For the first case
        // the period reads "2023.01.01--2023.12.31".
        EXPECT_EQ(book.CellText(1, 2, 0),
            db().scalar("SELECT D0101 FROM D01 WHERE D0107 = :u", {{":u", c.unit}}).toString().trimmed());
        EXPECT_EQ(book.CellText(4, 2, 0), c.begin.toString("yyyy.MM.dd") + "--" + c.end.toString("yyyy.MM.dd"));
    }
}

TEST_F(ReportRunnerTest, GroupedAndOneByOneGiveTheSameCounts)
{
    drawn();
    TReportRunner runner(db());
    const TReportRequest request{kRptId, middleUnit(), QDate(2010, 1, 1), QDate(2024, 6, 30)};
    const sheet::Workbook grouped = runner.Run(request);
    // OneByOne runs one statement per cell, so StatementsRun reports 3 rows × 3 measure columns =
    // 9 for the last run.
    const sheet::Workbook single = runner.Run(request, nullptr, TRunMode::OneByOne);
    EXPECT_EQ(runner.StatementsRun(), 9);
    for (int row = 6; row <= 8; ++row)
        for (int column = 3; column <= 6; ++column)
            EXPECT_EQ(grouped.CellNumber(column, row, 0), single.CellNumber(column, row, 0)) << row << "," << column;
}

TEST_F(ReportRunnerTest, RefusalsAndFailuresReachTheCaller)
{
    drawn();
    TReportRunner runner(db());
    const QDate begin(2024, 1, 1);
    const QDate end(2024, 6, 30);
    // Each refusal is checked in turn: an unknown sub-table, an unknown unit, a begin date after
    // the end date, and a sub-table that was created but never drawn, so it has no statements.
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] {
        runner.Run({"31009900", top, begin, end});
    }),
        "子表31009900不存在！");
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] {
        runner.Run({kRptId, "999.999", begin, end});
    }),
        "党组织999.999不存在！");
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] {
        runner.Run({kRptId, top, end, begin});
    }),
        "报告期的开始日期不能晚于截止日期！");
    TTemplateStore(db()).CreateSubTable("3100", "0200", "未画", 0);
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] {
        runner.Run({"31000200", top, begin, end});
    }),
        "子表31000200还没有取数语句！请先编辑子表，用指标画好表格后保存。");

    // A stored condition the server refuses: its message, in either mode.
    db().exec("UPDATE RPTSQL SET CELLPART = CELLPART || ' AND A01.NO_SUCH = 1', "
              "SQL = SQL || ' AND A01.NO_SUCH = 1' WHERE SQLID = 2");
    for (TRunMode mode : {TRunMode::Grouped, TRunMode::OneByOne})
        EXPECT_THROWN_MESSAGE(runner.Run({kRptId, top, begin, end}, nullptr, mode), "no_such");

    // Once the condition is restored, the same runner runs without error.
    db().exec("UPDATE RPTSQL SET CELLPART = replace(CELLPART, ' AND A01.NO_SUCH = 1', ''), "
              "SQL = replace(SQL, ' AND A01.NO_SUCH = 1', '') WHERE SQLID = 2");
    EXPECT_NO_THROW(runner.Run({kRptId, top, begin, end}));

    // A statement whose names do not match its marks is not run half-bound.
    db().exec("UPDATE RPTSQL SET CELLPARAMETER = 'RptDurationBegin', "
              "PARAMETER = 'RptDurationEnd;RptDurationBegin' WHERE SQLID = 3");
    for (TRunMode mode : {TRunMode::Grouped, TRunMode::OneByOne})
        EXPECT_THROWN_MESSAGE(runner.Run({kRptId, top, begin, end}, nullptr, mode), "参数个数不符");
    // Restores the names in the order of their marks: begin then end for the cell part, and end,
    // begin, end for the whole statement.
    db().exec("UPDATE RPTSQL SET CELLPARAMETER = 'RptDurationBegin;RptDurationEnd', "
              "PARAMETER = 'RptDurationEnd;RptDurationBegin;RptDurationEnd' WHERE SQLID = 3");

    // Statements run where nothing can be written, whatever text got into them.
    db().exec("UPDATE RPTSQL SET CELLPART = CELLPART || ' AND nextval(''rpttemplate_defines_seq_seq'') > 0', "
              "SQL = SQL || ' AND nextval(''rpttemplate_defines_seq_seq'') > 0' WHERE SQLID = 2");
    for (TRunMode mode : {TRunMode::Grouped, TRunMode::OneByOne})
        EXPECT_THROWN_MESSAGE(runner.Run({kRptId, top, begin, end}, nullptr, mode), "read-only transaction");
}

// A cell's stored statement may hold anything: it runs as one statement,
// read only, and no longer than the stored-statement time-out.
TEST_F(ReportRunnerTest, CellStatementsRunAloneAndWithinTheirTime)
{
    drawn();
    const QDate begin(2024, 1, 1);
    const QDate end(2024, 6, 30);
    // The appended text ends the statement and adds a COMMIT and a CREATE TABLE.
    const QString planted = QStringLiteral("; COMMIT; CREATE TABLE planted_by_cell (x INT)");
    db().exec(QStringLiteral("UPDATE RPTSQL SET SQL = SQL || '%1', CELLPART = CELLPART || '%1' WHERE SQLID = 2")
                  .arg(planted));
    TReportRunner runner(db());
    for (TRunMode mode : {TRunMode::Grouped, TRunMode::OneByOne})
        EXPECT_THROWN_MESSAGE(runner.Run({kRptId, top, begin, end}, nullptr, mode), "只能是一条语句");
    EXPECT_TRUE(db().scalar("SELECT to_regclass('planted_by_cell') IS NULL").toBool());

    const QString sleep = QStringLiteral(" AND pg_sleep(600) IS NULL");
    // Swaps the appended statements for a 600-second sleep. The timed runner's connection stops it
    // after 300 ms, which the message reports as 0.3 seconds.
    db().exec(
        QStringLiteral("UPDATE RPTSQL SET SQL = replace(SQL, '%1', '%2'), CELLPART = replace(CELLPART, '%1', '%2') "
                       "WHERE SQLID = 2")
            .arg(planted, sleep));
    db::ConnectionSettings settings = TestCluster::instance().settings(databaseName());
    settings.storedStatementTimeoutMs = 300;
    db::Connection impatient(settings);
    TReportRunner timed(impatient);
    for (TRunMode mode : {TRunMode::Grouped, TRunMode::OneByOne})
        EXPECT_THROWN_MESSAGE(timed.Run({kRptId, top, begin, end}, nullptr, mode), "存储的语句运行超过0.3秒，已停止");
}

TEST_F(ReportRunnerTest, ARunCanBeStopped)
{
    drawn();
    TReportRunner runner(db());
    StoppingProgress stop(1);
    EXPECT_EQ(ThrownMessage<svc::TAppError>([&] {
        runner.Run({kRptId, top, QDate(2024, 1, 1), QDate(2024, 6, 30)}, &stop);
    }),
        "报表生成已取消。");
    // The runner set the range to all 9 measure cells before the first cell asked it to stop.
    EXPECT_EQ(stop.Maximum, 9);
}

TEST_F(ReportRunnerTest, TheTemplateEditorMakesTheSelectedTablesReport)
{
    drawn();
    // Creates a roster sub-table 0101 under the same class. The editor refuses to run it.
    TTemplateStore(db()).CreateSubTable("3100", "0101", "名册", 0);
    ScriptedUi ui;
    TFRptEdit editor(db(), ui);
    editor.show();
    QTemporaryDir folder;
    QString unit = middleUnit();
    // Answers each FReportRun dialog with the unit and dates. unit is captured by reference, so
    // changes made to it later in the test reach the next dialog.
    ui.driveWindows([&](QObject &window) {
        EXPECT_EQ(window.objectName(), "FReportRun");
        child<QLineEdit>(window, "edtUnit").setText(unit);
        child<QDateEdit>(window, "dtBegin").setDate(QDate(2020, 1, 1));
        child<QDateEdit>(window, "dtEnd").setDate(QDate(2024, 6, 30));
        return int(QDialog::Accepted);
    });

    editor.selectSubTable("31000101");
    press(editor, "btnRunReport");
    // The roster gets a message and no run dialog is opened.
    EXPECT_EQ(ui.texts(), QStringList({"只有手添表的主表可以生成报表！"}));
    EXPECT_TRUE(ui.windows().isEmpty());
    ui.clearMessages();

    // The file name gets the chosen kind's extension.
    editor.selectSubTable(kRptId);
    // The chosen path has no extension and filter 0 is chosen, so the file is written as
    // "主表.xlsx".
    ui.chooseFile(svc::TChosenFile{folder.filePath("主表"), 0});
    press(editor, "btnRunReport");
    const QString written = folder.filePath("主表.xlsx");
    EXPECT_EQ(ui.texts(), QStringList({"报表已生成：" + written}));
    EXPECT_GT(QFileInfo(written).size(), 0);
    // One progress was shown, it could be cancelled, and its maximum was the 9 cells.
    ASSERT_EQ(ui.progressLogs().size(), 1u);
    EXPECT_TRUE(ui.progressLogs()[0].cancellable);
    EXPECT_EQ(ui.progressLogs()[0].maximum, 9);
    ui.clearMessages();

    ui.chooseFile(svc::TChosenFile{folder.filePath("主表.pdf"), 0});
    press(editor, "btnRunReport");
    QFile pdf(folder.filePath("主表.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A path that already ends in .pdf is kept, and the file starts with the "%PDF-" header.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    ui.clearMessages();

    // An unknown unit is said before any file is asked for; a stopped run
    // writes nothing and says why.
    unit = "999.999";
    // The unknown unit is reported before the file dialog opens, so the number of dialog folders
    // stays the same.
    const qsizetype dialogs = ui.dialogFolders().size();
    press(editor, "btnRunReport");
    EXPECT_EQ(ui.dialogFolders().size(), dialogs);
    unit = middleUnit();
    // Cancels at the first cell. The message follows, and no "停.xlsx" is left behind.
    ui.cancelProgressAt(1);
    ui.chooseFile(svc::TChosenFile{folder.filePath("停.xlsx"), 0});
    press(editor, "btnRunReport");
    EXPECT_EQ(ui.texts(), QStringList({"党组织999.999不存在！", "报表生成已取消。"}));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("停.xlsx")));
}

TEST(ReportPeriodTest, IsTwoDatesInOrder)
{
    struct Case {
        const char *text;
        QDate begin;
        QDate end;
    };
    // ParsePeriod accepts dashed or compact dates, a space after the comma, months and days
    // without leading zeros, and equal begin and end dates.
    const std::vector<Case> accepted = {
        {"2024-01-01,2024-12-31", QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {"20240101, 20240630", QDate(2024, 1, 1), QDate(2024, 6, 30)},
        {"2024-3-5,2024-3-5", QDate(2024, 3, 5), QDate(2024, 3, 5)},
    };
    for (const Case &c : accepted) {
        QDate begin;
        QDate end;
        ParsePeriod(c.text, begin, end);
        EXPECT_EQ(begin, c.begin) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    // Rejected texts: reversed dates, a single date, month 13, text that is not a date, and an
    // empty string. Each gives the same message.
    for (const char *text : {"2024-12-31,2024-01-01", "2024-01-01", "2024-01-01,2024-13-01", "a,b", ""}) {
        QDate begin;
        QDate end;
        EXPECT_THROWN_MESSAGE(ParsePeriod(text, begin, end), "报告期应为“开始日期,截止日期”");
    }
}

} // namespace
