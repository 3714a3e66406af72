// The result window and the chart window offscreen, driven by object name
// through the scripted UI service: a run from the list, the read-only grid,
// the chart's selection rules, the export under a title row that is always
// removed again, and the chart's kinds, marks, zoom, saving and copying.
#include "query/QueryFixture.h"
#include "support/WindowControls.h"
#include "support/ScriptedUi.h"

#include "sheet/Workbook.h"
#include "sheet/ui/Cell.h"
#include "statistics/StatJob.h"
#include "statistics/StatRun.h"
#include "statistics/ui/ChartWindow.h"
#include "statistics/ui/StatListWindow.h"
#include "statistics/ui/StatReportShowWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace stats;

namespace {

// Reads sheet 0 row by row, from row 1 to RowCount and column 1 to ColumnCount, and joins each
// row's cell texts with '|'. A header row whose corner cell is empty therefore starts with '|', as
// in "|男|女|正式党员|预备党员".
QStringList gridRows(const sheet::Workbook &book)
{
    QStringList rows;
    for (int row = 1; row <= book.RowCount(0); ++row) {
        QStringList cells;
        for (int col = 1; col <= book.ColumnCount(0); ++col)
            cells << book.CellText(col, row, 0);
        rows << cells.join(u'|');
    }
    return rows;
}

// Fixture for the result window tests; each test builds its own windows and shares the scripted UI
// and the temporary folder below.
class StatResultWindowTest : public QueryDatabaseTest {
protected:
    // Loads the stored definition by id, reads the units by code, builds the layout and runs it
    // with RunStatLayout's default method, so the window tests see what a normal run produces.
    TStatResult result(int id, const QStringList &units)
    {
        const TStatDefinition table = TStatDBManager(db(), *model).Load(id);
        return RunStatLayout(db(), *views, MakeStatLayout(table, *model, ReadStatUnits(db(), units)));
    }

