// The layout engine of the drawing window: where headings, letters, row
// numbers, blocks and notes land in the grid, the way the report program
// reads them back.
#include "reports/TableLayout.h"

#include "sheet/SheetTypes.h"
#include "sheet/TextMeasure.h"

#include <gtest/gtest.h>

using namespace reports;
using sheet::CellRange;

namespace {

// Builds a test item whose CONID is its name in braces, the text the layout writes as that item's
// heading note (for example "C1" gives "{C1}"). The group flag sets NOVISIBLE and the block flag
// sets ISNEWLINE, each to kYes or else kNo.
TDrawItem item(const QString &name, std::vector<TDrawItem> children = {}, bool group = false, bool block = false)
{
    TDrawItem i;
    i.NEWNAME = name;
    i.CONID = u'{' + name + u'}';
    i.NOVISIBLE = group ? kYes : kNo;
    i.ISNEWLINE = block ? kYes : kNo;
    i.Children = std::move(children);
    return i;
}

// Rows R1, R2, R3 (starting a second block), R4; columns C1 (a group over
// C1a and C1b) and C2.
TDrawnSubTable twoBlockTable()
{
    TDrawnSubTable t;
    t.RptId = QStringLiteral("31000100");
    t.Params.Title = QStringLiteral("党员统计表");
    t.Params.Label = QStringLiteral("第1表");
    // R3 is flagged as a block start, so R3 and R4 are drawn as a second block to the right of R1
    // and R2 and share its heading rows.
    t.RowItems = {item("R1"), item("R2"), item("R3", {}, false, true), item("R4")};
    // C1 has two children, so the column headings take two rows and C1 spans C1a and C1b.
    t.ColumnItems = {item("C1", {item("C1a"), item("C1b")}, true), item("C2")};
    return t;
}

// Arguments follow TBlock's field order: block number; the sheet rows and columns of its data
// cells (first row, first column, last row, last column); then its logical extents (first and last
// row number, first and last data column).
TBlock block(int id, int startRow, int startCol, int endRow, int endCol, int top, int left, int bottom, int right)
{
    return TBlock{id, startRow, startCol, endRow, endCol, top, left, bottom, right};
}

// Runs DrawSubTable with an estimated text measure and reads cells back from sheet 0 of the drawn
// workbook. Every accessor takes the column before the row.
class TableLayoutTest : public ::testing::Test {
protected:
    void draw(TDrawnSubTable &t) { DrawSubTable(t, measure); }
    static QString text(const TDrawnSubTable &t, int col, int row) { return t.Book.CellText(col, row, 0); }
    static QString note(const TDrawnSubTable &t, int col, int row) { return t.Book.CellNote(col, row, 0); }
    static CellRange merged(const TDrawnSubTable &t, int col, int row) { return t.Book.MergedRange(col, row, 0); }

