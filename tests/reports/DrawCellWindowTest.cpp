// The table-drawing window offscreen: a table built by the tree's commands
// and drops, saved, opened again; the cell typing, the cell menu, the
// parameters dialog, the export, the formula question and the close.
#include "query/QueryFixture.h"
#include "support/ScriptedUi.h"
#include "support/WindowControls.h"

#include "reports/TemplateStore.h"
#include "reports/ui/FDrawCell.h"
#include "reports/ui/FDrawCellDefine.h"
#include "reports/ui/FRptEdit.h"
#include "sheet/ui/Cell.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace reports;

namespace {

// The id of class 3100's subtable 0100 made in SetUp; the roster test opens 0101 as "31000101" the
// same way.
const QString kRptId = QStringLiteral("31000100");

// An empty index list names the root heading itself (主栏 for rows, 宾栏 for columns); each index
// steps into the children.
TItemPath rowItem(std::vector<int> indices = {}) { return {TItemRoot::Rows, std::move(indices)}; }
TItemPath columnItem(std::vector<int> indices = {}) { return {TItemRoot::Columns, std::move(indices)}; }

class DrawCellWindowTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        // Every test starts from one statistics subtable with no items, plus a category holding
        // the measures 男党员 and 女党员 for the catalogue.
        TTemplateStore store(db());
        TTemplateClass c;
        c.ClassId = QStringLiteral("3100");
        c.Name = QStringLiteral("年报");
        c.MainTitle = QStringLiteral("年报");
        c.MakeTime = QStringLiteral("2007-01-01");
        store.CreateClass(c);
        store.CreateSubTable(QStringLiteral("3100"), QStringLiteral("0100"), QStringLiteral("党员情况"), 0);
        // A category under the shipped root and two measures in it.
        const char *measures[] = {
            "INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, SORTID) VALUES ('K1', "
            "'性别', '73462F43-08EF-43A8-874B-9075A7B4EA0E', '1', 9)",
            "INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, SORTID, CONDITION, "
            "FROMTABLE, REMARKS) VALUES ('M1', '男党员', 'K1', '0', 1, 'A01.A0107 = ''1''', 'A01', '男')",
            "INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, SORTID, CONDITION, "
            "FROMTABLE, REMARKS) VALUES ('M2', '女党员', 'K1', '0', 2, 'A01.A0107 = ''2''', 'A01', '女')",
        };
        for (const char *sql : measures)
            db().exec(QString::fromUtf8(sql));
        // Messages and questions go through ui: tests read what was said from ui.texts() and queue
        // answers with ui.answer, so no dialog waits for a person.
        window = std::make_unique<TFDrawCell>(db(), ui);
        window->Open(kRptId, 0);
        window->show();
    }

    // Entries such as 增加项目 act on the tree's current item, so tests select first.
    void select(const TItemPath &path) { window->itemTree()->setCurrentItem(window->treeItem(path)); }
    void trigger(const char *entry)
    {
        QAction *a = window->entry(QString::fromUtf8(entry));
        // A failed ASSERT here only returns from this helper; the failure is still reported but
        // the test keeps running.
        ASSERT_NE(a, nullptr) << entry;
        a->trigger();
    }
    // Searches the whole catalogue tree by exact name and gives nullptr when nothing matches.
    QTreeWidgetItem *measure(const char *name)
    {
        const auto found =
            window->catalogue()->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The centre of the item's row in the tree's viewport, the point dropOnTree takes.
    QPoint centre(const TItemPath &path) { return window->itemTree()->visualItemRect(window->treeItem(path)).center(); }
    // Both read sheet 0, the drawn table; sheet 1 is the explanation sheet.
    QString cell(int col, int row) { return window->grid()->workbook().CellText(col, row, 0); }
    QString note(int col, int row) { return window->grid()->workbook().CellNote(col, row, 0); }
    // Rows 合计 and 党员 (starting a second block, with 女党员 under it),
    // columns 男党员 and 女党员 from the catalogue, one table condition.
    void buildTable()
    {
        // Adding under the root twice gives two row items, renamed through the tree so the window
        // handles each as a typed name.
        select(rowItem());
        trigger("增加项目");
        select(rowItem());
        trigger("增加项目");
        window->treeItem(rowItem({0}))->setText(0, QStringLiteral("合计"));
        window->treeItem(rowItem({1}))->setText(0, QStringLiteral("党员"));
        // Dropped on the 宾栏 root, each measure becomes a column item; dropped on row item 党员, 女党员
        // becomes its child.
        window->dropMeasure(measure("男党员"), window->treeItem(columnItem()));
        window->dropMeasure(measure("女党员"), window->treeItem(columnItem()));
        window->dropMeasure(measure("女党员"), window->treeItem(rowItem({1})));
        select(rowItem({1}));
        // Makes 党员 start a new line, which puts it in a second block (ISNEWLINE 1 in the saved
        // rows).
        trigger("项目分栏");
        // Adds 男党员 as a table condition, saved with condition type 0 and level -1.
        window->dropCondition(measure("男党员"));
    }

    // Declared before window, so window is destroyed first and can still reach ui while closing.
    ScriptedUi ui;
    std::unique_ptr<TFDrawCell> window;
};