    // Records the messages, opened windows, progress logs and scripted file choices of a test;
    // tests call clearMessages between steps so that each check sees only its own messages.
    ScriptedUi ui;
    // Used as the program folder of the windows; exports and charts land below it, for example
    // under 信息输出/名册.
    QTemporaryDir folder;
};

// Kind 1 asks the chooser for several units; the chooser checks that flag and hands back the top
// unit and its two branches.
TEST_F(StatResultWindowTest, TheListRunsATableForTheChosenUnitsAndShowsItReadOnly)
{
    TFrmStatReportList list(db(), *model, *views, ui, StatKinds()[1]);
    list.SetUnitChooser([&](bool several) {
        EXPECT_TRUE(several);
        return ReadStatUnits(db(), {"001", "001.001", "001.002"});
    });
    // Selects the list row whose cell text is exactly the table id "103", so RunTable runs that
    // table.
    list.Grid()->selectRow(int(list.Grid()->findItems("103", Qt::MatchExactly).value(0)->row()));
    QStringList shown;
    // The grid is read inside the callback, while the result window exists; the callback also
    // checks the title, that the grid is read-only, and keeps a picture.
    ui.driveWindows([&](QObject &window) {
        auto &result = static_cast<TFrmStatReportShow &>(window);
        EXPECT_EQ(window.objectName(), "TFrmStatReportShow");
        EXPECT_EQ(window.findChild<QLabel *>("lblTitle")->text(), "各党组织党员性别及类别");
        EXPECT_TRUE(result.Grid()->WorkbookReadonly());
        shown = gridRows(result.Grid()->workbook());
        keepWindowPicture(result, "statistics-result.png");
        return 1;
    });
    list.RunTable();
    // Members only (full, probationary, flowed in): P1, P2 in 001.001, P3, P5 in 001.002.
    EXPECT_EQ(shown,
        QStringList({"|男|女|正式党员|预备党员", "市直机关党委|2|2|3|1", "  第一支部|1|1|1|1", "  第二支部|1|1|2|0"}));
    // The last progress log must reach position 100, so the run reports itself as finished.
    ASSERT_FALSE(ui.progressLogs().empty());
    EXPECT_TRUE(ui.progressLogs().back().positions.contains(100));
}

// The list window and tessaly-admin stat run count the same persons, those
// the kind's screen lists, and so do counts written out in SQL.
TEST_F(StatResultWindowTest, TheListAndTheJobCountTheKindsPersonsAlike)
{
    // Joined this year: P1 (over 35), P2 (30), and the applicant P4 and the
    // former member P6, both young, whom no member table counts.
    db().exec("UPDATE A01 SET A0107A = TO_CHAR(CURRENT_DATE - INTERVAL '30 years', 'YYYYMMDD') WHERE A0000 = 'P2'");
    // P4 and P6 are made 25 years old, young enough for the age column, so they show that only
    // members are counted, not that they are too old.
    db().exec("UPDATE A01 SET A0107A = TO_CHAR(CURRENT_DATE - INTERVAL '25 years', 'YYYYMMDD') "
              "WHERE A0000 IN ('P4', 'P6')");
    // P1 and P2 get a join date on the first day of this year; P4 and P6 get new C02 rows with the
    // same date.
    db().exec("UPDATE C02 SET C0201 = TO_CHAR(CURRENT_DATE, 'YYYY') || '0101' WHERE A0000 IN ('P1', 'P2')");
    db().exec("INSERT INTO C02 (A0000, C0201) VALUES ('P4', TO_CHAR(CURRENT_DATE, 'YYYY') || '0101'), "
              "('P6', TO_CHAR(CURRENT_DATE, 'YYYY') || '0101')");
    // The fixed table 37 is listed here so that the window can run it.
    db().exec("UPDATE STATRECORD SET STATFLAG = 1 WHERE ID = 37");
    // Member codes (full, probationary, flowed in); each count below is restricted to these
    // persons.
    const QString members = "A0159 IN ('4','5','7')";
    const QString joined = "EXISTS (SELECT 1 FROM C02 WHERE C02.A0000 = A01.A0000 "
                           "AND C02.C0201 >= TO_CHAR(CURRENT_DATE, 'YYYY'))";
    // Age as the difference of years only: someone born 30 years ago by date counts as 30, and 30
    // <= 35.
    const QString young = "CAST(TO_CHAR(CURRENT_DATE, 'YYYY') AS INT) - CAST(LEFT(A0107A, 4) AS INT) <= 35";
    const struct {
        int kind;
        int id;
        QString persons;
        // One condition per printed column, in order; an empty string marks a ratio column, which
        // is skipped rather than counted.
        QStringList columns; // empty: a ratio
    } cases[] = {
        {1, 37, members, {joined, joined + " AND " + young, {}, "TRIM(A0104) <> ''", "A0104 = '2'", {}}},
        {1, 103, members, {"A0104 = '1'", "A0104 = '2'", "A0159 = '5'", "A0159 = '4'"}},
        {3, 105, "A0159 IN ('1','2','3')", {"A0159 = '1'", "A0159 = '2'", "A0159 = '3'"}},
    };
    // The top unit first, then its two branches; printed row r belongs to units[r].
    const QStringList units = {"001", "001.001", "001.002"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        TFrmStatReportList list(db(), *model, *views, ui, StatKinds()[size_t(c.kind)]);
        list.SetUnitChooser([&](bool) { return ReadStatUnits(db(), units); });
        // Selects the case's table by its id text before running it from the list.
        list.Grid()->selectRow(int(list.Grid()->findItems(QString::number(c.id), Qt::MatchExactly).value(0)->row()));
        QStringList shown;
        ui.driveWindows([&](QObject &window) {
            shown = gridRows(static_cast<TFrmStatReportShow &>(window).Grid()->workbook());
            return 1;
        });
        list.RunTable();

        TStatRequest request;
        request.Job = TStatRequest::Action::Run;
        request.Id = c.id;
        request.Units = units;
        QStringList printed;
        // The job prints tab-separated lines; tabs become '|' so the lines compare directly with
        // gridRows.
        RunStat(db(), request, [&](const QString &line) { printed << QString(line).replace(u'\t', u'|'); });
        // One leading line, the header line and one line per unit: 2 + 3 = 5 lines for three
        // units. Everything after the first line must match the grid exactly.
        ASSERT_EQ(printed.size(), 2 + units.size());
        EXPECT_EQ(printed.mid(1), shown);

        for (int row = 0; row < units.size(); ++row) {
            // Drops the first field, the unit title, so cells[col] lines up with c.columns[col].
            const QStringList cells = printed[2 + row].split(u'|').mid(1);
            ASSERT_EQ(cells.size(), c.columns.size());
            for (int col = 0; col < c.columns.size(); ++col) {
                if (c.columns[col].isEmpty())
                    continue;
                // Counts the unit and its subtree: A0160 equals the code or starts with the code
                // plus '.'. For "001" this takes in "001.002" but not "0010".
                const QString counted =
                    db().scalar("SELECT COUNT(*) FROM A01 WHERE (A0160 = :U OR A0160 LIKE :U || '.%') AND " + c.persons
                                + " AND " + c.columns[col],
                            {{":U", units[row]}})
                        .toString();
                EXPECT_EQ(cells[col], counted) << units[row].toStdString() << " column " << col + 1;
            }
        }
    }
}

TEST_F(StatResultWindowTest, AFailingRunShowsTheServersMessageAndNoWindow)
{
    // As a function value, "(1/0)" goes into the SQL as an expression, so the server fails at run
    // time with a division by zero.
    auto broken = makeCondition(item("A01", "A0193"), query::coEqual, "(1/0)");
    broken->ValueType = query::cvFunction;
    const TStatDefinition table = TStatDBManager(db(), *model).Load(103);
    // The failing condition is passed as an extra condition of the layout; a failed run must open
    // no window and show one message that starts with the prefix and carries the server's text.
    OpenStatResult(db(), *views, ui, MakeStatLayout(table, *model, ReadStatUnits(db(), {"001"}), {broken}), {});
    EXPECT_TRUE(ui.windows().isEmpty());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].text.startsWith("统计失败：")) << ui.messages()[0].text.toStdString();
    EXPECT_TRUE(ui.messages()[0].text.contains("division by zero"));
}

