// The roster windows offscreen: the preview fills while its worker runs,
// stops and closes as asked, pages with the true record counts and exports;
// the template window keeps templates and items and builds the preview.
#include "rosters/RosterFixture.h"

#include "rosters/ui/TFPT_CellShow.h"
#include "rosters/ui/TFPt_main.h"
#include "sheet/Workbook.h"
#include "sheet/ui/Cell.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace rosters;

namespace {

// Converts text so that gtest messages can print it.
std::string utf8(const QString &text) { return text.toStdString(); }

// Runs the window's events until the condition holds; false after the time-out.
bool waitUntil(const std::function<bool()> &condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// Kept under docs/screens when TESSALY_SCREENSHOTS names a folder.
void keepScreenshot(QWidget &window, const char *name)
{
    // With the variable unset or empty, nothing is written.
    const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

class RosterWindowsTest : public RosterTest {
protected:
    // Three sheets of every person's name; the second statement takes a
    // moment, so a stop after the first sheet arrives while it runs.
    TRosterWork slowWork()
    {
        const QString all = QStringLiteral("SELECT A0101 FROM A01 ORDER BY A0101");
        return {QStringLiteral("PartyMember"), QStringLiteral("慢"), {QStringLiteral("姓名")},
            {{"001", "甲", all}, {"002", "乙", QStringLiteral("SELECT A0101 FROM A01, (SELECT pg_sleep(2)) s")},
                {"003", "丙", all}}};
    }
    // The window is given connection settings rather than the fixture's connection.
    db::ConnectionSettings settings() { return TestCluster::instance().settings(databaseName()); }
    static bool waitFinished(TFPT_CellShow &window)
    {
        // When the worker has already stopped, this returns true at once; otherwise it waits up to
        // 60 s for finished.
        QSignalSpy finished(&window, &TFPT_CellShow::finished);
        return !window.Running() || finished.wait(60000);
    }
};

TEST_F(RosterWindowsTest, StoppingAfterTheFirstSheetLeavesOneSheet)
{
    // The spy is attached before show, so it cannot miss the finished signal.
    TFPT_CellShow window(settings(), ui, slowWork());
    QSignalSpy finished(&window, &TFPT_CellShow::finished);
    window.show();
    // During generation the state label shows the waiting text and the toolbar is disabled.
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblState"))->text(),
        QStringLiteral("后台正在创建名册，请耐心等待..."));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("toolBar"))->isEnabled());
    // The first sheet shows while the worker is still busy; the user stops it.
    ASSERT_TRUE(waitUntil([&] { return window.SheetCodes().size() == 1; }));
    EXPECT_TRUE(window.Running());
    EXPECT_TRUE(window.Cell()->isVisible());
    // The Yes answer is queued before AskStop, so the confirmation question it asks is answered
    // without a dialog.
    ui.answer(IUiService::Answer::Yes);
    window.AskStop();
    ASSERT_TRUE(finished.wait(60000));
    // The finished signal carries a TRosterOutcome, whose Stopped flag records that the stop was
    // asked for.
    EXPECT_TRUE(finished.first().first().value<TRosterOutcome>().Stopped);
    // Only sheet 001 is kept, both in the codes and in the cell view, and the toolbar is enabled
    // again once the worker ends.
    EXPECT_EQ(window.SheetCodes(), QStringList({"001"}));
    EXPECT_EQ(window.Cell()->SheetCount(), 1);
    EXPECT_TRUE(ui.texts().contains(QStringLiteral("后台生成名册还未完成，现在要中止生成么？")));
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("toolBar"))->isEnabled());
}

