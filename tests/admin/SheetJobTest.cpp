// tessaly-admin sheet: a workbook file shown as text and exported, through
// the real program.
#include "main/admin/commands/SheetCommand.h"
#include "platform/Processes.h"
#include "sheet/WorkbookFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the built tessaly-admin from TESSALY_BIN_DIR and waits; its output and exit code come back
// in the TRunResult.
svc::TRunResult runAdmin(const QStringList &args)
{
    return svc::RunAndWait(QStringLiteral(TESSALY_BIN_DIR "/tessaly-admin"), args);
}

// Writes a one-sheet workbook to roster.cll in dir; ShowPrintsTheWorkbookAsText expects each of
// these settings back as a line.
QString layoutFile(const QTemporaryDir &dir)
{
    sheet::Workbook book;
    book.SetSheetLabel(0, QStringLiteral("党员名册"));
    // Arguments run column, row, column, row, sheet: columns 1 to 4 of row 1 on sheet 0 is shown
    // as "merge A1:D1".
    book.MergeCells(1, 1, 4, 1, 0);
    book.SetCellText(1, 1, 0, QStringLiteral("名册"));
    book.SetCellFontStyle(1, 1, 0, sheet::StyleBold);
    // Column 2, row 3 is cell B3, which is shown as B3 note="@1.2"; SetCellNumber(3, 3, ...) gives
    // C3 in the same way.
    book.SetCellNote(2, 3, 0, QStringLiteral("@1.2"));
    book.SetCellNumber(3, 3, 0, 12.5);
    const QString file = dir.filePath(QStringLiteral("roster.cll"));
    sheet::SaveFile(book, file);
    return file;
}

} // namespace

// Only ParseSheet runs; no program or file is involved.
TEST(SheetJob, ArgumentsAreCheckedBeforeAnythingRuns)
{
    struct Case {
        QStringList args;
        const char *error; // empty: accepted
    };
    const std::vector<Case> cases = {
        {{"show", "a.cll"}, ""},
        {{"export", "a.cll", "out.xlsx"}, ""},
        {{"export", "a.cll", "out.HTML"}, ""},
        {{"show"}, "sheet needs show FILE or export FILE OUT"},
        {{"print", "a.cll"}, "sheet needs show FILE or export FILE OUT"},
        {{"export", "a.cll"}, "sheet needs show FILE or export FILE OUT"},
        {{"export", "a.cll", "out.xls"}, "sheet export: the output must end in .xlsx, .html or .htm"},
        {{"show", "a.cll", "b", "c"}, "sheet: unexpected argument c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // Accepted cases check the fields: file and output are arguments 1 and 2, so for show,
        // value(2) gives an empty output; the action follows argument 0.
        if (*c.error == 0) {
            const admin::SheetOptions options = admin::ParseSheet(c.args);
            EXPECT_EQ(options.file, c.args.value(1));
            EXPECT_EQ(options.output, c.args.value(2));
            EXPECT_EQ(options.action, c.args[0] == u"show" ? admin::SheetAction::Show : admin::SheetAction::Export);
            continue;
        }
        try {
            admin::ParseSheet(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const admin::UsageError &e) {
            // The whole message has to match.
            EXPECT_EQ(QString::fromStdString(e.what()), QString::fromUtf8(c.error));
        }
    }
}

TEST(SheetJob, ShowPrintsTheWorkbookAsText)
{
    QTemporaryDir dir;
    const svc::TRunResult run = runAdmin({"sheet", "show", layoutFile(dir)});
    ASSERT_TRUE(run.Succeeded()) << run.Output.toStdString();
    // Output is split on \n, and each expected line may appear anywhere in it.
    const QStringList lines = QString::fromLocal8Bit(run.Output).split(QLatin1Char('\n'));
    for (const QString &expected :
        {QStringLiteral("sheet 0 \"党员名册\": 10 columns x 20 rows, frozen 0 rows 0 columns"),
            QStringLiteral("  merge A1:D1"), QStringLiteral("  A1 \"名册\" bold"), QStringLiteral("  B3 note=\"@1.2\""),
            QStringLiteral("  C3 number=12.5")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << run.Output.toStdString();
}

TEST(SheetJob, ExportWritesTheFileAndFailuresExitNonZero)
{
    QTemporaryDir dir;
    const QString file = layoutFile(dir);
    const QString xlsx = dir.filePath(QStringLiteral("out.xlsx"));
    const svc::TRunResult exported = runAdmin({"sheet", "export", file, xlsx});
    ASSERT_TRUE(exported.Succeeded()) << exported.Output.toStdString();
    QFile written(xlsx);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, and every zip starts with the bytes "PK".
    EXPECT_TRUE(written.read(2) == "PK");

    QFile damaged(dir.filePath(QStringLiteral("damaged.cll")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // chopped(5) drops the last five bytes, so the file ends early.
    damaged.write(original.readAll().chopped(5));
    damaged.close();
    const svc::TRunResult refused = runAdmin({"sheet", "show", damaged.fileName()});
    // A damaged file gives exit code 1 and a message that starts with the file's name.
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(
        QString::fromLocal8Bit(refused.Output).contains(damaged.fileName() + QStringLiteral("：表格工作簿数据已损坏")))
        << refused.Output.toStdString();
}