TEST_F(DrawCellWindowTest, ATableBuiltInTheTreeIsDrawnSavedAndOpenedAgain)
{
    EXPECT_EQ(window->windowTitle(), "子表编辑");
    EXPECT_EQ(window->itemTree()->topLevelItem(0)->text(0), "主栏");
    EXPECT_EQ(window->itemTree()->topLevelItem(1)->text(0), "宾栏");
    buildTable();
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'\n').toStdString();
    EXPECT_EQ(window->windowTitle(), "子表编辑*");
    EXPECT_EQ(window->conditionList()->count(), 1);
    // The "表条件" panel shows and hides the list.
    EXPECT_EQ(window->conditionList()->maximumHeight(), 2);
    press(*window, "pnlCondition");
    EXPECT_EQ(window->conditionList()->maximumHeight(), 100);

    // D = 2 (党员 > 女党员), H = 1, C = 2: two blocks five columns wide;
    // letter row 4, data rows from 5.
    const TDrawnSubTable &t = window->table();
    ASSERT_EQ(t.Blocks.size(), 2u);
    EXPECT_EQ(t.Blocks[1], (TBlock{2, 5, 9, 6, 10, 2, 1, 3, 2}));
    EXPECT_EQ(cell(1, 5), "合计");
    EXPECT_EQ(cell(6, 5), "党员");
    EXPECT_EQ(cell(7, 6), "女党员");
    EXPECT_EQ(cell(3, 3), "男党员");
    EXPECT_EQ(cell(5, 3), "女党员");
    EXPECT_EQ(note(9, 6), "@3.1");
    // Shows the measure panel before the picture is kept.
    trigger("调用固定指标");
    keepWindowPicture(*window, QStringLiteral("table-drawing.png"));

    // A successful save clears the "*" of the title.
    trigger("保存模板");
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'\n').toStdString();
    EXPECT_EQ(window->windowTitle(), "子表编辑");
    // Condition type 0 is the table condition, 1 the rows and 2 the columns; LEVELNUM is the
    // depth, -1 for the condition; only 党员 has ISNEWLINE 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT NEWNAME, CONDITIONTYPE, LEVELNUM, ISNEWLINE FROM RPTTEMPLATE_DEFINES "
                                  "WHERE RPTID = '31000100' ORDER BY CONDITIONTYPE, SEQNUM")),
        QStringList({"男党员|0|-1|0", "合计|1|1|0", "党员|1|1|1", "女党员|1|2|0", "男党员|2|1|0", "女党员|2|1|0"}));
    // Block 1 holds only 合计; block 2 holds 党员 and its child.
    EXPECT_EQ(rows(QStringLiteral("SELECT BLOCKID, STARTROW, STARTCOLUMN, ENDROW, ENDCOLUMN, RPTTOP, RPTBOTTOM "
                                  "FROM RPTBLOCK WHERE RPTID = '31000100' ORDER BY BLOCKID")),
        QStringList({"1|5|4|5|5|1|1", "2|5|9|6|10|2|3"}));

    // A second window on the same database shows the saved table comes back whole: tree, condition
    // list, blocks, grid text and notes.
    TFDrawCell again(db(), ui);
    again.Open(kRptId, 0);
    EXPECT_EQ(again.windowTitle(), "子表编辑");
    EXPECT_FALSE(again.isModified());
    EXPECT_EQ(again.treeItem(rowItem({1, 0}))->text(0), "女党员");
    EXPECT_EQ(again.treeItem(columnItem({1}))->text(0), "女党员");
    EXPECT_EQ(again.conditionList()->item(0)->text(), "男党员");
    EXPECT_EQ(again.table().Blocks, t.Blocks);
    EXPECT_EQ(again.grid()->workbook().CellText(6, 5, 0), "党员");
    EXPECT_EQ(again.grid()->workbook().CellNote(9, 6, 0), "@3.1");
    // A statistics table gains its explanation sheet.
    EXPECT_EQ(again.grid()->workbook().SheetLabel(1), "指标解释");
}