    // Passed to every DrawSubTable call in these tests in place of a measure tied to a real font.
    sheet::EstimatedTextMeasure measure;
};

TEST_F(TableLayoutTest, TwoBlocksSideBySideContinueTheirLogicalRowsAndRowNumbers)
{
    TDrawnSubTable t = twoBlockTable();
    draw(t);
    // D = 2 (the column tree is two deep), H = 2, C = 3: each block is
    // D + C + 1 = 6 columns wide; data rows start under the letter row 5.
    EXPECT_EQ(t.Blocks, std::vector<TBlock>({block(1, 6, 4, 7, 6, 1, 1, 2, 3), block(2, 6, 10, 7, 12, 3, 1, 4, 3)}));
    // Twelve columns are two blocks of six. Seven rows are the title, the unit/period/label row,
    // two heading rows, the letter row and two data rows.
    EXPECT_EQ(t.Book.ColumnCount(0), 12);
    EXPECT_EQ(t.Book.RowCount(0), 7);

    struct Expected {
        int col, row;
        const char *text, *note;
        CellRange merge;
    };
    // Data notes are "@row.column" in logical numbers. For example (6,7) is the third data column
    // of block 1 (6 - 4 + 1) in its second data row, hence "@2.3". (10,6) is the first data cell
    // of block 2, whose first logical row is 3, hence "@3.1".
    const Expected cells[] = {
        {1, 3, "项目", "", {1, 3, 2, 4}},
        {1, 5, "甲", "&c", {1, 5, 2, 5}},
        {3, 3, "C1", "{C1}", {3, 3, 5, 3}}, // the first group also covers the row-number column
        {3, 4, "C1a", "{C1a}", {3, 4, 4, 4}},
        {5, 4, "C1b", "{C1b}", {5, 4, 5, 4}},
        {6, 3, "C2", "{C2}", {6, 3, 6, 4}},
        {3, 5, "A", "", {3, 5, 4, 5}},
        {5, 5, "B", "", {5, 5, 5, 5}},
        {6, 5, "C", "", {6, 5, 6, 5}},
        {1, 6, "R1", "{R1}", {1, 6, 2, 6}},
        {1, 7, "R2", "{R2}", {1, 7, 2, 7}},
        {3, 6, "1", "", {3, 6, 3, 6}},
        {3, 7, "2", "", {3, 7, 3, 7}},
        {4, 6, "", "@1.1", {4, 6, 4, 6}},
        {6, 7, "", "@2.3", {6, 7, 6, 7}},
        // the second block repeats the headings six columns further right
        {7, 3, "项目", "", {7, 3, 8, 4}},
        {9, 3, "C1", "{C1}", {9, 3, 11, 3}},
        {9, 5, "A", "", {9, 5, 10, 5}},
        {12, 3, "C2", "{C2}", {12, 3, 12, 4}},
        {7, 6, "R3", "{R3}", {7, 6, 8, 6}},
        {7, 7, "R4", "{R4}", {7, 7, 8, 7}},
        {9, 6, "3", "", {9, 6, 9, 6}},
        {9, 7, "4", "", {9, 7, 9, 7}},
        {10, 6, "", "@3.1", {10, 6, 10, 6}},
        {12, 7, "", "@4.3", {12, 7, 12, 7}},
        // title rows over the used width
        {1, 1, "党员统计表", "&T", {1, 1, 12, 1}},
        {1, 2, "填报单位：", "", {1, 2, 6, 2}},
        {7, 2, "报告期--起止日期", "&D", {7, 2, 11, 2}},
        {12, 2, "第1表", "&S", {12, 2, 12, 2}},
    };
    // SCOPED_TRACE attaches the cell to any failing expectation, so a mismatch names the table
    // entry it came from.
    for (const Expected &e : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << e.col << "," << e.row);
        EXPECT_EQ(text(t, e.col, e.row), QString::fromUtf8(e.text));
        EXPECT_EQ(note(t, e.col, e.row), QString::fromUtf8(e.note));
        EXPECT_EQ(merged(t, e.col, e.row), e.merge);
    }
    // The period text begins in column 7, the first column after block 1. Period reads BeginEnd
    // although the test never sets it.
    EXPECT_EQ(t.PeriodColumn, 7);
    EXPECT_EQ(t.Period, TPeriodChoice::BeginEnd);
}

