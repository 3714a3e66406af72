// The administration tool's report job: its arguments, and a drawn
// sub-table filled for a unit and written as a workbook LibreOffice reads
// with the counts in their cells, or as a PDF.
#include "demo/DemoData.h"
#include "main/admin/JobParser.h"
#include "main/admin/commands/ReportCommand.h"
#include "platform/OfficeReader.h"
#include "reports/ReportJob.h"
#include "reports/SubTableStore.h"
#include "reports/TemplateStore.h"
#include "sheet/ui/WorkbookPdf.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Each case goes through admin::ParseReport. An accepted case must yield report 31000100 and the
// period 2024-01-01 to 2024-06-30, so the dashed and the eight-digit date forms must parse alike.
// The upper-case ".PDF" suffix must be accepted too. A refused case must throw admin::UsageError
// whose text equals the expected one in full.
TEST(ReportJobArguments, AreCheckedBeforeAnythingRuns)
{
    const QString usage = "report needs run --rpt RPTID --unit CODE --period BEGIN,END --out FILE";
    const struct {
        QStringList args;
        QString error; // empty: accepted
    } cases[] = {
        {{"run", "--rpt", "31000100", "--unit", "001", "--period", "2024-01-01,2024-06-30", "--out", "a.xlsx"}, {}},
        {{"run", "--rpt", "31000100", "--unit", "001", "--period", "20240101,20240630", "--out", "a.PDF"}, {}},
        {{"--rpt", "31000100", "--unit", "001", "--period", "2024-01-01,2024-06-30", "--out", "a.xlsx"}, usage},
        {{"go", "--rpt", "31000100", "--unit", "001", "--period", "2024-01-01,2024-06-30", "--out", "a.xlsx"}, usage},
        {{"run", "--rpt", "3100", "--unit", "001", "--period", "2024-01-01,2024-06-30", "--out", "a.xlsx"},
            "report run needs --rpt RPTID (8 digits)"},
        {{"run", "--rpt", "31000100", "--period", "2024-01-01,2024-06-30", "--out", "a.xlsx"},
            "report run needs --unit CODE"},
        {{"run", "--rpt", "31000100", "--unit", "001", "--period", "2024-06-30,2024-01-01", "--out", "a.xlsx"},
            "report run needs --period BEGIN,END, two dates in order"},
        {{"run", "--rpt", "31000100", "--unit", "001", "--out", "a.xlsx"},
            "report run needs --period BEGIN,END, two dates in order"},
        {{"run", "--rpt", "31000100", "--unit", "001", "--period", "2024-01-01,2024-06-30", "--out", "a.csv"},
            "report run needs --out FILE.xlsx or FILE.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            const reports::TReportJobRequest request = admin::ParseReport(c.args);
            // A case that expects an error but reaches this line fails here, so a check the parser
            // skips is caught rather than passing quietly.
            EXPECT_TRUE(c.error.isEmpty());
            EXPECT_EQ(request.Report.RptId, "31000100");
            EXPECT_EQ(request.Report.Begin, QDate(2024, 1, 1));
            EXPECT_EQ(request.Report.End, QDate(2024, 6, 30));
        } catch (const admin::UsageError &error) {
            // The whole text is compared, so a refusal raised by the wrong check fails the case,
            // for example the period check firing on a bad id.
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
}

// The fixture builds a demo tree of 8 units and 400 persons, then template class 3100 with
// sub-table 0100. It then saves drawn sub-table 31000100, which has the class and sub-table digits
// side by side, with two row and two column items taken from shipped measures.
class ReportJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        DemoDataOptions options;
        options.units = 8;
        options.persons = 400;
        options.referenceDay = QDate(2024, 6, 1);
        // top is the generated tree's top unit code; run() reports on it and the xlsx test looks
        // up its name.
        top = DemoDataGenerator(db()).generate(options).topUnit;
        reports::TTemplateStore templates(db());
        reports::TTemplateClass c;
        c.ClassId = "3100";
        c.Name = "套表";
        c.MainTitle = "标题";
        templates.CreateClass(c);
        templates.CreateSubTable("3100", "0100", "党员", 0);

        // Two rows and two columns from shipped measures, data from (3, 6).
        reports::TDrawnSubTable t;
        t.RptId = "31000100";
        // The item's CONID is the measure name in braces, for example "{党员总数}". Its SQLSEG and
        // LINKSEG are copied from the CONDITION and FROMTABLE of the single statistic row in
        // T_MANAGER_MEASURE with that name. The size check names the measure when it is missing or
        // found twice.
        auto measure = [this](const char *name) {
            reports::TDrawItem item;
            item.CONID = QStringLiteral("{%1}").arg(QString::fromUtf8(name));
            item.NEWNAME = QString::fromUtf8(name);
            item.ISCALCULATE = reports::kYes;
            const auto row = db::rowsAsText(db(),
                "SELECT CONDITION, FROMTABLE FROM T_MANAGER_MEASURE WHERE MEASURENAME = :N AND ISSTATISTIC = '1'",
                {{":N", item.NEWNAME}});
            EXPECT_EQ(row.size(), 1u) << name;
            item.SQLSEG = row.at(0).at(0);
            item.LINKSEG = row.at(0).at(1);
            return item;
        };
        t.RowItems = {measure("正式党员"), measure("预备党员")};
        t.ColumnItems = {measure("党员总数"), measure("女党员")};
        t.Blocks = {{1, 6, 3, 7, 4, 1, 1, 2, 2}};
        // The store keeps the table under its RptId, which is the id run() asks for.
        reports::TSubTableStore(db()).Save(t);
    }

    // Every run reports on 31000100 for the top unit from 2024-01-01 to 2024-06-01, which is the
    // demo data's reference day. Progress lines collect in progress. The printer defaults to
    // sheet::PrintWorkbookPdf, and a test can pass a failing one. Any error RunReport throws
    // reaches the caller.
    void run(const QString &out, const reports::TPdfPrinter &printer = sheet::PrintWorkbookPdf)
    {
        reports::TReportJobRequest request;
        request.Report = {"31000100", top, QDate(2024, 1, 1), QDate(2024, 6, 1)};
        request.Out = out;
        reports::TReportJobIo io;
        io.Progress = [this](const QString &line) { progress << line; };
        io.WritePdf = printer;
        reports::RunReport(db(), request, io);
    }

    // The condition is pasted into the SQL text, so "= '5'" gives "... WHERE A0159 = '5'". The
    // count comes back as a decimal string so it compares directly with the text of a sheet cell.
    QString count(const char *condition)
    {
        return QString::number(
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM A01 WHERE A0159 %1").arg(condition)).toInt());
    }

    QString top;
    // The temporary folder is removed with the fixture, so each test writes into a fresh one.
    QTemporaryDir folder;
    QStringList progress;
};

TEST_F(ReportJobTest, AnXlsxReportOpensInLibreOfficeWithItsCounts)
{
    const QString out = folder.filePath("党员.xlsx");
    run(out);
    // Two row items times two column items give four cells, so the last progress line reads 4/4.
    EXPECT_EQ(progress.last(), "4/4 cells");
    // Every person of the generated tree is below its top unit.
    const QString full = count("= '5'");
    const QString probation = count("= '4'");
    // A zero count would make the cell check pass without any person being counted.
    ASSERT_NE(full, "0");
    // The rows are zero-based, so rows[5] and rows[6] are sheet rows 6 and 7, and mid(2, 1) takes
    // column 3. That matches drawn data starting at column 3, row 6.
    const QList<QStringList> rows = OfficeReader().SheetRows(out);
    ASSERT_GE(rows.size(), 7);
    EXPECT_EQ(rows[5].mid(2, 1), QStringList({full}));
    EXPECT_EQ(rows[6].mid(2, 1), QStringList({probation}));
    // The name is compared trimmed, so padding stored in D0101 does not matter; it must appear in
    // the first cell of sheet row 2.
    const QString unitName = db().scalar("SELECT D0101 FROM D01 WHERE D0107 = :u", {{":u", top}}).toString();
    EXPECT_EQ(rows[1].value(0), unitName.trimmed());
}

TEST_F(ReportJobTest, APdfReportIsWrittenAndAFailureWritesNothing)
{
    const QString pdfFile = folder.filePath("党员.pdf");
    run(pdfFile);
    QFile pdf(pdfFile);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Every PDF begins with the bytes "%PDF-".
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // A successful run leaves no ".part" file beside the output.
    EXPECT_FALSE(QFileInfo::exists(pdfFile + ".part"));
    pdf.seek(0);
    // The good report's bytes are kept so the failed run below can be shown to leave them
    // untouched.
    const QByteArray earlier = pdf.readAll();
    pdf.close();
    // The listing includes hidden and system entries, so a leftover temporary file of any kind
    // would make it differ.
    const auto entries = [this] {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();

    // The printer fails while the file is being written, after half of it.
    const auto failingHalfWay = [](const sheet::Workbook &book, const QString &fileName) {
        EXPECT_TRUE(sheet::PrintWorkbookPdf(book, fileName));
        QFile written(fileName);
        EXPECT_TRUE(written.resize(written.size() / 2));
        return false;
    };
    try {
        run(pdfFile, failingHalfWay);
        ADD_FAILURE() << "a failed printer reported success";
    } catch (const svc::TAppError &error) {
        // The job has to turn the printer's false into a TAppError naming the output path.
        EXPECT_EQ(error.message(), "PDF文件无法写入：" + pdfFile);
    }
    QFile kept(pdfFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The earlier report must come back byte for byte, so the half-written file never replaced it.
    EXPECT_TRUE(kept.readAll() == earlier) << "the earlier report was spoilt";
    EXPECT_EQ(entries(), before);

    // Statement 1 is made to reference a column that does not exist, so the cell query fails
    // inside the database. The database reports the unquoted name folded to lower case, which is
    // why the check looks for "no_such".
    db().exec("UPDATE RPTSQL SET CELLPART = 'A01.NO_SUCH = 1' WHERE SQLID = 1");
    const QString failed = folder.filePath("失败.xlsx");
    try {
        run(failed);
        ADD_FAILURE() << "a broken statement went through";
    } catch (const db::Error &error) {
        EXPECT_TRUE(error.message().contains("no_such")) << error.message().toStdString();
    }
    // A failed statement leaves no workbook behind.
    EXPECT_FALSE(QFileInfo::exists(failed));
}

} // namespace