TEST_F(DrawCellWindowTest, DropsFromTheCatalogueAndWithinTheTreeFollowTheTreeRules)
{
    QTreeWidget &tree = *window->itemTree();
    window->catalogue()->setCurrentItem(measure("女党员"));
    // The first argument names the view the drag comes from: tvZhibiao is the catalogue, tvCond
    // the item tree.
    window->dropOnTree("tvZhibiao", centre(columnItem()));
    window->catalogue()->setCurrentItem(measure("男党员"));
    window->dropOnTree("tvZhibiao", centre(rowItem()));
    // This second drop of 男党员 onto the rows is refused as a duplicate name, so one row item
    // remains.
    window->dropOnTree("tvZhibiao", centre(rowItem()));
    EXPECT_EQ(ui.texts(), QStringList({"项目名称: [ 男党员 ] 在目标项目下已存在！不能重名!"}));
    ASSERT_EQ(window->table().ColumnItems.size(), 1u);
    EXPECT_EQ(window->table().ColumnItems[0].NEWNAME, "女党员");
    // An item dropped from the catalogue is marked ISCALCULATE.
    EXPECT_EQ(window->table().ColumnItems[0].ISCALCULATE, kYes);
    ASSERT_EQ(window->table().RowItems.size(), 1u);
    EXPECT_EQ(cell(1, 5), "男党员");

    // The row item dragged onto the column item becomes its first child.
    tree.setCurrentItem(window->treeItem(rowItem({0})));
    // Moving it to the column side also switches its condition type from 1 to 2.
    window->dropOnTree("tvCond", centre(columnItem({0})));
    EXPECT_TRUE(window->table().RowItems.empty());
    ASSERT_EQ(window->table().ColumnItems.at(0).Children.size(), 1u);
    EXPECT_EQ(window->table().ColumnItems[0].Children[0].CONDITIONTYPE, "2");

    // Drags name the view they come from.
    for (QTreeWidget *view : {window->catalogue(), &tree}) {
        // The custom entry of a drag carries the view's object name, which is how a drop knows its
        // source.
        std::unique_ptr<QMimeData> data(view->model()->mimeData({view->model()->index(0, 0)}));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->data("application/x-tessaly-drag-source"), view->objectName().toUtf8());
    }
}