TEST_F(StatResultWindowTest, ChartTakesOneDataRowOrColumnOfNumbers)
{
    // Table 103 for three units; per the grid comment, column 1 holds the unit titles, row 1 the
    // headers and rows 2 to 4 the units.
    TFrmStatReportShow window(ui, result(103, {"001", "001.001", "001.002"}), folder.path());
    window.show();
    // Grid: row 2 市直机关党委 4 2 3 1; row 4 第二支部 2 1 2 0.
    const struct {
        const char *name;
        // Left column, top row, right column, bottom row, as the cases show: {1, 4, 5, 4} is all
        // of row 4, titles included.
        sheet::CellRange range;
        bool skipZero;
        QString message; // empty: charted
        QStringList values, labels;
        QString title;
    } cases[] = {
        {"one cell", {2, 2, 2, 2}, false, "不能对一个单元格进行分析，请选择需要分析的数据行或列！"},
        {"a block", {2, 2, 3, 3}, false, "只能对一行或一列的数据进行分析！"},
        {"the header row", {2, 1, 4, 1}, false, "请选择需要分析的数据行！"},
        {"the header column", {1, 2, 1, 4}, false, "请选择需要分析的数据列！"},
        {"a data row", {1, 4, 5, 4}, false, {}, {"2", "1", "2", "0"}, {"男", "女", "正式党员", "预备党员"},
            "各党组织党员性别及类别[第二支部]"},
        {"zeros skipped", {2, 4, 5, 4}, true, {}, {"2", "1", "2"}, {"男", "女", "正式党员"},
            "各党组织党员性别及类别[第二支部]"},
        {"a data column", {5, 1, 5, 4}, false, {}, {"1", "1", "0"}, {"市直机关党委", "  第一支部", "  第二支部"},
            "各党组织党员性别及类别[预备党员]"},
        {"only zeros", {5, 4, 5, 4}, true, "不能对一个单元格进行分析，请选择需要分析的数据行或列！"},
    };
    // Messages and the opener are reset per case, so `opened` stays empty unless this very case
    // charted.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui.clearMessages();
        TStatChartData opened;
        window.SetChartOpener([&](const TStatChartData &data) { opened = data; });
        // With skipZero on, zero values and their labels are dropped: row 4's trailing 0 (预备党员)
        // disappears. A single cell is refused even when skipping zeros would leave nothing.
        window.SkipZero()->setChecked(c.skipZero);
        window.Grid()->SelectRange(c.range);
        window.ShowChart();
        // No expected message means the selection charts: the labels come from the header row or
        // column and the title adds the row or column title in brackets.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.messages().isEmpty());
            EXPECT_EQ(opened.Values, c.values);
            EXPECT_EQ(opened.Labels, c.labels);
            EXPECT_EQ(opened.Title, c.title);
        } else {
            ASSERT_EQ(ui.messages().size(), 1);
            EXPECT_EQ(ui.messages()[0].text, c.message);
            EXPECT_TRUE(opened.Values.isEmpty());
        }
    }
}

