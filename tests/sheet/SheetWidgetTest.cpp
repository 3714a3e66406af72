// The grid window offscreen: editing with its approving event, mouse, keys,
// menus, copy and cut flags, tabs, painting of merges, colours and frozen
// headings, the format and page-setup dialogs, and printing.
#include "FullWorkbook.h"
#include "platform/Processes.h"
#include "sheet/ui/Cell.h"
#include "sheet/ui/SheetPrinter.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace sheet;

namespace {

class SheetWidget : public ::testing::Test {
protected:
    // Each test gets a fresh window on the shared scripted UI, shown at 700x500 and waited for.
    // Mouse positions and grabbed pixels need a visible, laid-out viewport.
    void SetUp() override
    {
        cell = std::make_unique<TCell>(ui);
        cell->resize(700, 500);
        cell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cell.get()));
    }

    Workbook &book() { return cell->workbook(); }
    QWidget *viewport() { return cell->viewport(); }
    // Viewport coordinates of a cell's centre, for the mouse events sent below.
    QPoint centre(int col, int row) { return cell->cellRect(col, row).center(); }
    // The in-place editor is found by its object name. Tests check its visibility to tell whether
    // editing started.
    QLineEdit *editor() { return cell->findChild<QLineEdit *>(QStringLiteral("cellEditor")); }
    QImage shot()
    {
        // Redraw comes before the grab, so the pixels reflect changes made straight on the
        // workbook rather than through the window.
        cell->Redraw();
        return viewport()->grab().toImage();
    }

    // ui is declared before cell, so it is destroyed after the window that was built on it.
    ScriptedUi ui;
    std::unique_ptr<TCell> cell;
};

} // namespace

TEST_F(SheetWidget, EditFinishDecidesWhatIsStored)
{
    struct Case {
        const char *typed;
        bool approve;
        const char *replaceWith; // the handler may change the text
        const char *stored;
    };
    const std::vector<Case> cases = {
        {"党员", true, nullptr, "党员"},
        {"refused", false, nullptr, "old"},
        {"abc", true, "ABC", "ABC"},
    };
    // Each case resets the cell to "old" and connects its own handler. The handler is disconnected
    // at the end so handlers do not pile up across cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        book().SetCellText(2, 3, 0, QStringLiteral("old"));
        QStringList seen;
        // text and approve arrive by reference. Refusing keeps "old". Approving stores the
        // handler's text, so the third case types "abc" and stores "ABC", while seen records what
        // was typed before any change.
        const auto connection = QObject::connect(cell.get(), &TCell::OnEditFinish, [&](QString &text, bool &approve) {
            seen << text;
            approve = c.approve;
            if (c.replaceWith)
                text = QString::fromUtf8(c.replaceWith);
        });
        cell->MoveTo(2, 3);
        // A double-click opens the editor holding the cell's current text.
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, centre(2, 3));
        ASSERT_TRUE(editor()->isVisible());
        EXPECT_EQ(editor()->text(), QStringLiteral("old"));
        editor()->clear();
        editor()->insert(QString::fromUtf8(c.typed)); // as an input method would
        QTest::keyClick(editor(), Qt::Key_Return);
        EXPECT_FALSE(editor()->isVisible());
        EXPECT_EQ(seen, QStringList{QString::fromUtf8(c.typed)});
        EXPECT_EQ(book().CellText(2, 3, 0), QString::fromUtf8(c.stored));
        EXPECT_EQ(cell->CurrentRow(), 4); // Enter moves down
        QObject::disconnect(connection);
    }
}