TEST_F(DrawCellWindowTest, SiblingNamesAreRefusedInTheTreeAndInTheGrid)
{
    buildTable();
    trigger("保存模板");
    ui.clearMessages();

    // The rename is undone in the tree and the grid, and the title gets no "*" since nothing
    // changed.
    window->treeItem(rowItem({1}))->setText(0, QStringLiteral("合计"));
    EXPECT_EQ(ui.texts(), QStringList({"项目名称: [ 合计 ] 已经在同级中存在！不能重名!"}));
    EXPECT_EQ(window->treeItem(rowItem({1}))->text(0), "党员");
    EXPECT_EQ(cell(6, 5), "党员");
    EXPECT_EQ(window->windowTitle(), "子表编辑");

    // Typing over the 女党员 column heading of the first block.
    ui.clearMessages();
    sheet::TCell &grid = *window->grid();
    // Column 5, row 3 is the 女党员 heading of the first block; moving there also selects its tree
    // item.
    grid.MoveTo(5, 3);
    EXPECT_EQ(window->itemTree()->currentItem(), window->treeItem(columnItem({1}))); // the cell selects its item
    ASSERT_TRUE(grid.startEditing(QStringLiteral("男党员"), false));
    // finishEditing(true) commits the typed text, which meets the same sibling check as a tree
    // rename.
    grid.finishEditing(true);
    EXPECT_EQ(ui.texts(), QStringList({"项目名称: [ 男党员 ] 已经在同级中存在！不能重名!"}));
    EXPECT_EQ(cell(5, 3), "女党员");
    EXPECT_EQ(window->table().ColumnItems[1].NEWNAME, "女党员");

    ui.clearMessages();
    grid.MoveTo(5, 3);
    ASSERT_TRUE(grid.startEditing(QStringLiteral("女性"), false));
    grid.finishEditing(true);
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_EQ(window->table().ColumnItems[1].NEWNAME, "女性");
    // Both blocks show the same column headings, so the rename reaches column 10 as well.
    EXPECT_EQ(cell(10, 3), "女性"); // the same heading in the second block
    EXPECT_EQ(window->treeItem(columnItem({1}))->text(0), "女性");
    EXPECT_EQ(window->windowTitle(), "子表编辑*");

    // The title and the label are typed over too.
    grid.MoveTo(1, 1);
    ASSERT_TRUE(grid.startEditing(QStringLiteral("二〇二六年党员情况"), false));
    grid.finishEditing(true);
    EXPECT_EQ(window->table().Params.Title, "二〇二六年党员情况");
}

TEST_F(DrawCellWindowTest, AFailedSaveShowsTheErrorAndKeepsTheMark)
{
    // Added and deleted again: modified, but nothing to save.
    select(rowItem());
    trigger("增加项目");
    select(rowItem({0}));
    trigger("删除项目");
    // The title keeps its "*" though no item is left; the save then refuses with a message and
    // keeps it.
    EXPECT_EQ(window->windowTitle(), "子表编辑*");
    trigger("保存模板");
    EXPECT_EQ(ui.texts(), QStringList({"主栏和宾栏都还没有项目，模板没有保存！请先增加项目。"}));
    EXPECT_EQ(window->windowTitle(), "子表编辑*");

    // The database refuses the blocks after the items were written.
    buildTable();
    // This trigger makes every insert into RPTBLOCK fail, after the save has written its items.
    db().exec(QStringLiteral("CREATE FUNCTION refuse_block() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN RAISE EXCEPTION 'block refused'; END $$"));
    db().exec(QStringLiteral("CREATE TRIGGER refuse_block BEFORE INSERT ON RPTBLOCK FOR EACH ROW EXECUTE FUNCTION "
                             "refuse_block()"));
    ui.clearMessages();
    trigger("保存模板");
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts()[0].contains("block refused")) << ui.texts()[0].toStdString();
    EXPECT_EQ(window->windowTitle(), "子表编辑*");
    // No item rows remain, so the items written before the failing blocks did not stay.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT COUNT(*) FROM RPTTEMPLATE_DEFINES WHERE RPTID = '31000100'")), QStringList({"0"}));

    // Closing asks to save; a failing save keeps the window open.
    ui.clearMessages();
    // Closing asks whether to save; Yes runs the failing save, its error is the second text and
    // the window stays open.
    ui.answer(IUiService::Answer::Yes);
    window->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui.texts().size(), 2);
    EXPECT_EQ(ui.texts().value(0), "是否要对模板进行保存？");

    // With the trigger gone the same close saves, hides the window and stores both blocks.
    db().exec(QStringLiteral("DROP TRIGGER refuse_block ON RPTBLOCK"));
    ui.answer(IUiService::Answer::Yes);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "子表编辑");
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM RPTBLOCK WHERE RPTID = '31000100'")), QStringList({"2"}));
}