TEST_F(StatResultWindowTest, ChartRefusesZerosOnlyAndPercentages)
{
    // A new branch with no persons, so its row of table 37 holds only zeros.
    db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('001.003', '第三支部', '631', '001')");
    TFrmStatReportShow window(ui, result(37, {"001.003", "001"}), folder.path());
    window.show();
    // Charting here would be a failure; both steps must stop at a message.
    window.SetChartOpener([](const TStatChartData &) { ADD_FAILURE() << "charted"; });
    window.SkipZero()->setChecked(true);
    window.Grid()->SelectRange({2, 3, 4, 3}); // 第三支部: nothing but zeros
    window.ShowChart();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, "没有可分析的数据！");

    ui.clearMessages();
    // A percentage text in a selected data cell; skipZero is turned off below, so the zero check
    // cannot stop first and the number check must refuse the text.
    window.Grid()->workbook().SetCellText(3, 2, 0, "33.33%");
    window.Grid()->SelectRange({2, 2, 4, 2});
    window.SkipZero()->setChecked(false);
    window.ShowChart();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, "只能分析数字！");
}

TEST_F(StatResultWindowTest, ExportWritesATitleRowThatIsAlwaysRemovedAfterwards)
{
    TFrmStatReportShow window(ui, result(103, {"001", "001.001"}), folder.path());
    const QStringList before = gridRows(window.Grid()->workbook());

    // Written: the title merged over the five columns above the grid.
    ui.chooseFile(svc::TChosenFile{folder.filePath("信息输出/名册/结果"), 0});
    // The typed path has no suffix, so the file is written as 结果.xlsx in a folder that does not
    // exist yet. After the export the grid is unchanged and cell (1,1) is no longer merged, so the
    // title row was taken out again.
    EXPECT_TRUE(window.ExportExcel());
    EXPECT_EQ(gridRows(window.Grid()->workbook()), before);
    EXPECT_FALSE(window.Grid()->workbook().IsMerged(1, 1, 0));
    // Reads the first sheet's XML from the xlsx archive to see the title merged across A to E: the
    // title column plus table 103's four data columns.
    QProcess unzip;
    unzip.start("unzip", {"-p", folder.filePath("信息输出/名册/结果.xlsx"), "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A1:E1\"/>")) << sheet.toStdString();

    // A failed write is reported and leaves the grid as it was.
    ui.clearMessages();
    // The directory does not exist, so the write fails; the grid must still be restored and one
    // message shown.
    ui.chooseFile(svc::TChosenFile{folder.filePath("没有的目录/结果.xlsx"), 0});
    EXPECT_FALSE(window.ExportExcel());
    EXPECT_EQ(gridRows(window.Grid()->workbook()), before);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].text.startsWith("导出文件失败：")) << ui.messages()[0].text.toStdString();

    // No export folder can be made: the error box, no dialog.
    ui.clearMessages();
    // A plain file named 程序 is used as the window's folder, so no export folder can be created
    // below it. The window must fail with the error box before asking for a file, which is why no
    // file is scripted.
    QFile blocker(folder.filePath("程序"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TFrmStatReportShow blocked(ui, result(103, {"001"}), folder.filePath("程序"));
    EXPECT_FALSE(blocked.ExportExcel());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, "导出文件失败,请重试！");
    EXPECT_EQ(ui.messages()[0].icon, IUiService::Icon::Error);
}