TEST_F(SheetWidget, LockedCellsAndReadOnlyWorkbooksAreNotEdited)
{
    struct Case {
        bool locked;
        bool readOnly;
        bool edits;
    };
    // The three cases are a plain cell, a locked cell and a read-only workbook, and only the plain
    // cell can be edited.
    for (const Case &c : std::vector<Case>{{false, false, true}, {true, false, false}, {false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "locked " << c.locked << " read-only " << c.readOnly);
        book().SetCellText(1, 1, 0, QStringLiteral("标题"));
        book().SetCellLocked(1, 1, 0, c.locked ? CellLocked : CellEditable);
        cell->SetWorkbookReadonly(c.readOnly);
        cell->MoveTo(1, 1);
        cell->setFocus();
        // Typing a character opens the editor only where editing is allowed. finishEditing(true)
        // then commits whatever the editor holds, and Delete clears the cell only in the editable
        // case.
        QTest::keyClicks(cell.get(), QStringLiteral("x"));
        EXPECT_EQ(editor()->isVisible(), c.edits);
        cell->finishEditing(true);
        EXPECT_EQ(book().CellText(1, 1, 0), c.edits ? QStringLiteral("x") : QStringLiteral("标题"));
        QTest::keyClick(cell.get(), Qt::Key_Delete);
        EXPECT_EQ(book().CellText(1, 1, 0).isEmpty(), c.edits);
    }
}

TEST_F(SheetWidget, MouseAndKeysMoveTheCursorAndTheSelection)
{
    // The merge covers columns 2 to 3 and rows 2 to 3.
    book().MergeCells(2, 2, 3, 3, 0);
    QList<std::pair<int, int>> clicks, doubleClicks;
    QList<int> keys;
    int selectionChanges = 0;
    QObject::connect(cell.get(), &TCell::OnMouseLClick, [&](int c, int r) { clicks.append({c, r}); });
    QObject::connect(cell.get(), &TCell::OnMouseDClick, [&](int c, int r) { doubleClicks.append({c, r}); });
    // Shift presses are left out, so the shifted steps below add one key each, like the plain
    // ones.
    QObject::connect(cell.get(), &TCell::OnKeyDown, [&](int key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_Shift)
            keys.append(key);
    });
    QObject::connect(cell.get(), &TCell::OnSelChanged, [&] { ++selectionChanges; });

    const QPoint inC3 = cell->cellRect(2, 2).bottomRight() - QPoint(5, 5); // inside the merge
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, inC3);
    // The click event reports the cell under the mouse, (3,3). The cursor goes to the merge's
    // top-left cell, (2,2), and the whole merge is selected.
    EXPECT_EQ(clicks, (QList<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(std::pair(cell->CurrentColumn(), cell->CurrentRow()), std::pair(2, 2));
    EXPECT_EQ(cell->SelectedRange(), (CellRange{2, 2, 3, 3}));
    EXPECT_GE(selectionChanges, 1);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int col, row;
        CellRange selected;
    };
    // Right from the merge at columns 2 to 3 lands on column 4. Left then reaches column 3, inside
    // the merge, so the cursor snaps to (2,2). Down leaves the merge's last row, 3, for row 4. The
    // shifted keys grow the selection while the cursor stays at (2,4).
    const std::vector<Step> steps = {
        {Qt::Key_Right, {}, 4, 2, {4, 2, 4, 2}}, // out of the merge from its right edge
        {Qt::Key_Left, {}, 2, 2, {2, 2, 3, 3}}, // back into it: the whole merge
        {Qt::Key_Down, {}, 2, 4, {2, 4, 2, 4}},
        {Qt::Key_Right, Qt::ShiftModifier, 2, 4, {2, 4, 3, 4}},
        {Qt::Key_Down, Qt::ShiftModifier, 2, 4, {2, 4, 3, 5}},
    };
    for (const Step &s : steps) {
        QTest::keyClick(cell.get(), s.key, s.modifiers);
        EXPECT_EQ(std::pair(cell->CurrentColumn(), cell->CurrentRow()), std::pair(s.col, s.row));
        EXPECT_EQ(cell->SelectedRange(), s.selected);
    }
    EXPECT_EQ(keys.size(), int(steps.size()));
    // After the shifted steps the selection spans columns 2 to 3 and rows 4 to 5, so (3,5) is
    // inside it.
    EXPECT_TRUE(cell->IsCellSelected(3, 5));

    // A shift-click stretches the selection from the cursor at (2,4) to the clicked cell (5,6).
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(5, 6));
    EXPECT_EQ(cell->SelectedRange(), (CellRange{2, 4, 5, 6}));
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, centre(6, 7));
    EXPECT_EQ(doubleClicks.back(), std::pair(6, 7));
}