TEST_F(RosterWindowsTest, ClosingDuringGenerationNeedsASecondClose)
{
    TFPT_CellShow window(settings(), ui, slowWork());
    QSignalSpy finished(&window, &TFPT_CellShow::finished);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.SheetCodes().size() == 1; }));
    // A close during generation is refused: the window stays open and shows the stopping text.
    // Only after finished does a second close succeed, with the sheet that was already built still
    // there.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(
        window.findChild<QLabel *>(QStringLiteral("lblState"))->text(), QStringLiteral("名册生成正过程正在中止..."));
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(window.SheetCodes().size(), 1);
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RosterWindowsTest, ThePreviewPagesWithTrueCountsFormatsAndExports)
{
    // Paging needs at least two sheets.
    const TRosterWork work = Work(QStringLiteral("PartyMember"), NameAndSex(), true);
    ASSERT_GE(work.Sheets.size(), 2u);
    TFPT_CellShow window(settings(), ui, work);
    window.show();
    ASSERT_TRUE(waitFinished(window));
    ASSERT_EQ(window.SheetCodes().size(), int(work.Sheets.size()));
    // The expected row count for a sheet: people whose A0160 starts with the sheet's code and
    // whose A0159 is 4 or 5.
    const auto members = [&](const QString &code) {
        return Count(QStringLiteral("SELECT count(*) FROM A01 WHERE A0160 LIKE :U || '%' AND A0159 IN ('4','5')"),
            {{QStringLiteral(":U"), code}});
    };
    // The status gives the organisation code, the page, the true row count and the number of
    // pages; for three sheets with 12 members in the first, it ends "当前第1页共12行(共3页)".
    EXPECT_EQ(window.StatusText(),
        QStringLiteral("党组织代码:%1 当前第1页共%2行(共%3页)")
            .arg(work.Sheets[0].Code)
            .arg(members(work.Sheets[0].Code))
            .arg(work.Sheets.size()));
    // Prior is disabled on the first page; Next moves to index 1, and page0 jumps back to index 0.
    EXPECT_FALSE(window.findChild<QAction *>(QStringLiteral("actPrior"))->isEnabled());
    window.findChild<QAction *>(QStringLiteral("actNext"))->trigger();
    EXPECT_EQ(window.CurrentSheet(), 1);
    EXPECT_TRUE(window.StatusText().startsWith(
        QStringLiteral("党组织代码:%1 当前第2页共%2行").arg(work.Sheets[1].Code).arg(members(work.Sheets[1].Code))));
    window.findChild<QAction *>(QStringLiteral("page0"))->trigger();
    EXPECT_EQ(window.CurrentSheet(), 0);

    // Bold on the selected heading, stripes on the rows.
    window.Cell()->SelectRange({2, 2, 3, 2});
    window.findChild<QAction *>(QStringLiteral("actBold"))->trigger();
    const sheet::Workbook &book = window.Cell()->workbook();
    // Bold is checked by its bit only, so other style bits may be set as well.
    EXPECT_EQ(book.CellFontStyle(3, 2, 0) & sheet::StyleBold, sheet::StyleBold);
    window.findChild<QAction *>(QStringLiteral("actRight"))->trigger();
    // Right alignment replaces only the horizontal part and keeps AlignMiddle.
    EXPECT_EQ(book.CellAlign(2, 2, 0), sheet::AlignRight | sheet::AlignMiddle);
    window.StripeRows();
    // After StripeRows, the two neighbouring cells read here get grey and white backgrounds.
    EXPECT_EQ(book.Color(book.CellBackColor(1, 4, 0)), sheet::MakeRgb(192, 192, 192));
    EXPECT_EQ(book.Color(book.CellBackColor(1, 3, 0)), sheet::MakeRgb(255, 255, 255));
    keepScreenshot(window, "roster-preview.png");

    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("名册.xlsx"));
    // The queued file choice stands in for the save dialog.
    ui.chooseFile(svc::TChosenFile{out, 0});
    window.findChild<QAction *>(QStringLiteral("actExport"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(out));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("导出成功"));
    // A file that cannot be written is reported, never as a success.
    ui.chooseFile(svc::TChosenFile{folder.filePath(QStringLiteral("名册.xlsx/x.xlsx")), 0});
    window.findChild<QAction *>(QStringLiteral("actExport"))->trigger();
    EXPECT_TRUE(ui.texts().last().startsWith(QStringLiteral("导出失败"))) << utf8(ui.texts().last());
    // The close succeeds because the worker has finished.
    EXPECT_TRUE(window.close());
}