TEST_F(DrawCellWindowTest, ClosingWithoutSavingLeavesTheStoredTable)
{
    buildTable();
    // No closes without saving, so nothing reaches the database.
    ui.answer(IUiService::Answer::No);
    trigger("退出");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ui.texts(), QStringList({"是否要对模板进行保存？"}));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT COUNT(*) FROM RPTTEMPLATE_DEFINES WHERE RPTID = '31000100'")), QStringList({"0"}));
}

TEST_F(DrawCellWindowTest, ThePeriodCellsMenuChoosesWhatTheReportShows)
{
    buildTable();
    // The column of the period cell in row 2; it must exist for the menu commands below.
    const int col = window->table().PeriodColumn;
    ASSERT_GT(col, 0);
    ASSERT_EQ(note(col, 2), "&D");
    // The choice sets the cell's text and Period; saving stores variable 2, RptDurationEnd, at
    // that cell beside variable 1.
    window->cellMenuCommand(col, 2, TFDrawCell::PeriodEnd);
    EXPECT_EQ(cell(col, 2), "报告期--截止日期");
    EXPECT_EQ(window->table().Period, TPeriodChoice::End);
    trigger("保存模板");
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, TROW, TCOLUMN, TNAME FROM RPTVARIABLE WHERE RPTID = '31000100' "
                                  "ORDER BY ID")),
        QStringList({"1|2|1|UnitName", QStringLiteral("2|2|%1|RptDurationEnd").arg(col)}));

    // No period empties the cell and marks the table modified; the next save leaves only variable
    // 1.
    window->cellMenuCommand(col, 2, TFDrawCell::NoPeriod);
    EXPECT_EQ(cell(col, 2), "");
    EXPECT_EQ(window->windowTitle(), "子表编辑*");
    trigger("保存模板");
    EXPECT_EQ(
        rows(QStringLiteral("SELECT ID FROM RPTVARIABLE WHERE RPTID = '31000100' ORDER BY ID")), QStringList({"1"}));
}