// Moving to a cell scrolls only as far as it must: the first cell shown is
// never scrolled away, even in a grid not yet laid out or too small for it.
TEST(SheetWidgetScrolling, TheCellMovedToStaysInSight)
{
    // Each case builds its own window, so the "not shown yet" case can move before any layout
    // exists.
    ScriptedUi ui;
    struct Case {
        const char *name;
        QSize size; // empty: never shown
        int col, row;
        int firstCol, firstRow; // first scrolled column and row afterwards
    } cases[] = {
        {"not shown yet", {}, 1, 1, 1, 1}, {"smaller than the cell", {40, 30}, 1, 1, 1, 1},
        {"far cell", {700, 500}, 12, 60, 0, 0}, // 0: anything that shows it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCell cell(ui);
        cell.workbook().SetColumnCount(30, 0);
        cell.workbook().SetRowCount(100, 0);
        // Column 1 is made 400 wide, wider than the 40x30 window of the second case.
        cell.workbook().SetColumnWidth(1, 400, 1, 0);
        cell.Redraw();
        if (!c.size.isEmpty()) {
            cell.resize(c.size);
            cell.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
        }
        cell.MoveTo(c.col, c.row);
        // A scroll bar's value is the first visible column or row minus one. The first two cases
        // expect 0 on both bars, so nothing scrolled away from column 1 and row 1.
        if (c.firstCol > 0) {
            EXPECT_EQ(cell.horizontalScrollBar()->value(), c.firstCol - 1);
            EXPECT_EQ(cell.verticalScrollBar()->value(), c.firstRow - 1);
        } else {
            const QRect shown = cell.cellRect(c.col, c.row);
            // For the far cell the scroll position is free, as long as the cell's bottom-right
            // corner lies inside the viewport.
            EXPECT_TRUE(cell.viewport()->rect().contains(shown.bottomRight())) << shown.x() << "," << shown.y();
        }
    }
}