TEST_F(TableLayoutTest, HeadingsAreLockedUnlessTheyNameAnItemAndDataCellsAreMarked)
{
    TDrawnSubTable t = twoBlockTable();
    // The two sizes differ so the expectations can tell title cells (20) from every other cell
    // (11).
    t.Params.ContentSize = 11;
    t.Params.TitleSize = 20;
    draw(t);
    sheet::Workbook &b = t.Book;
    // Looks up the palette index of the pink used for data cells. ASSERT stops the test if no such
    // entry exists, because the comparison below would then be made against a negative index.
    const int pink = b.ColorIndex(sheet::MakeRgb(255, 200, 200), false);
    ASSERT_GE(pink, 0);
    struct Expected {
        int col, row, locked, align, style, size;
    };
    // Cells showing an item name, the title or the label stay editable. Fixed text, row numbers
    // and data cells are locked, and only the data cell is right-aligned and not bold.
    const Expected cells[] = {
        {1, 1, sheet::CellEditable, sheet::AlignCenter | sheet::AlignMiddle, sheet::StyleBold, 20}, // title
        {12, 2, sheet::CellEditable, sheet::AlignCenter | sheet::AlignMiddle, sheet::StyleBold, 11}, // label
        {1, 2, sheet::CellLocked, sheet::AlignCenter | sheet::AlignMiddle, sheet::StyleBold, 11},
        {1, 3, sheet::CellLocked, sheet::AlignCenter | sheet::AlignMiddle, sheet::StyleBold, 11}, // corner
        {3, 3, sheet::CellEditable, sheet::AlignCenter | sheet::AlignMiddle, sheet::StyleBold, 11}, // C1
        {1, 6, sheet::CellEditable, sheet::AlignCenter | sheet::AlignMiddle, sheet::StyleBold, 11}, // R1
        {3, 6, sheet::CellLocked, sheet::AlignCenter | sheet::AlignMiddle, sheet::StyleBold, 11}, // row number
        {5, 7, sheet::CellLocked, sheet::AlignRight | sheet::AlignMiddle, 0, 11}, // data
    };
    for (const Expected &e : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << e.col << "," << e.row);
        EXPECT_EQ(b.CellLocked(e.col, e.row, 0), e.locked);
        EXPECT_EQ(b.CellAlign(e.col, e.row, 0), e.align);
        EXPECT_EQ(b.CellFontStyle(e.col, e.row, 0), e.style);
        EXPECT_EQ(b.CellFontSize(e.col, e.row, 0), e.size);
    }
    // Only data cells are pink and formatted as whole numbers. The row-number cell keeps no back
    // colour (-1), and the period cell (7,2) is grey.
    EXPECT_EQ(b.CellBackColor(4, 6, 0), pink);
    EXPECT_EQ(b.CellNumberFormat(4, 6, 0), sheet::NumberFormat::WholeNumber);
    EXPECT_EQ(b.CellBackColor(3, 6, 0), -1);
    EXPECT_EQ(b.Color(b.CellBackColor(7, 2, 0)), sheet::MakeRgb(200, 200, 200));
}

TEST_F(TableLayoutTest, LinesFrameTheBlocksAndLeaveTheOuterEdgesOpen)
{
    TDrawnSubTable t = twoBlockTable();
    draw(t);
    struct Expected {
        int col, row, edge, line;
    };
    // Heavy lines run under the title rows, under the last used row and at the right edge of each
    // block but the last. The sheet's outer left and right edges get no line, and cells inside the
    // grid get thin lines.
    const Expected lines[] = {
        {1, 2, sheet::EdgeBottom, sheet::LineHeavy},
        {12, 2, sheet::EdgeBottom, sheet::LineHeavy},
        {1, 7, sheet::EdgeBottom, sheet::LineHeavy}, // under the last used row
        {6, 3, sheet::EdgeRight, sheet::LineHeavy}, // first block's separator
        {6, 7, sheet::EdgeRight, sheet::LineHeavy},
        {12, 4, sheet::EdgeRight, sheet::LineNone}, // outer right edge
        {1, 4, sheet::EdgeLeft, sheet::LineNone}, // outer left edge
        {4, 6, sheet::EdgeLeft, sheet::LineThin},
        {4, 6, sheet::EdgeTop, sheet::LineThin},
        {3, 5, sheet::EdgeTop, sheet::LineThin},
        {5, 4, sheet::EdgeTop, sheet::LineThin},
    };
    for (const Expected &e : lines) {
        SCOPED_TRACE(testing::Message() << "cell " << e.col << "," << e.row << " edge " << e.edge);
        EXPECT_EQ(t.Book.CellBorder(e.col, e.row, 0, e.edge), e.line);
    }
}

