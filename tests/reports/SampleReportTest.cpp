// The sample report a new installation ships with: drawn from the fixed
// measures, saved, and at once runnable with counts that match the data.
#include "demo/DemoData.h"
#include "platform/Database.h"
#include "reports/ReportRunner.h"
#include "reports/SampleReport.h"
#include "reports/SubTableStore.h"
#include "reports/TemplateStore.h"
#include "sheet/WorkbookFile.h"
#include "sheet/ui/Cell.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"
#include "support/WindowControls.h"

using namespace reports;

namespace {

class SampleReportTest : public DatabaseTest {
protected:
    // Runs the SQL and returns its single scalar as an int.
    int count(const QString &sql) { return db().scalar(sql).toInt(); }
};

TEST_F(SampleReportTest, ANewDatabaseGetsARunnableSample)
{
    DemoDataOptions options;
    options.units = 10;
    options.persons = 800;
    options.seed = 11;
    options.referenceDay = QDate(2024, 6, 30);
    const QString top = DemoDataGenerator(db()).generate(options).topUnit;

    // The second install returns false and adds no second class, so RPTTEMPLATECLASS keeps one
    // row.
    ASSERT_TRUE(InstallSampleReport(db()));
    EXPECT_FALSE(InstallSampleReport(db())) << "added twice";
    EXPECT_EQ(count("SELECT COUNT(*) FROM RPTTEMPLATECLASS"), 1);

    const TDrawnSubTable table = TSubTableStore(db()).Load(kSampleRptId);
    ASSERT_EQ(table.RowItems.size(), 3u);
    ASSERT_EQ(table.ColumnItems.size(), 3u);
    ASSERT_EQ(table.Blocks.size(), 1u);
    // One stored statement for each of the 3 × 3 cells.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RPTSQL WHERE RPTID = '99000100'"), 9);
    EXPECT_EQ(TTemplateStore(db()).SubTables(kSampleClass).at(0).KindText(), "手添表");

    const sheet::Workbook book = TReportRunner(db()).Run({kSampleRptId, top, QDate(2024, 1, 1), QDate(2024, 6, 30)});
    // By hand: members by status, and of them women and minorities.
    const QStringList rows = {"A0159 IN ('4', '5')", "A0159 = '5'", "A0159 = '4'"};
    // "TRUE" lets the first column count the whole row group.
    const QStringList columns = {"TRUE", "A0104 = '2'", "A0117 <> '01'"};
    const TBlock &block = table.Blocks[0];
    int filled = 0;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            const int expected =
                count(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE %1 AND %2").arg(rows[r], columns[c]));
            // Cells are addressed from the block's start row and column, offset by item index. A
            // missing cell becomes -1 and fails.
            EXPECT_EQ(book.CellNumber(block.STARTCOLUMN + c, block.STARTROW + r, 0).value_or(-1), expected)
                << table.RowItems[size_t(r)].NEWNAME.toStdString() << " × "
                << table.ColumnItems[size_t(c)].NEWNAME.toStdString();
            filled += expected;
        }
    EXPECT_GT(filled, 0);
    ASSERT_GT(table.PeriodColumn, 0);
    // The period cell shows only the end date, written as "截至yyyy.MM.dd".
    EXPECT_EQ(book.CellText(table.PeriodColumn, 2, 0), "截至2024.06.30");
    EXPECT_EQ(book.CellText(1, 2, 0),
        db().scalar("SELECT D0101 FROM D01 WHERE D0107 = :u", {{":u", top}}).toString().trimmed());

    // The filled report as the sheet shows it (TESSALY_SCREENSHOTS keeps it).
    ScriptedUi ui;
    sheet::TCell view(ui);
    // Passes the book through SaveWorkbook and LoadWorkbook, so the compared cell also checks the
    // round trip through the saved form.
    view.LoadWorkbook(sheet::SaveWorkbook(book));
    view.resize(900, 320);
    view.show();
    EXPECT_EQ(view.workbook().CellNumber(block.STARTCOLUMN, block.STARTROW, 0),
        book.CellNumber(block.STARTCOLUMN, block.STARTROW, 0));
    keepWindowPicture(view, QStringLiteral("report-filled.png"));
}

TEST_F(SampleReportTest, AMissingMeasureAddsNothing)
{
    // Removes one fixed measure the sample needs. The install is refused, and neither the class
    // nor the template table gains a row.
    db().exec("DELETE FROM T_MANAGER_MEASURE WHERE MEASUREID = 'F0000001-0000-4000-8000-000000000004'");
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { InstallSampleReport(db()); }),
        "示例报表所用的固定指标F0000001-0000-4000-8000-000000000004不存在！");
    EXPECT_EQ(count("SELECT COUNT(*) FROM RPTTEMPLATECLASS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RPTTEMPLATE"), 0);
}

} // namespace