TEST_F(SheetWidget, MenuStartFillsTheMenuAndCommandsComeBack)
{
    QList<std::tuple<int, int, int>> starts;
    QList<std::tuple<int, int, int>> commands;
    // The menu-start event fires before the menu is shown. The handler fills the menu with
    // AddMenuItem and uses the section to tell the cell menu from the tab menu. The flags give a
    // normal, a ticked and a disabled item.
    QObject::connect(cell.get(), &TCell::OnMenuStart, [&](int c, int r, int section) {
        starts.append({c, r, section});
        if (section == TCell::MenuCell) {
            cell->AddMenuItem(11, QStringLiteral("无报告期显示"), TCell::ItemNormal);
            cell->AddMenuItem(12, QStringLiteral("显示报告期起止日期"), TCell::ItemTicked);
            cell->AddMenuItem(13, QStringLiteral("项目分栏"), TCell::ItemDisabled);
        } else {
            cell->AddMenuItem(21, QStringLiteral("重命名(&R)..."), TCell::ItemNormal);
        }
    });
    QObject::connect(cell.get(), &TCell::OnMenuCommand, [&](int c, int r, int id) { commands.append({c, r, id}); });

    // The context event is sent straight to the viewport at the centre of (3,4), and the menu is
    // looked up by object name.
    QContextMenuEvent right(QContextMenuEvent::Mouse, centre(3, 4), viewport()->mapToGlobal(centre(3, 4)));
    QApplication::sendEvent(viewport(), &right);
    auto *menu = cell->findChild<QMenu *>(QStringLiteral("cellMenu"));
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("无报告期显示"));
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_FALSE(actions[2]->isEnabled());
    // Triggering item 12 sends the command back with the cell the menu was opened on, (3,4), and
    // the item's id.
    actions[1]->trigger();
    EXPECT_EQ(starts, (QList<std::tuple<int, int, int>>{{3, 4, TCell::MenuCell}}));
    EXPECT_EQ(commands, (QList<std::tuple<int, int, int>>{{3, 4, 12}}));
    menu->close();

    auto *tabs = cell->findChild<QTabBar *>(QStringLiteral("sheetTabs"));
    ASSERT_NE(tabs, nullptr);
    // Emitting the tab bar's request opens the menu for the tab section, rebuilt with only the
    // tab's one item.
    emit tabs->customContextMenuRequested(tabs->tabRect(0).center());
    EXPECT_EQ(std::get<2>(starts.back()), int(TCell::MenuSheetTab));
    menu = cell->findChild<QMenu *>(QStringLiteral("cellMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions()[0]->trigger();
    EXPECT_EQ(std::get<2>(commands.back()), 21);
    // AddMenuItem outside the menu-start event adds nothing.
    cell->AddMenuItem(99, QStringLiteral("stray"), 0);
    EXPECT_EQ(menu->actions().size(), 1);
}

// Each case checks a key against its flag. When the clipboard does not get "甲", the clipboard
// check fails, and a paste into (3,3) cannot produce "甲" either.
TEST_F(SheetWidget, CopyAndCutFollowTheirFlags)
{
    struct Case {
        bool allowCopy;
        bool allowCut;
        QKeySequence::StandardKey key;
        bool sourceKept;
        bool pasted;
    };
    const std::vector<Case> cases = {
        {true, true, QKeySequence::Copy, true, true},
        {false, true, QKeySequence::Copy, true, false},
        {true, true, QKeySequence::Cut, false, true},
        {true, false, QKeySequence::Cut, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowCopy << c.allowCut << int(c.key));
        // Each case uses a new window, so flags and contents do not carry over from the case
        // before.
        cell = std::make_unique<TCell>(ui);
        cell->show();
        book().SetCellText(1, 1, 0, QStringLiteral("甲"));
        // The clipboard is primed with other text, so a blocked copy or cut leaves it unequal to
        // the cell's text.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        cell->SetAllowCopy(c.allowCopy);
        cell->SetAllowCut(c.allowCut);
        cell->MoveTo(1, 1);
        QTest::keySequence(cell.get(), QKeySequence(c.key));
        EXPECT_EQ(book().CellText(1, 1, 0) == QStringLiteral("甲"), c.sourceKept);
        EXPECT_EQ(QApplication::clipboard()->text() == QStringLiteral("甲"), c.pasted);
        cell->MoveTo(3, 3);
        QTest::keySequence(cell.get(), QKeySequence(QKeySequence::Paste));
        EXPECT_EQ(book().CellText(3, 3, 0) == QStringLiteral("甲"), c.pasted);
    }
}

TEST_F(SheetWidget, TabsFollowTheSheets)
{
    auto *tabs = cell->findChild<QTabBar *>(QStringLiteral("sheetTabs"));
    ASSERT_NE(tabs, nullptr);
    // Inserting on a one-sheet book gives three tabs, and the label set through the window shows
    // on the third tab.
    ASSERT_TRUE(cell->InsertSheet(1, 2));
    cell->SetSheetLabel(2, QStringLiteral("指标解释"));
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("指标解释"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    EXPECT_EQ(cell->CurrentSheet(), 2);
    // Deleting sheet 0 moves the labelled sheet from index 2 to 1. The tab bar's current index
    // must follow CurrentSheet onto it.
    ASSERT_TRUE(cell->DeleteSheet(0, 1));
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), cell->CurrentSheet());
    EXPECT_EQ(tabs->tabText(cell->CurrentSheet()), QStringLiteral("指标解释"));
}