TEST_F(RosterWindowsTest, TheTemplateWindowKeepsTemplatesAndItemsAndBuildsThePreview)
{
    const TRosterKind &kind = *FindRosterKind(QStringLiteral("PartyMember"));
    // Built on the shared connection with the kind's base.
    TFPt_main window(db(), ui, kind, Base(kind.Type));
    std::optional<TRosterWork> previewed;
    // The opener only captures the work it is given, so Preview opens no window and the test can
    // inspect the work.
    window.SetPreviewOpener([&](const TRosterWork &work) { previewed = work; });
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("打印党员名册--选择信息项"));
    EXPECT_TRUE(window.findChild<QCheckBox *>(QStringLiteral("chkOneSheet"))->isVisible());
    ASSERT_EQ(window.Templates()->count(), 1);
    EXPECT_EQ(window.Templates()->currentRow(), 0);
    // The seven rows come from the columns of the shipped template, which is selected at row 0.
    EXPECT_EQ(window.Items()->topLevelItemCount(), 7);
    keepScreenshot(window, "roster-template.png");

    // The shipped template: one sheet per branch.
    window.Preview();
    ASSERT_TRUE(previewed);
    // The shipped template's flag gives one sheet per branch that has members.
    EXPECT_EQ(previewed->Sheets.size(), BranchesWithMembers(true).size());
    EXPECT_EQ(previewed->Headings.first(), QStringLiteral("姓名"));

    window.AddTemplate();
    ASSERT_EQ(window.Templates()->count(), 2);
    EXPECT_EQ(window.Templates()->currentItem()->text(), QStringLiteral("新模板1"));
    // A new template starts with no items, so Preview shows kNoRosterColumns instead of calling
    // the opener.
    EXPECT_EQ(window.Items()->topLevelItemCount(), 0);
    window.Preview();
    EXPECT_EQ(ui.texts().last(), kNoRosterColumns);

    // The A01 set from the tree, twice: its items are listed once.
    QTreeWidgetItem *a01 = window.ItemTree()->findItems(QStringLiteral("A01:"), Qt::MatchStartsWith).value(0);
    ASSERT_NE(a01, nullptr);
    // Adding a set's node lists its children; adding the same node again adds no duplicates, and
    // A0000 never becomes a column.
    window.AddItemsOf(a01);
    const int listed = window.Items()->topLevelItemCount();
    EXPECT_EQ(listed, a01->childCount());
    window.AddItemsOf(a01);
    EXPECT_EQ(window.Items()->topLevelItemCount(), listed);
    for (const TRosterColumn &column : window.ListedColumns())
        EXPECT_NE(column.Field, QStringLiteral("A0000"));

    // One checked row at most; moving needs exactly one selected row.
    window.Items()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // Checking row 2 clears the check on row 1, so at most one row is ever checked.
    window.Items()->topLevelItem(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(window.Items()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    window.Items()->clearSelection();
    // With no row selected, MoveItem refuses and reports the message; with row 0 selected, it
    // moves that row down one place.
    window.MoveItem(1);
    EXPECT_EQ(ui.texts().last(), QStringLiteral("只有选择单行数据才可以移动"));
    const QString first = window.Items()->topLevelItem(0)->text(2);
    window.Items()->topLevelItem(0)->setSelected(true);
    window.MoveItem(1);
    EXPECT_EQ(window.Items()->topLevelItem(1)->text(2), first);

    window.findChild<QLineEdit *>(QStringLiteral("edtCaption"))->setText(QStringLiteral("我的'名册"));
    // The saved columns match the listed ones in order, and the quote in the caption is kept as
    // typed.
    window.SaveTemplate();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("保存成功"));
    const TRosterTemplate saved = TRosterTemplateStore(db()).FindByName(kind.Type, QStringLiteral("我的'名册"));
    ASSERT_FALSE(saved.Id.isEmpty());
    EXPECT_EQ(TRosterTemplateStore(db()).Columns(saved.Id), window.ListedColumns());

    // The popup removes the selected rows; the stored columns stay until saved.
    window.Items()->clearSelection();
    window.Items()->topLevelItem(0)->setSelected(true);
    // popDelete only edits the list: the store keeps every column until the next save.
    window.findChild<QAction *>(QStringLiteral("popDelete"))->trigger();
    EXPECT_EQ(window.Items()->topLevelItemCount(), listed - 1);
    EXPECT_EQ(int(TRosterTemplateStore(db()).Columns(saved.Id).size()), listed);

    ui.answer(IUiService::Answer::Yes);
    // With Yes queued, the delete goes ahead, back to the shipped template alone and with no
    // columns left for the deleted id.
    window.DeleteTemplate();
    EXPECT_EQ(window.Templates()->count(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM PT_STANDARDCOL WHERE STDDCLASS = :I"),
                  {{QStringLiteral(":I"), saved.Id}}),
        0);
}

// The window renames and saves through the store, so a name another
// template of the kind has is refused there too: the message is shown, the
// list and caption show the stored name again and the shipped template keeps
// its own.
TEST_F(RosterWindowsTest, TheTemplateWindowRefusesANameAnotherTemplateHas)
{
    const TRosterKind &kind = *FindRosterKind(QStringLiteral("PartyMember"));
    TFPt_main window(db(), ui, kind, Base(kind.Type));
    window.show();
    window.AddTemplate();
    ASSERT_EQ(window.Templates()->currentItem()->text(), QStringLiteral("新模板1"));
    const QString taken = QStringLiteral("名册模板“党员基本名册”已经存在，不能重名");
    // Reads the last message, or an empty string when none has been shown.
    const auto lastMessage = [&] { return ui.texts().value(ui.texts().size() - 1); };

    // Editing the list item's text asks for a rename; the duplicate name is refused and the item
    // goes back to its stored name.
    window.Templates()->currentItem()->setText(QStringLiteral("党员基本名册"));
    EXPECT_EQ(lastMessage(), taken);
    EXPECT_EQ(window.Templates()->currentItem()->text(), QStringLiteral("新模板1"));

    auto *caption = window.findChild<QLineEdit *>(QStringLiteral("edtCaption"));
    caption->setText(QStringLiteral("党员基本名册"));
    // Saving under the taken caption is refused too, so both templates keep their stored names,
    // read here from remarks in sortid order.
    window.SaveTemplate();
    EXPECT_EQ(lastMessage(), taken);
    EXPECT_EQ(rows(QStringLiteral("SELECT remarks FROM pt_standard WHERE type = 'PartyMember' ORDER BY sortid")),
        (QStringList{QStringLiteral("党员基本名册"), QStringLiteral("新模板1")}));
}

} // namespace