TEST_F(TableLayoutTest, LettersStartAgainAtAAfterZ)
{
    TDrawnSubTable t;
    t.RptId = QStringLiteral("31000100");
    t.RowItems = {item("R")};
    // Twenty-eight flat columns are two more than the alphabet, so the letters must wrap.
    for (int i = 1; i <= 28; ++i)
        t.ColumnItems.push_back(item(QStringLiteral("C%1").arg(i)));
    draw(t);
    // D = 1, H = 1: the row-number column is 2, data column j is 2 + j, the
    // letter row 4; the first letter also covers the row-number column.
    const struct {
        int dataColumn;
        const char *letter;
    } letters[] = {{1, "A"}, {2, "B"}, {26, "Z"}, {27, "A"}, {28, "B"}};
    // Data column 1 is read at sheet column 2 because its letter A is merged over the row-number
    // column, and the merge's first cell holds the text. Later letters sit at 2 + j, so Z is at
    // column 28 and the wrapped A at column 29.
    for (const auto &l : letters)
        EXPECT_EQ(text(t, l.dataColumn == 1 ? 2 : 2 + l.dataColumn, 4), QString::fromLatin1(l.letter))
            << "data column " << l.dataColumn;
    // The logical column keeps counting past the wrap: sheet column 29 is data column 27, so its
    // note is "@1.27".
    EXPECT_EQ(note(t, 2 + 27, 5), "@1.27");
}

TEST_F(TableLayoutTest, AStatisticsTableWithoutRowItemsKeepsItsStoredGrid)
{
    TDrawnSubTable t = twoBlockTable();
    // The first draw fills the grid. The title is then edited by hand and the rows are cleared
    // before drawing again.
    draw(t);
    t.Book.SetCellText(1, 1, 0, QStringLiteral("保存的标题"));
    t.RowItems.clear();
    draw(t);
    // Without row items the second draw makes no blocks and leaves the stored texts, notes and
    // width as they were.
    EXPECT_TRUE(t.Blocks.empty());
    EXPECT_EQ(text(t, 1, 1), "保存的标题");
    EXPECT_EQ(note(t, 1, 1), "&T");
    EXPECT_EQ(text(t, 1, 2), "填报单位：");
    EXPECT_EQ(t.Book.ColumnCount(0), 12);
}

TEST_F(TableLayoutTest, ARosterHasOneBlockOfHeadingsInRowThree)
{
    TDrawnSubTable t;
    t.RptId = QStringLiteral("31000101");
    t.ColumnItems = {item("姓名"), item("性别"), item("单位")};
    draw(t);
    // No stub or row-number columns, so data begins in column 1. The block reaches row 255
    // (logical row 252), although only 30 data rows, 4 to 33, are drawn, as RowCount shows.
    EXPECT_EQ(t.Blocks, std::vector<TBlock>({block(1, 4, 1, 255, 3, 1, 1, 252, 3)}));
    EXPECT_EQ(t.Book.ColumnCount(0), 3);
    EXPECT_EQ(t.Book.RowCount(0), 33);
    EXPECT_EQ(text(t, 1, 3), "姓名");
    EXPECT_EQ(note(t, 3, 3), "{单位}");
    EXPECT_EQ(note(t, 1, 4), "@1.1");
    EXPECT_EQ(note(t, 3, 33), "@30.3");
    // Roster data cells are formatted as text, unlike the whole-number cells of a statistics
    // table.
    EXPECT_EQ(t.Book.CellNumberFormat(2, 10, 0), sheet::NumberFormat::Text);
    EXPECT_EQ(t.Book.CellBorder(3, 20, 0, sheet::EdgeBottom), sheet::LineThin);
    EXPECT_EQ(note(t, 1, 1), "&T");
    EXPECT_EQ(note(t, 3, 2), "&S");
    // In a three-column roster the period text sits in the middle column, with the label at column
    // 3.
    EXPECT_EQ(t.PeriodColumn, 2);
    EXPECT_EQ(note(t, 2, 2), "&D");
    EXPECT_EQ(t.Book.CellBorder(1, 33, 0, sheet::EdgeBottom), sheet::LineThin); // no heavy line in a roster
}