TEST_F(DrawCellWindowTest, TheCellMenuOffersWhatAppliesToTheCell)
{
    buildTable();
    sheet::TCell &grid = *window->grid();
    // The texts of the cell's menu, "+" ticked and "-" disabled.
    auto menuAt = [&](int col, int row) {
        // A right-click sent straight to the grid's viewport at the cell's centre, which opens the
        // menu named "cellMenu".
        const QPoint at = grid.cellRect(col, row).center();
        QContextMenuEvent right(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &right);
        QStringList entries;
        auto *menu = grid.findChild<QMenu *>(QStringLiteral("cellMenu"));
        // No menu at all gives an empty list, which is what a data cell expects.
        if (!menu)
            return entries;
        for (QAction *a : menu->actions())
            entries << (a->isChecked() ? "+" : !a->isEnabled() ? "-" : "") + a->text();
        menu->close();
        return entries;
    };
    const int period = window->table().PeriodColumn;
    const struct {
        const char *what;
        int col, row;
        QStringList entries;
    } cases[] = {
        {"a first-level row item with a child starting a block", 6, 5, {"显示为通栏", "+项目分栏"}},
        {"a nested row item", 7, 6, {"-显示为通栏", "-项目分栏"}},
        {"a column item", 3, 3, {"-显示为通栏"}},
        {"the period cell", period, 2, {"无报告期显示", "显示报告期截至日期", "+显示报告期起止日期"}},
        {"a data cell", 4, 5, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menuAt(c.col, c.row), c.entries);
    }

    // The sheet tab's rename asks for a label and refuses an empty one.
    QStringList answers = {"", "汇总"};
    // Each prompt takes the next answer: the empty label is refused with a message, and the second
    // command sets 汇总.
    ui.driveWindows([&](QObject &w) {
        EXPECT_EQ(w.objectName(), "SheetLabelPrompt");
        child<QLineEdit>(w, "edtLabel").setText(answers.takeFirst());
        return int(QDialog::Accepted);
    });
    window->cellMenuCommand(1, 1, TFDrawCell::RenameSheet);
    window->cellMenuCommand(1, 1, TFDrawCell::RenameSheet);
    EXPECT_EQ(ui.texts(), QStringList({"页签不可以为空，请输入"}));
    EXPECT_EQ(grid.workbook().SheetLabel(0), "汇总");

    // "显示为通栏" from a heading toggles the item and redraws.
    window->cellMenuCommand(6, 5, TFDrawCell::CellGroup);
    EXPECT_EQ(window->table().RowItems[1].NOVISIBLE, kYes);
    EXPECT_EQ(cell(6, 5), "党员");
    EXPECT_EQ(grid.workbook().MergedRange(6, 5, 0), (sheet::CellRange{6, 5, 6, 5}));
    EXPECT_EQ(cell(7, 5), "女党员"); // the group's child takes its row
    EXPECT_EQ(window->table().Blocks[1].RPTBOTTOM, 2);

    // The explanation sheet merges and splits the selection.
    grid.SetCurrentSheet(1);
    // On the explanation sheet the menu offers formatting, merge and split instead.
    EXPECT_EQ(menuAt(2, 2), QStringList({"单元格格式(&D)...", "组合单元格(&Z)", "拆分单元格(&C)"}));
    grid.SelectRange({1, 1, 3, 2});
    // Merges the selected range 1,1 to 3,2; splitting from a cell inside it, here 2,2, undoes the
    // merge.
    window->cellMenuCommand(1, 1, TFDrawCell::MergeSelection);
    EXPECT_EQ(grid.workbook().MergedRange(2, 2, 1), (sheet::CellRange{1, 1, 3, 2}));
    grid.SelectRange({2, 2, 2, 2});
    window->cellMenuCommand(2, 2, TFDrawCell::UnmergeSelection);
    EXPECT_EQ(grid.workbook().MergedRange(2, 2, 1), (sheet::CellRange{2, 2, 2, 2}));
}

TEST_F(DrawCellWindowTest, TheParametersDialogRedrawsWithItsValues)
{
    buildTable();
    // The script plays the user: it checks the defaults, changes values and presses OK.
    ui.driveWindows([](QObject &w) {
        EXPECT_EQ(w.objectName(), "FDrawCellDefine");
        auto &title = child<QComboBox>(w, "cbTitleSize");
        EXPECT_EQ(title.currentText(), "16");
        title.setCurrentText("20");
        // AutoFit disables the two wide-width fields and leaves the narrow one enabled.
        child<QCheckBox>(w, "chkAutoFit").setChecked(true);
        EXPECT_FALSE(child<QLineEdit>(w, "edtZhuBig").isEnabled());
        EXPECT_FALSE(child<QLineEdit>(w, "edtBinBig").isEnabled());
        EXPECT_TRUE(child<QLineEdit>(w, "edtZhuSmall").isEnabled());
        // edtSortWidth sets RowNumberWidth, which the redraw turns into a sheet column width.
        child<QLineEdit>(w, "edtSortWidth").setText("100");
        press(w, "btnOk");
        return int(QDialog::Accepted);
    });
    trigger("设置表格生成参数");
    const TLayoutParams &p = window->table().Params;
    EXPECT_EQ(p.TitleSize, 20);
    EXPECT_TRUE(p.AutoFit);
    EXPECT_EQ(p.RowNumberWidth, 100);
    EXPECT_EQ(window->grid()->workbook().CellFontSize(1, 1, 0), 20);
    EXPECT_EQ(window->grid()->workbook().ColumnWidth(1, 3, 0), sheet::PixelsFromUnit(0, 100));
    EXPECT_EQ(window->windowTitle(), "子表编辑*");
}