// The four values sum to 10, so the percentage marks below come out as 40, 20, 30 and 10 percent.
class ChartWindowTest : public ::testing::Test {
protected:
    ScriptedUi ui;
    QTemporaryDir folder;
    TFmShowChart chart{ui, {"4", "2", "3", "1"}, {"男", "女", "正式党员", "预备党员"},
        "各党组织党员性别及类别[市直机关党委]", folder.path()};
};

// Mark styles 0 to 4: value, label, label and value, label and percent, value and percent. For
// example 4 of 10 gives "男 40.00%".
TEST_F(ChartWindowTest, MarksFollowTheChoiceAndLinesShowValuesOnly)
{
    chart.resize(900, 600);
    chart.show();
    const struct {
        int style;
        QStringList texts;
    } marks[] = {
        {0, {"4", "2", "3", "1"}},
        {1, {"男", "女", "正式党员", "预备党员"}},
        {2, {"男 4", "女 2", "正式党员 3", "预备党员 1"}},
        {3, {"男 40.00%", "女 20.00%", "正式党员 30.00%", "预备党员 10.00%"}},
        {4, {"4 40.00%", "2 20.00%", "3 30.00%", "1 10.00%"}},
    };
    for (const TChartKind kind : {TChartKind::Bars, TChartKind::Pie})
        for (const auto &m : marks) {
            chart.SetKind(kind);
            chart.SetMarks(m.style);
            EXPECT_EQ(chart.MarkTexts(), m.texts) << int(kind) << " " << m.style;
        }
    // Pie to line: marks back to values and disabled; back to bars: enabled, still values.
    chart.SetKind(TChartKind::Pie);
    chart.SetMarks(3);
    chart.SetKind(TChartKind::Line);
    EXPECT_EQ(chart.Marks(), 0);
    EXPECT_FALSE(chart.MarksEnabled());
    chart.SetMarks(2);
    EXPECT_EQ(chart.Marks(), 0);
    chart.SetKind(TChartKind::Bars);
    EXPECT_TRUE(chart.MarksEnabled());
    EXPECT_EQ(chart.Marks(), 0);
    EXPECT_EQ(chart.MarkTexts(), marks[0].texts);
}

TEST_F(ChartWindowTest, OptionsApplyAtOnceAndZoomScalesThePicture)
{
    chart.resize(900, 600);
    chart.show();
    // Lets the shown window finish its layout so that the panel's size is final before the zoom
    // checks use it.
    QApplication::processEvents();
    chart.SetOption(TChartOption::Title, false);
    EXPECT_TRUE(chart.Chart()->title().isEmpty());
    chart.SetOption(TChartOption::Title, true);
    EXPECT_EQ(chart.Chart()->title(), "各党组织党员性别及类别[市直机关党委]");
    chart.SetOption(TChartOption::Legend, false);
    EXPECT_FALSE(chart.Chart()->legend()->isVisible());
    chart.SetOption(TChartOption::ThreeD, true);
    EXPECT_TRUE(chart.Chart()->isDropShadowEnabled());
    chart.SetOption(TChartOption::Background, true);
    EXPECT_EQ(chart.Chart()->backgroundBrush().style(), Qt::LinearGradientPattern);

    const QWidget *panel = chart.findChild<QWidget *>("pnlChart");
    // Zoom is a percentage of the pnlChart panel per axis: 50 halves the view's width and leaves
    // its height until ZoomHeight is called. The picture always has the view's size.
    chart.ZoomWidth(50);
    EXPECT_EQ(chart.View()->width(), panel->width() / 2);
    EXPECT_EQ(chart.View()->height(), panel->height());
    chart.ZoomHeight(50);
    EXPECT_EQ(chart.View()->height(), panel->height() / 2);
    EXPECT_EQ(chart.Picture().size(), chart.View()->size());
}