TEST_F(TableLayoutTest, TheGridGrowsForTablesLargerThanAFreshSheet)
{
    TDrawnSubTable t;
    t.RptId = QStringLiteral("31000100");
    for (int i = 1; i <= 300; ++i)
        t.RowItems.push_back(item(QStringLiteral("R%1").arg(i)));
    for (int i = 1; i <= 260; ++i)
        t.ColumnItems.push_back(item(QStringLiteral("C%1").arg(i)));
    draw(t);
    // D = 1, H = 1: data rows from 5, data columns from 3.
    EXPECT_EQ(t.Blocks, std::vector<TBlock>({block(1, 5, 3, 304, 262, 1, 1, 300, 260)}));
    EXPECT_EQ(t.Book.RowCount(0), 304);
    EXPECT_EQ(t.Book.ColumnCount(0), 262);
    EXPECT_EQ(text(t, 1, 304), "R300");
    EXPECT_EQ(text(t, 2, 304), "300");
    // With no Label set, the label cell in the last used column 262 holds "第表".
    EXPECT_EQ(text(t, 262, 2), "第表");
    EXPECT_EQ(text(t, 262, 3), "C260");
    // 260 is ten times 26, so the letters wrap ten times and column 260 ends on Z.
    EXPECT_EQ(text(t, 262, 4), "Z"); // data column 260
    EXPECT_EQ(note(t, 262, 3), "{C260}");
    EXPECT_EQ(note(t, 262, 304), "@300.260");
}

TEST_F(TableLayoutTest, ColumnWidthsFollowTheParametersOrThePaper)
{
    struct Case {
        const char *name;
        bool autoFit;
        bool landscape;
        int node, last, data, number;
        // Both expected widths are in the same unit as the parameters, so each is converted with
        // PixelsFromUnit before comparing.
        int expectedStub, expectedData; // tenths of a millimetre
    };
    // A4 with 19 mm margins: W = 2970 - 190 - 190 - 10 = 2580 landscape,
    // 1710 portrait; one block, D = 2, C = 3: (W - 1 * node - number) / 4.
    const Case cases[] = {
        {"fixed", false, true, 70, 300, 200, 90, 300, 200},
        {"auto-fit", true, true, 70, 300, 200, 90, 605, 605},
        {"auto-fit portrait", true, false, 70, 300, 200, 90, 387, 387},
        // wide node and number columns would leave a negative width
        {"auto-fit clamped", true, false, 999, 300, 200, 999, 50, 50},
    };
    // Column 1 is the node column, 2 the last heading column, 3 the row numbers and 4 to 6 the
    // data. With auto-fit, landscape gives (2580 - 70 - 90) / 4 = 605 and portrait gives 1550 / 4
    // = 387 after truncation. In the clamped case (1710 - 999 - 999) / 4 is negative and becomes
    // 50.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDrawnSubTable t;
        t.RptId = QStringLiteral("31000100");
        t.RowItems = {item("R1", {item("R1a")}), item("R2")};
        t.ColumnItems = {item("C1"), item("C2"), item("C3")};
        t.Params.AutoFit = c.autoFit;
        t.Params.Landscape = c.landscape;
        t.Params.HeadingNodeWidth = c.node;
        t.Params.LastHeadingWidth = c.last;
        t.Params.DataColumnWidth = c.data;
        t.Params.RowNumberWidth = c.number;
        draw(t);
        auto px = [&](int col) { return t.Book.ColumnWidth(1, col, 0); };
        EXPECT_EQ(px(1), sheet::PixelsFromUnit(0, c.node));
        EXPECT_EQ(px(2), sheet::PixelsFromUnit(0, c.expectedStub));
        EXPECT_EQ(px(3), sheet::PixelsFromUnit(0, c.number));
        EXPECT_EQ(px(4), sheet::PixelsFromUnit(0, c.expectedData));
        EXPECT_EQ(px(6), sheet::PixelsFromUnit(0, c.expectedData));
        // Checks that the clamp still leaves data columns a visible width.
        EXPECT_GT(px(6), 0);
    }
}