TEST_F(DrawCellWindowTest, ExportWritesTheWorkbookOrSaysItFailed)
{
    buildTable();
    QTemporaryDir folder;
    // Queued file choices are taken one per export, in order.
    ui.chooseFile(svc::TChosenFile{folder.filePath("党员情况"), 0});
    ui.chooseFile(svc::TChosenFile{folder.filePath("missing/党员情况.xlsx"), 0});
    // The first path has no extension and is written as 党员情况.xlsx; the second points into a folder
    // that does not exist.
    trigger("导出Excel");
    trigger("导出Excel");
    // A failure says why: the folder is missing.
    ASSERT_EQ(ui.texts().size(), 2);
    EXPECT_EQ(ui.texts()[0], "导出EXCEL文件成功！");
    EXPECT_EQ(ui.texts()[1],
        "导出EXCEL文件失败！无法写入文件" + folder.filePath("missing/党员情况.xlsx") + "：文件夹" + folder.filePath("missing")
            + "不存在");
    EXPECT_TRUE(QFile::exists(folder.filePath("党员情况.xlsx")));
    EXPECT_FALSE(QFile::exists(folder.filePath("missing/党员情况.xlsx")));
}

TEST_F(DrawCellWindowTest, StoredFormulasAreConfirmedBeforeTheTreesAreEdited)
{
    // With no check rules the measure panel opens without a question.
    trigger("调用固定指标");
    EXPECT_TRUE(ui.texts().isEmpty());
    EXPECT_TRUE(window->findChild<QWidget *>("pnlZhibiao")->isVisible());
    window->close();
    // Reopening hides the panel again.
    window->Open(kRptId, 0);
    window->show();
    EXPECT_FALSE(window->findChild<QWidget *>("pnlZhibiao")->isVisible());

    // Once the report has a check rule, the panel opens only after a Yes to the question.
    db().exec(QStringLiteral("INSERT INTO RPTCHECKRULE (RPTID, CHECKID) VALUES ('31000100', 1)"));
    ui.answer(IUiService::Answer::No);
    trigger("调用固定指标");
    EXPECT_EQ(ui.texts(),
        QStringList({"此表已经定义了一些计算公式及校核公式,如果重新编辑表结构,可能会造成已设置公式不再正确("
                     "需要重新设置), 是否要编辑？"}));
    EXPECT_FALSE(window->findChild<QWidget *>("pnlZhibiao")->isVisible());
    ui.answer(IUiService::Answer::Yes);
    trigger("调用固定指标");
    EXPECT_TRUE(window->findChild<QWidget *>("pnlZhibiao")->isVisible());
}

TEST_F(DrawCellWindowTest, ARosterHasOnlyColumnItemsAndNoMeasureTools)
{
    // Subtable 0101 of the same class, named 名册, opens as a roster.
    TTemplateStore(db()).CreateSubTable(QStringLiteral("3100"), QStringLiteral("0101"), QStringLiteral("名册"), 0);
    window->Open(QStringLiteral("31000101"), 0);
    EXPECT_FALSE(window->entry("显示树形框")->isVisible() && window->entry("显示树形框")->parentWidget()->isVisible());
    select(rowItem());
    // Rows take no items in a roster.
    EXPECT_FALSE(window->entry("增加项目")->isEnabled());
    select(columnItem());
    trigger("增加项目");
    trigger("增加项目"); // after the new item, as its sibling
    EXPECT_EQ(window->table().ColumnItems.size(), 2u);
    // New items are named 新项目 with a counter from 0, laid out from column 1.
    EXPECT_EQ(cell(1, 3), "新项目0");
    EXPECT_EQ(cell(2, 3), "新项目1");
    EXPECT_EQ(note(1, 4), "@1.1");
}