TEST_F(ChartWindowTest, SavesInTheFormatItsSuffixNamesAndCopies)
{
    chart.resize(900, 600);
    chart.show();
    const struct {
        QString typed;
        int filter;
        QString written;
        QByteArray format;
    } cases[] = {
        {"图.jpg", 0, "图.jpg", "jpeg"},
        {"图.PNG", 0, "图.PNG", "png"},
        {"图.bmp", 1, "图.bmp", "bmp"},
        {"图", 2, "图.png", "png"},
        {"图.gif", 1, "图.gif.jpg", "jpeg"},
    };
    // The typed suffix decides the format, in either case (.PNG is PNG). Without a suffix, filter
    // 2 gives .png. An unknown suffix like .gif gets .jpg appended and JPEG data, and nothing is
    // written under the typed name.
    for (const auto &c : cases) {
        ui.chooseFile(svc::TChosenFile{folder.filePath(c.typed), c.filter});
        EXPECT_TRUE(chart.Export()) << c.typed.toStdString();
        QImageReader reader(folder.filePath(c.written));
        EXPECT_EQ(reader.format(), c.format) << c.written.toStdString();
        EXPECT_FALSE(reader.read().isNull());
    }
    // Saving also creates 信息输出/名册 under the program folder and leaves the export button enabled.
    EXPECT_FALSE(QFile::exists(folder.filePath("图.gif")));
    EXPECT_TRUE(QDir(folder.filePath("信息输出/名册")).exists());
    EXPECT_TRUE(chart.findChild<QPushButton *>("BtnExport")->isEnabled());

    // Copying shows a success message and puts an image of the view's size on the clipboard.
    chart.CopyToClipboard();
    EXPECT_EQ(ui.messages().last().text, "成功复制到剪贴板！");
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), chart.View()->size());
}

TEST_F(ChartWindowTest, EveryKindDraws)
{
    chart.resize(900, 600);
    chart.show();
    const char *names[] = {"bars", "horizontal-bars", "line", "area", "points", "pie"};
    // The six kinds in order; the pie (index 5) takes mark style 3, label and percent, and the
    // others take style 2, label and value.
    for (int kind = 0; kind < 6; ++kind) {
        chart.SetKind(TChartKind(kind));
        chart.SetMarks(kind == 5 ? 3 : 2);
        QApplication::processEvents();
        EXPECT_EQ(chart.Chart()->series().size(), 1);
        // Something besides the white background is drawn, and only one
        // pair of axes (none for the pie).
        EXPECT_EQ(chart.Chart()->axes().size(), kind == 5 ? 0 : 2) << names[kind];
        // Samples every fourth pixel and counts those with saturation above 60; white and grey
        // backgrounds stay below that, so more than 20 hits means the series itself was drawn in
        // colour.
        const QImage picture = chart.Picture();
        int coloured = 0;
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                coloured += QColor(picture.pixel(x, y)).saturation() > 60;
        EXPECT_GT(coloured, 20) << names[kind];
        keepWindowPicture(chart, QStringLiteral("statistics-chart-%1.png").arg(QLatin1String(names[kind])));
    }
}

} // namespace