TEST_F(TableLayoutTest, NestedAndGroupedRowItemsSpanTheirDescendants)
{
    TDrawnSubTable t;
    t.RptId = QStringLiteral("31000100");
    // G groups two rows; P takes its own row above its child.
    t.RowItems = {item("G", {item("G1"), item("G2")}, true), item("P", {item("P1")})};
    t.ColumnItems = {item("C")};
    draw(t);
    // D = 2, H = 1: letter row 4, data rows from 5; the row-number column is 3.
    struct Expected {
        int col, row;
        const char *text;
        CellRange merge;
    };
    // The group G merges down column 1 over G1 and G2 and takes no row of its own. P spans both
    // stub columns in its own row 7, and its child P1 follows in row 8, logical row 4.
    const Expected cells[] = {
        {1, 5, "G", {1, 5, 1, 6}},
        {2, 5, "G1", {2, 5, 2, 5}},
        {2, 6, "G2", {2, 6, 2, 6}},
        {1, 7, "P", {1, 7, 2, 7}},
        {2, 8, "P1", {2, 8, 2, 8}},
        {3, 8, "4", {3, 8, 3, 8}},
    };
    for (const Expected &e : cells) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(text(t, e.col, e.row), QString::fromUtf8(e.text));
        EXPECT_EQ(merged(t, e.col, e.row), e.merge);
    }
    EXPECT_EQ(t.Book.RowCount(0), 8);
    // One block covering data rows 5 to 8 in the single data column 4, which are logical rows 1 to
    // 4 and column 1.
    EXPECT_EQ(t.Blocks, std::vector<TBlock>({block(1, 5, 4, 8, 4, 1, 1, 4, 1)}));
}

TEST_F(TableLayoutTest, MarkingNotesOnlyRestoresNotesAndKeepsTheLook)
{
    TDrawnSubTable t = twoBlockTable();
    draw(t);
    // Clears both the note and the pink of one data cell of block 2 before re-marking.
    t.Book.SetCellNote(10, 6, 0, QString());
    t.Book.SetCellBackColor(10, 6, 0, -1);
    // MarkDataCells writes "@3.1" back but leaves the back colour at -1, so it touches notes only.
    MarkDataCells(t, true);
    EXPECT_EQ(note(t, 10, 6), "@3.1");
    EXPECT_EQ(t.Book.CellBackColor(10, 6, 0), -1);
}

} // namespace

namespace {

TEST_F(TableLayoutTest, FlagsThatDoNotApplyAreClearedBeforeDrawing)
{
    TDrawnSubTable t;
    t.RptId = QStringLiteral("31000100");
    // A leaf flagged as a group, a nested row and a column flagged as blocks.
    t.RowItems = {item("R1", {item("R1a", {}, false, true)}), item("L", {}, true), item("R2", {}, false, true)};
    t.ColumnItems = {item("C", {}, true, true)};
    draw(t);
    // Drawing rewrites the items themselves. ISNEWLINE survives only on the top-level row item R2,
    // and NOVISIBLE is dropped from the childless L and C. The column flag for a block is also
    // cleared.
    EXPECT_EQ(t.RowItems[0].Children[0].ISNEWLINE, kNo);
    EXPECT_EQ(t.RowItems[1].NOVISIBLE, kNo);
    EXPECT_EQ(t.RowItems[2].ISNEWLINE, kYes);
    EXPECT_EQ(t.ColumnItems[0].NOVISIBLE, kNo);
    EXPECT_EQ(t.ColumnItems[0].ISNEWLINE, kNo);
    // R1, R1a and L in the first block, R2 in the second; L takes a row.
    ASSERT_EQ(t.Blocks.size(), 2u);
    // L is drawn as a plain row, so block 1 ends at logical row 3 and R2 starts block 2 at row 4.
    EXPECT_EQ(t.Blocks[0].RPTBOTTOM, 3);
    EXPECT_EQ(t.Blocks[1].RPTTOP, 4);
}

} // namespace