TEST_F(SheetWidget, PaintsColoursMergesAndFrozenHeadingsAtRow50000)
{
    // Row 1 is frozen and 60000 rows exist, so row 50000 can only be reached by scrolling while
    // row 1 stays in place.
    book().SetRowCount(60000, 0);
    book().SetFrozen(2, 0, 0);
    const int pink = book().ColorIndex(MakeRgb(255, 200, 200), true);
    book().SetCellBackColor(1, 1, 0, pink); // a heading row
    book().MergeCells(2, 1, 4, 1, 0);
    book().SetCellLocked(2, 2, 0, CellLocked);
    // Locked cells are painted in this colour, which the check on (2,2) reads back.
    cell->SetRdonlyCellColor(QColor(200, 200, 200));
    book().SetCellBackColor(1, 50000, 0, pink);
    book().SetCellText(1, 50000, 0, QStringLiteral("第五万行"));

    cell->MoveTo(6, 10); // the cursor's shade away from the cells looked at
    QImage image = shot();
    const QPoint heading = centre(1, 1);
    EXPECT_EQ(image.pixelColor(heading), QColor(255, 200, 200));
    EXPECT_EQ(image.pixelColor(centre(2, 2)), QColor(200, 200, 200)); // locked, read-only colour
    // No grid line inside the merge where B1 and C1 meet.
    const QRect b1(cell->cellRect(2, 1));
    // The merge spans columns 2 to 4 at 72 pixels each, 216 in all. Pixel 71 from its left is
    // where B1 meets C1, and it must be white, not a grid line.
    EXPECT_EQ(b1.width(), 3 * 72);
    EXPECT_EQ(image.pixelColor(QPoint(b1.left() + 71, b1.center().y())), QColor(Qt::white));

    cell->MoveTo(1, 50000);
    image = shot();
    // Screenshots are saved only when this environment variable names a folder.
    const QString screens = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (!screens.isEmpty())
        cell->grab().save(screens + QStringLiteral("/sheet-widget-row-50000.png"));
    // The frozen heading still shows at the same place after the jump to row 50000.
    EXPECT_EQ(image.pixelColor(heading), QColor(255, 200, 200)); // the frozen row stays
    const QRect far = cell->cellRect(1, 50000);
    ASSERT_TRUE(viewport()->rect().contains(far));
    // The cell with text: pink with darker text pixels in it.
    int dark = 0;
    // Dark pixels are counted two pixels in from each edge so cell borders are not counted. More
    // than ten means text was drawn over the pink fill.
    for (int x = far.left() + 2; x < far.right() - 2; ++x)
        for (int y = far.top() + 2; y < far.bottom() - 2; ++y)
            dark += image.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 10);
}

TEST_F(SheetWidget, FormatDialogAppliesOnlyWhatChangedToTheSelection)
{
    book().SetCellFontSize(2, 2, 0, 16);
    book().SetCellAlign(3, 2, 0, AlignRight | AlignBottom);
    cell->MoveTo(2, 2);
    cell->SelectRange({2, 2, 3, 3});
    // driveWindows scripts the next dialog. The callback sets controls found by object name and
    // returns the dialog's result code.
    ui.driveWindows([](QObject &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("cellFormatDialog"));
        window.findChild<QCheckBox *>(QStringLiteral("bold"))->setChecked(true);
        window.findChild<QLineEdit *>(QStringLiteral("backColor"))->setText(QStringLiteral("#ffc8c8"));
        auto *vertical = window.findChild<QComboBox *>(QStringLiteral("verticalAlign"));
        vertical->setCurrentIndex(vertical->findData(AlignMiddle));
        return int(QDialog::Accepted);
    });
    cell->CellFormatDialog();
    // Bold, the fill from "#ffc8c8" and middle alignment reach all four selected cells.
    for (int row = 2; row <= 3; ++row)
        for (int col = 2; col <= 3; ++col) {
            EXPECT_EQ(book().CellFontStyle(col, row, 0), StyleBold);
            EXPECT_EQ(book().Color(book().CellBackColor(col, row, 0)), MakeRgb(255, 200, 200));
        }
    // The dialog applies only what was changed. The size 16 on (2,2) survives, other cells keep
    // size 10, and (3,2) keeps right alignment while its vertical part becomes middle.
    EXPECT_EQ(book().CellFontSize(2, 2, 0), 16);
    EXPECT_EQ(book().CellFontSize(3, 3, 0), 10); // size untouched
    EXPECT_EQ(book().CellAlign(3, 2, 0), AlignRight | AlignMiddle); // horizontal kept
    EXPECT_EQ(book().CellFontStyle(4, 2, 0), 0); // outside the selection

    ui.driveWindows([](QObject &window) {
        window.findChild<QCheckBox *>(QStringLiteral("italic"))->setChecked(true);
        return int(QDialog::Rejected);
    });
    // A rejected dialog changes nothing, so the italic ticked in it is not applied.
    cell->CellFormatDialog();
    EXPECT_EQ(book().CellFontStyle(2, 2, 0), StyleBold);
}