TEST_F(DrawCellWindowTest, TheTemplateEditorOpensTheDrawingWindowAndComesBack)
{
    TFRptEdit editor(db(), ui);
    editor.show();
    editor.selectClass(QStringLiteral("3100"));
    editor.selectSubTable(kRptId);
    // The drawing window is run through ui, which checks the editor is hidden while it runs and
    // returns at once.
    ui.driveWindows([&](QObject &w) {
        EXPECT_EQ(w.objectName(), "FDrawCell");
        EXPECT_FALSE(editor.isVisible());
        auto &drawing = static_cast<TFDrawCell &>(w);
        EXPECT_EQ(drawing.table().RptId, kRptId);
        return 0;
    });
    press(editor, "btnEditSon");
    EXPECT_EQ(ui.windows(), QStringList({"FDrawCell"}));
    // The editor shows again once the drawing window returns.
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(u'\n').toStdString();
}

// In its own modal run (as the designer opens it), the editor is still open
// when the drawing window closes.
TEST_F(DrawCellWindowTest, TheTemplateEditorsModalRunOutlastsTheDrawingWindow)
{
    TFRptEdit editor(db(), ui);
    editor.selectClass(QStringLiteral("3100"));
    editor.selectSubTable(kRptId);
    ui.driveWindows([](QObject &) { return 0; });
    bool openAfterDrawing = false;
    // Runs inside editor.exec()'s event loop: pressing btnEditSon opens and ends the drawing
    // window, then a later turn of the loop checks the editor is still shown and accepts it.
    QTimer::singleShot(0, &editor, [&] {
        press(editor, "btnEditSon");
        QTimer::singleShot(0, &editor, [&] {
            openAfterDrawing = editor.isVisible();
            editor.accept();
        });
    });
    // Accepted only comes from editor.accept(), so the run outlived the drawing window.
    EXPECT_EQ(editor.exec(), QDialog::Accepted) << "the editor's run ended with the drawing window";
    EXPECT_TRUE(openAfterDrawing);
    EXPECT_EQ(ui.windows(), QStringList({"FDrawCell"}));
}

} // namespace

namespace {

TEST(DrawCellDefineTest, SizesOutsideTheListShowFourteenAndEmptiedWidthsKeepTheirValue)
{
    const struct {
        int stored;
        const char *shown;
    } sizes[] = {{16, "16"}, {72, "72"}, {15, "14"}, {0, "14"}};
    for (const auto &c : sizes) {
        TFDrawCellDefine dialog;
        TLayoutParams p;
        p.TitleSize = c.stored;
        dialog.setParams(p);
        EXPECT_EQ(child<QComboBox>(dialog, "cbTitleSize").currentText(), c.shown) << c.stored;
    }
    TFDrawCellDefine dialog;
    TLayoutParams p;
    p.HeadingNodeWidth = 70;
    p.Landscape = false;
    dialog.setParams(p);
    // An emptied field keeps the value of the params passed in; the expectations tie edtZhuSmall
    // to HeadingNodeWidth and edtBinBig to DataColumnWidth.
    child<QLineEdit>(dialog, "edtZhuSmall").clear();
    child<QLineEdit>(dialog, "edtBinBig").setText("1234"); // three digits at most
    // params(p) starts from p, so fields the dialog does not edit, such as Title, come through
    // unchanged.
    const TLayoutParams read = dialog.params(p);
    EXPECT_EQ(read.HeadingNodeWidth, 70);
    EXPECT_EQ(read.DataColumnWidth, 123);
    EXPECT_FALSE(read.Landscape);
    EXPECT_EQ(read.Title, p.Title);
}

} // namespace