TEST_F(SheetWidget, PageSetupSetsPaperOrientationMarginsAndScope)
{
    ui.driveWindows([](QObject &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("pageSetupDialog"));
        auto *orientation = window.findChild<QComboBox *>(QStringLiteral("orientation"));
        orientation->setCurrentIndex(orientation->findData(1));
        window.findChild<QDoubleSpinBox *>(QStringLiteral("marginLeft"))->setValue(12.5);
        auto *scope = window.findChild<QComboBox *>(QStringLiteral("printScope"));
        scope->setCurrentIndex(scope->findData(0));
        auto *paper = window.findChild<QComboBox *>(QStringLiteral("paper"));
        paper->setCurrentIndex(paper->findText(QStringLiteral("A3")));
        return int(QDialog::Accepted);
    });
    cell->PageSetupDialog();
    const PrintSettings &p = book().Print();
    EXPECT_EQ(p.Orientation, 1);
    // 12.5 entered in the dialog is stored as 125, ten times the shown value.
    EXPECT_EQ(p.MarginLeft, 125);
    EXPECT_EQ(p.Scope, 0);
    EXPECT_EQ(book().PaperWidth(), 4200); // A3 turned
}

TEST_F(SheetWidget, PrintedPageShowsTheChineseTextAndRepeatsHeadings)
{
    // A roster: title, heading row (frozen, repeated on every page), 120 rows.
    book().SetSheetLabel(0, QStringLiteral("党员名册"));
    // The layout has a title row, a heading row and 120 data rows, 122 rows in all.
    book().SetColumnCount(4, 0);
    book().SetRowCount(122, 0);
    book().MergeCells(1, 1, 4, 1, 0);
    book().SetCellText(1, 1, 0, QStringLiteral("第一党支部党员名册"));
    book().SetCellFontSize(1, 1, 0, 16);
    book().SetCellFontStyle(1, 1, 0, StyleBold);
    book().SetCellAlign(1, 1, 0, AlignCenter | AlignMiddle);
    book().SetRowHeight(1, 36, 1, 0);
    const QStringList headings = {
        QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("入党日期")};
    for (int col = 1; col <= 4; ++col) {
        book().SetCellText(col, 2, 0, headings[col - 1]);
        book().SetCellAlign(col, 2, 0, AlignCenter | AlignMiddle);
        for (int edge = EdgeLeft; edge <= EdgeBottom; ++edge)
            book().SetCellBorder(col, 2, 0, edge, LineThin);
        // SetColumnWidth gets the column as its third argument here. Column 4, holding dates, is
        // 140 wide and the others are 100, 440 in all.
        book().SetColumnWidth(1, col == 4 ? 140 : 100, col, 0);
    }
    const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
    for (int i = 1; i <= 120; ++i) {
        book().SetCellNumber(1, i + 2, 0, i);
        // Row i gets names[i % 3] plus i, so i = 120 gives 120 % 3 = 0 and "张三120", the last row
        // the PDF check looks for.
        book().SetCellText(2, i + 2, 0, names[i % 3] + QString::number(i));
        book().SetCellText(3, i + 2, 0, i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        // The day runs i % 28 + 1, padded to two digits, so every date is valid, for example i =
        // 27 gives "2001-07-28".
        book().SetCellText(4, i + 2, 0, QStringLiteral("2001-07-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
        for (int col = 1; col <= 4; ++col)
            book().SetCellBorder(col, i + 2, 0, EdgeBottom, LineThin);
    }
    book().SetFrozen(2, 0, 0);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("名册"));
    // The scripted file choice has no extension, and the PDF is read from that path plus ".pdf".
    ui.chooseFile(svc::TChosenFile{pdf, 0});
    ASSERT_TRUE(cell->Print(0)); // no printer here: the pages go to a PDF file
    // pdftotext must be installed. "-" sends the extracted text to standard output.
    const svc::TRunResult text =
        svc::RunAndWait(QStringLiteral("pdftotext"), {pdf + QStringLiteral(".pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.Succeeded()) << text.ErrorText.toStdString() << text.Output.toStdString();
    const QString printed = QString::fromUtf8(text.Output);
    EXPECT_TRUE(printed.contains(QStringLiteral("第一党支部党员名册")));
    EXPECT_TRUE(printed.contains(QStringLiteral("张三120")));
    // The frozen rows (title and headings) head every page.
    EXPECT_GE(printed.count(QStringLiteral("入党日期")), 2);
    // Equal counts of title and heading show that every page repeats both frozen rows.
    EXPECT_EQ(printed.count(QStringLiteral("第一党支部党员名册")), printed.count(QStringLiteral("入党日期")));

    // The first page as a picture (A4 at 96 dpi): not blank, text in the title's place.
    SheetPrinter printer(book());
    // 718x1027 is the A4 page at 96 dpi, 794x1123, less margins of 38 at each side and 48 at top
    // and bottom. The painter is moved by the same 38 and 48 below.
    const auto pages = printer.paginate(0, QSize(718, 1027));
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages[1].TitleRows, 2);
    QImage page(794, 1123, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.translate(38, 48);
        printer.paintPage(painter, pages[0]);
    }
    int dark = 0;
    // The box checked is the title row's 36 pixels of height by the 440 pixels of the four
    // columns, at the page's margin offset.
    for (int y = 48; y < 48 + 36; ++y)
        for (int x = 38; x < 38 + 440; ++x)
            dark += page.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 100) << "the title's glyphs";
    const QString screens = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (!screens.isEmpty())
        page.save(screens + QStringLiteral("/sheet-printed-page.png"));
}

TEST_F(SheetWidget, PrintPreviewOpensThroughTheUiService)
{
    book().SetCellText(1, 1, 0, QStringLiteral("预览"));
    int shown = 0;
    // The preview opens through the scripted UI. Rejecting it returns at once, and shown proves it
    // opened exactly once.
    ui.driveWindows([&](QObject &window) {
        ++shown;
        EXPECT_EQ(window.objectName(), QStringLiteral("printPreview"));
        return int(QDialog::Rejected);
    });
    cell->PrintPreview();
    EXPECT_EQ(shown, 1);
}

TEST_F(SheetWidget, PrintScopeChoosesTheCurrentSheetOrAll)
{
    // One sheet is added, so sheets 0 and 1 each hold one marker text, and sheet 1 is current.
    cell->InsertSheet(1, 1);
    book().SetCellText(1, 1, 0, QStringLiteral("第一页签"));
    book().SetCellText(1, 1, 1, QStringLiteral("第二页签"));
    cell->SetCurrentSheet(1);
    struct Case {
        int scope;
        bool first;
        bool second;
    };
    // Scope 1 prints only the current sheet, sheet 1. Scope 0 prints both.
    for (const Case &c : std::vector<Case>{{1, false, true}, {0, true, true}}) {
        SCOPED_TRACE(c.scope);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        cell->SetPrintScope(c.scope);
        // PrintToPdf writes to the exact path given, extension included.
        ASSERT_TRUE(cell->PrintToPdf(pdf));
        const svc::TRunResult text = svc::RunAndWait(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.Succeeded()) << text.Output.toStdString();
        const QString printed = QString::fromUtf8(text.Output);
        EXPECT_EQ(printed.contains(QStringLiteral("第一页签")), c.first);
        EXPECT_EQ(printed.contains(QStringLiteral("第二页签")), c.second);
    }
}

TEST_F(SheetWidget, ShowsPicturesLinesAndTheFrozenPanesOfALoadedWorkbook)
{
    // The workbook is loaded from its saved bytes, so what is painted went through the file
    // format.
    cell->LoadWorkbook(sheettest::SaveOf(sheettest::FullWorkbook()));
    cell->SetCurrentSheet(0);
    // The cursor is moved away, so its shade does not cover the cells checked below.
    cell->MoveTo(6, 12);
    const QImage image = shot();
    const QString screens = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (!screens.isEmpty())
        cell->grab().save(screens + QStringLiteral("/sheet-widget.png"));
    // E6 holds a red picture, scaled into the cell.
    const QRect picture = cell->cellRect(5, 6);
    EXPECT_EQ(image.pixelColor(picture.center()), QColor(255, 0, 0));
    // C4 has a heavy bottom line: dark pixels along its lower edge.
    const QRect c4 = cell->cellRect(3, 4);
    EXPECT_LT(image.pixelColor(c4.center().x(), c4.bottom()).lightness(), 80);
    // A point just inside C4's top-left corner, clear of its thin lines, shows the pink fill.
    EXPECT_EQ(image.pixelColor(c4.left() + 4, c4.top() + 3), QColor(255, 200, 200));
}
