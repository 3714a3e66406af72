// The workbook model: sizes, insertions that copy the neighbour's look,
// palettes, merges, copy and paste, the selection walk and the modified flag.
#include "sheet/SheetSelection.h"
#include "sheet/TextMeasure.h"
#include "sheet/Workbook.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

using namespace sheet;

namespace {

// A 6 x 6 sheet whose row 2 and column 2 carry a look: a bold, grey,
// lined cell at B2 and a plain text at B3; A1:B1 merged.
Workbook formattedBook()
{
    Workbook b;
    b.SetColumnCount(6, 0);
    b.SetRowCount(6, 0);
    // Passing true adds the colour to the palette when it is missing, and the returned index is
    // what the cell setters take.
    const int grey = b.ColorIndex(MakeRgb(200, 200, 200), true);
    b.SetCellFontStyle(2, 2, 0, StyleBold);
    b.SetCellBackColor(2, 2, 0, grey);
    b.SetCellBorder(2, 2, 0, EdgeBottom, LineHeavy);
    b.SetCellText(2, 2, 0, QStringLiteral("头"));
    b.SetCellText(2, 3, 0, QStringLiteral("body"));
    // The arguments are the unit (1 is pixels), the size, the row or column and the sheet. This
    // makes row 2 33 pixels high and column 2 111 pixels wide.
    b.SetRowHeight(1, 33, 2, 0);
    b.SetColumnWidth(1, 111, 2, 0);
    // The arguments are first column, first row, last column, last row and sheet, so this merges
    // A1:B1.
    b.MergeCells(1, 1, 2, 1, 0);
    return b;
}

} // namespace

TEST(WorkbookModel, InsertedRowsAndColumnsTakeTheNeighboursLook)
{
    struct Case {
        const char *name;
        std::function<void(Workbook &)> insert;
        int col, row; // a new cell
        int textCol, textRow; // where the old B2 text went
        CellRange merge; // where A1:B1 went
        int height, width; // of the new cell's row and column
        bool look; // whether the new cell's neighbour had one
    };
    // A new row or column copies the look and size of the one before the insertion point. At
    // position 1 it copies the old first row, which has no look and the default height of 20. The
    // column inserted at B copies column A, with the default width of 72 and no look, while the
    // merge widens to A1:C1.
    const std::vector<Case> cases = {
        {"rows below row 2", [](Workbook &b) { b.InsertRows(3, 2, 0); }, 2, 3, 2, 2, {1, 1, 2, 1}, 33, 111, true},
        {"rows at the top copy row 1", [](Workbook &b) { b.InsertRows(1, 1, 0); }, 2, 1, 2, 3, {1, 2, 2, 2}, 20, 111,
            false},
        {"columns right of B", [](Workbook &b) { b.InsertColumns(3, 1, 0); }, 3, 2, 2, 2, {1, 1, 2, 1}, 33, 111, true},
        {"a column inside the merge", [](Workbook &b) { b.InsertColumns(2, 1, 0); }, 2, 2, 3, 2, {1, 1, 3, 1}, 33, 72,
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook b = formattedBook();
        // The look of B2 is captured before the insert, so it can be compared with the new cell
        // when that cell takes its neighbour's look.
        const CellFormat before = b.format(2, 2, 0);
        c.insert(b);
        EXPECT_EQ(b.CellText(c.textCol, c.textRow, 0), QStringLiteral("头"));
        // The merge is looked up from column 1 at the row it is expected to start on, so a merge
        // that moved a row is found there.
        EXPECT_EQ(b.MergedRange(1, c.merge.Row1, 0), c.merge);
        EXPECT_EQ(b.RowHeight(1, c.row, 0), c.height);
        EXPECT_EQ(b.ColumnWidth(1, c.col, 0), c.width);
        // The new cell is empty; it takes the look when its neighbour has one.
        EXPECT_TRUE(b.CellText(c.col, c.row, 0).isEmpty());
        EXPECT_EQ(b.format(c.col, c.row, 0), c.look ? before : CellFormat{});
    }
}

TEST(WorkbookModel, InsertRowsCopiesFormatNotValue)
{
    Workbook b = formattedBook();
    ASSERT_TRUE(b.InsertRows(3, 3, 0));
    // Three rows are inserted into six, giving 9. Rows 3 to 5 copy row 2, and the old B3 text
    // moves down to row 6.
    EXPECT_EQ(b.RowCount(0), 9);
    for (int row = 3; row <= 5; ++row) {
        EXPECT_EQ(b.CellFontStyle(2, row, 0), StyleBold);
        EXPECT_EQ(b.Color(b.CellBackColor(2, row, 0)), MakeRgb(200, 200, 200));
        EXPECT_EQ(b.CellBorder(2, row, 0, EdgeBottom), LineHeavy);
        EXPECT_TRUE(b.CellText(2, row, 0).isEmpty());
        // A column without a look in the neighbour row stays plain.
        EXPECT_EQ(b.format(3, row, 0), CellFormat{});
    }
    EXPECT_EQ(b.CellText(2, 6, 0), QStringLiteral("body"));
}

TEST(WorkbookModel, DeletingRowsAndColumnsShrinksOrDropsMerges)
{
    struct Case {
        const char *name;
        CellRange merge;
        std::function<bool(Workbook &)> remove;
        std::optional<CellRange> after; // nothing: the merge is gone
    };
    // Ranges are {col1, row1, col2, row2}. Rows or columns removed before a merge shift it;
    // removed inside it shrink it. A merge left with no rows, or shrunk to a single cell, is
    // dropped, as are "all its rows" and "down to one cell".
    const std::vector<Case> cases = {
        {"rows above", {2, 3, 3, 5}, [](Workbook &b) { return b.DeleteRows(1, 2, 0); }, CellRange{2, 1, 3, 3}},
        {"rows inside", {2, 3, 3, 5}, [](Workbook &b) { return b.DeleteRows(4, 1, 0); }, CellRange{2, 3, 3, 4}},
        {"the top rows of it", {2, 3, 3, 5}, [](Workbook &b) { return b.DeleteRows(2, 2, 0); }, CellRange{2, 2, 3, 3}},
        {"all its rows", {2, 3, 3, 5}, [](Workbook &b) { return b.DeleteRows(3, 3, 0); }, std::nullopt},
        {"down to one cell", {2, 3, 2, 4}, [](Workbook &b) { return b.DeleteRows(4, 1, 0); }, std::nullopt},
        {"a column of it", {2, 3, 3, 5}, [](Workbook &b) { return b.DeleteColumns(3, 1, 0); }, CellRange{2, 3, 2, 5}},
        {"columns left", {2, 3, 3, 5}, [](Workbook &b) { return b.DeleteColumns(1, 1, 0); }, CellRange{1, 3, 2, 5}},
        {"a smaller sheet", {2, 3, 3, 5}, [](Workbook &b) { return b.SetRowCount(4, 0); }, CellRange{2, 3, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook b;
        b.SetRowCount(8, 0);
        ASSERT_TRUE(b.MergeCells(c.merge.Col1, c.merge.Row1, c.merge.Col2, c.merge.Row2, 0));
        ASSERT_TRUE(c.remove(b));
        // Every cell of a merge reports IsMerged, so the count must equal the area of the expected
        // range, or zero when it is gone.
        int merges = 0;
        for (int row = 1; row <= b.RowCount(0); ++row)
            for (int col = 1; col <= b.ColumnCount(0); ++col)
                if (b.IsMerged(col, row, 0)) {
                    ++merges;
                    ASSERT_TRUE(c.after);
                    EXPECT_EQ(b.MergedRange(col, row, 0), *c.after);
                }
        EXPECT_EQ(merges, c.after ? c.after->width() * c.after->height() : 0);
    }
}

TEST(WorkbookModel, DeletingRowsMovesTheContentBelowUp)
{
    Workbook b;
    for (int row = 1; row <= 6; ++row)
        b.SetCellNumber(1, row, 0, row * 10);
    b.SetRowHeight(1, 40, 5, 0);
    ASSERT_TRUE(b.DeleteRows(2, 2, 0));
    // The default sheet has 20 rows, and deleting 2 leaves 18.
    EXPECT_EQ(b.RowCount(0), 18);
    const std::vector<QString> expected = {"10", "40", "50", "60", ""};
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(b.CellText(1, row, 0), expected[size_t(row - 1)]) << row;
    // Row 5's 40-pixel height moves up with its content to row 3. Row 5 now has the default 20.
    EXPECT_EQ(b.RowHeight(1, 3, 0), 40);
    EXPECT_EQ(b.RowHeight(1, 5, 0), 20);
}

TEST(WorkbookModel, PaletteAddIsIdempotent)
{
    Workbook b;
    const int fontsBefore = b.FontCount();
    const int colorsBefore = b.ColorCount();
    // Lookups without adding return -1 and must not mark the workbook modified.
    EXPECT_EQ(b.FontIndex(QStringLiteral("黑体"), false), -1);
    EXPECT_EQ(b.ColorIndex(MakeRgb(255, 200, 200), false), -1);
    EXPECT_FALSE(b.IsModified());
    const int font = b.FontIndex(QStringLiteral("黑体"), true);
    const int color = b.ColorIndex(MakeRgb(255, 200, 200), true);
    EXPECT_TRUE(b.IsModified());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.FontIndex(QStringLiteral("黑体"), true), font);
        EXPECT_EQ(b.FontIndex(QStringLiteral("黑体"), false), font);
        EXPECT_EQ(b.ColorIndex(MakeRgb(255, 200, 200), true), color);
        // The alpha byte does not make another colour.
        EXPECT_EQ(b.ColorIndex(0xff000000u | MakeRgb(255, 200, 200), true), color);
    }
    EXPECT_EQ(b.FontCount(), fontsBefore + 1);
    EXPECT_EQ(b.ColorCount(), colorsBefore + 1);
    EXPECT_EQ(b.FontName(font), QStringLiteral("黑体"));
    EXPECT_EQ(b.Color(color), MakeRgb(255, 200, 200));
    // Distinct names and colours get distinct entries.
    EXPECT_NE(b.FontIndex(QStringLiteral("楷体"), true), font);
    EXPECT_NE(b.ColorIndex(MakeRgb(255, 200, 201), true), color);
}

TEST(WorkbookModel, MergesThatCannotBeAreRefusedWithoutChange)
{
    struct Case {
        const char *name;
        CellRange range;
    };
    // All are refused, each on a fresh workbook. The default sheet has 10 columns, so columns 9 to
    // 11 go past its edge. The last range covers E6 but not D6 of the existing D6:E6 merge.
    const std::vector<Case> refused = {
        {"reversed columns", {3, 2, 2, 3}},
        {"reversed rows", {2, 3, 3, 2}},
        {"both reversed", {3, 3, 2, 2}},
        {"one cell", {2, 2, 2, 2}},
        {"beyond the sheet", {9, 1, 11, 1}},
        {"row 0", {1, 0, 2, 1}},
        {"cuts an existing merge", {5, 5, 6, 7}},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        Workbook b;
        ASSERT_TRUE(b.MergeCells(4, 6, 5, 6, 0));
        b.ClearModified();
        EXPECT_FALSE(b.MergeCells(c.range.Col1, c.range.Row1, c.range.Col2, c.range.Row2, 0));
        EXPECT_FALSE(b.IsModified());
        // The existing merge and every cell in rows 1 to 4 must come through each refusal
        // untouched.
        EXPECT_EQ(b.MergedRange(4, 6, 0), (CellRange{4, 6, 5, 6}));
        for (int row = 1; row <= 4; ++row)
            for (int col = 1; col <= 10; ++col)
                EXPECT_FALSE(b.IsMerged(col, row, 0));
    }
}

TEST(WorkbookModel, AMergeSwallowsWholeMergesAndUnmergeUndoesThem)
{
    Workbook b;
    ASSERT_TRUE(b.MergeCells(2, 2, 3, 2, 0));
    // A new range that wholly contains an existing merge absorbs it. C2 then reports the larger
    // range.
    ASSERT_TRUE(b.MergeCells(1, 1, 4, 3, 0));
    EXPECT_EQ(b.MergedRange(3, 2, 0), (CellRange{1, 1, 4, 3}));
    ASSERT_TRUE(b.MergeCells(6, 1, 7, 1, 0));
    // The range D3:F3 overlaps A1:D3 at D3 only and does not reach F1:G1 in row 1. Unmerging
    // removes every merge the range touches, as a whole.
    ASSERT_TRUE(b.UnmergeCells(4, 3, 6, 3, 0)); // touches the first only
    EXPECT_FALSE(b.IsMerged(2, 2, 0));
    EXPECT_TRUE(b.IsMerged(7, 1, 0));
    // A range that touches no merge is refused.
    EXPECT_FALSE(b.UnmergeCells(1, 10, 5, 12, 0));
}

TEST(WorkbookModel, FormatSettersKeepOtherPropertiesAndRefuseBadCodes)
{
    Workbook b;
    ASSERT_TRUE(b.SetCellAlign(1, 1, 0, AlignRight | AlignMiddle));
    ASSERT_TRUE(b.SetCellWrap(1, 1, 0, WrapOn));
    ASSERT_TRUE(b.SetCellFontSize(1, 1, 0, 16));
    ASSERT_TRUE(b.SetCellLocked(1, 1, 0, CellLocked));
    struct Refused {
        const char *name;
        std::function<bool(Workbook &)> set;
    };
    // The style 1 and lock 1 codes are refused while StyleBold and CellLocked are accepted. Font 7
    // and colour 99 are past the palettes' ends, and column 11 is past the default ten.
    const std::vector<Refused> refused = {
        {"align bit 64", [](Workbook &w) { return w.SetCellAlign(1, 1, 0, 64); }},
        {"wrap 3", [](Workbook &w) { return w.SetCellWrap(1, 1, 0, 3); }},
        {"unknown font", [](Workbook &w) { return w.SetCellFont(1, 1, 0, 7); }},
        {"font size 0", [](Workbook &w) { return w.SetCellFontSize(1, 1, 0, 0); }},
        {"style bit 1", [](Workbook &w) { return w.SetCellFontStyle(1, 1, 0, 1); }},
        {"unknown colour", [](Workbook &w) { return w.SetCellBackColor(1, 1, 0, 99); }},
        {"edge 4", [](Workbook &w) { return w.SetCellBorder(1, 1, 0, 4, LineThin); }},
        {"line 1", [](Workbook &w) { return w.SetCellBorder(1, 1, 0, EdgeTop, 1); }},
        {"lock 1", [](Workbook &w) { return w.SetCellLocked(1, 1, 0, 1); }},
        {"outside the sheet", [](Workbook &w) { return w.SetCellFontStyle(11, 1, 0, StyleBold); }},
        {"no such sheet", [](Workbook &w) { return w.SetCellText(1, 1, 3, QStringLiteral("x")); }},
    };
    // Every refusal must leave the whole format and the modified flag exactly as they were.
    const CellFormat before = b.format(1, 1, 0);
    b.ClearModified();
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(r.set(b));
        EXPECT_EQ(b.format(1, 1, 0), before);
        EXPECT_FALSE(b.IsModified());
    }
    EXPECT_EQ(b.CellAlign(1, 1, 0), AlignRight | AlignMiddle);
    EXPECT_EQ(b.CellWrap(1, 1, 0), WrapOn);
    EXPECT_EQ(b.CellFontSize(1, 1, 0), 16);
    EXPECT_EQ(b.CellLocked(1, 1, 0), CellLocked);
}

TEST(WorkbookModel, EveryChangeMarksTheWorkbookModified)
{
    const std::vector<std::pair<const char *, std::function<void(Workbook &)>>> changes = {
        {"text", [](Workbook &b) { b.SetCellText(1, 1, 0, QStringLiteral("a")); }},
        {"number", [](Workbook &b) { b.SetCellNumber(1, 1, 0, 1.5); }},
        {"note", [](Workbook &b) { b.SetCellNote(1, 1, 0, QStringLiteral("&T")); }},
        {"sheet", [](Workbook &b) { b.InsertSheet(1, 1); }},
        {"label", [](Workbook &b) { b.SetSheetLabel(0, QStringLiteral("统计")); }},
        {"width", [](Workbook &b) { b.SetColumnWidth(0, 300, 1, 0); }},
        {"rows", [](Workbook &b) { b.InsertRows(1, 1, 0); }},
        {"merge", [](Workbook &b) { b.MergeCells(1, 1, 2, 2, 0); }},
        {"orientation", [](Workbook &b) { b.SetPaperOrientation(1); }},
        {"frozen", [](Workbook &b) { b.SetFrozen(2, 1, 0); }},
    };
    // Each change starts on a fresh, unmodified workbook. ClearModified then has to reset the flag
    // it set.
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        Workbook b;
        EXPECT_FALSE(b.IsModified());
        change(b);
        EXPECT_TRUE(b.IsModified());
        b.ClearModified();
        EXPECT_FALSE(b.IsModified());
    }
}

TEST(WorkbookModel, NumbersAndTexts)
{
    Workbook b;
    struct Case {
        double number;
        NumberFormat format;
        const char *shown;
    };
    const std::vector<Case> cases = {{42, NumberFormat::General, "42"}, {-3.25, NumberFormat::General, "-3.25"},
        {2.6, NumberFormat::WholeNumber, "3"}, {1e20, NumberFormat::General, "1e+20"}};
    for (const Case &c : cases) {
        b.SetCellNumber(1, 1, 0, c.number);
        b.SetCellNumberFormat(1, 1, 0, c.format);
        EXPECT_EQ(b.CellText(1, 1, 0), QLatin1String(c.shown));
        // The stored number stays exact even when the format shows it rounded: 2.6 shows as "3"
        // but reads back as 2.6.
        EXPECT_EQ(b.CellNumber(1, 1, 0), c.number);
    }
    b.SetCellText(1, 1, 0, QStringLiteral("001"));
    // Setting text drops the number, so "001" keeps its leading zeros as text instead of becoming
    // 1.
    EXPECT_EQ(b.CellNumber(1, 1, 0), std::nullopt);
    EXPECT_EQ(b.CellText(1, 1, 0), QStringLiteral("001"));
}

TEST(WorkbookModel, SheetsInsertDeleteAndLabels)
{
    Workbook b;
    // InsertSheet takes a position and a count, so this adds two sheets at index 1 and gives three
    // in all.
    ASSERT_TRUE(b.InsertSheet(1, 2));
    b.SetCellText(1, 1, 2, QStringLiteral("third"));
    ASSERT_TRUE(b.SetCurrentSheet(2));
    ASSERT_TRUE(b.InsertSheet(0, 1)); // the current sheet moves with its content
    EXPECT_EQ(b.CurrentSheet(), 3);
    EXPECT_EQ(b.CellText(1, 1, 3), QStringLiteral("third"));
    EXPECT_EQ(b.SheetCount(), 4);
    QStringList labels;
    for (int i = 0; i < b.SheetCount(); ++i)
        labels << b.SheetLabel(i);
    // The inserted sheets get labels that differ from one another.
    EXPECT_EQ(labels.size(), QSet<QString>(labels.begin(), labels.end()).size()) << labels.join(u',').toStdString();
    EXPECT_FALSE(b.SetSheetLabel(0, QString()));
    // Deleting two sheets from index 0 leaves two sheets. The "third" sheet moves from index 3 to
    // 1.
    ASSERT_TRUE(b.DeleteSheet(0, 2));
    EXPECT_EQ(b.CellText(1, 1, 1), QStringLiteral("third"));
    EXPECT_FALSE(b.DeleteSheet(0, 2)); // the last sheet stays
    EXPECT_EQ(b.SheetCount(), 2);
}

TEST(WorkbookModel, CopyAndPasteCarryValuesLooksNotesAndMerges)
{
    Workbook from = formattedBook();
    from.SetCellNote(2, 2, 0, QStringLiteral("@1.1"));
    // Covers columns 1 to 2 and rows 1 to 3 of the source, so the copy is 2 wide and 3 high.
    const RangeCopy copy = from.CopyRange(1, 1, 2, 3, 0);
    EXPECT_EQ(copy.Width, 2);
    EXPECT_EQ(copy.Height, 3);

    Workbook to; // another workbook: its palettes know nothing of the copy's colours
    to.SetCellText(4, 5, 0, QStringLiteral("overwritten"));
    // Pasting at column 3, row 4 shifts every cell 2 columns right and 3 rows down. B2 lands on
    // D5, B3 on D6, and the merge A1:B1 becomes C4:D4.
    ASSERT_TRUE(to.PasteRange(copy, 3, 4, 0));
    EXPECT_EQ(to.CellText(4, 5, 0), QStringLiteral("头"));
    EXPECT_EQ(to.CellNote(4, 5, 0), QStringLiteral("@1.1"));
    EXPECT_EQ(to.CellText(4, 6, 0), QStringLiteral("body"));
    EXPECT_EQ(to.CellFontStyle(4, 5, 0), StyleBold);
    // The target's palette gets the copy's colour matched by its RGB value, not by the source's
    // index.
    EXPECT_EQ(to.Color(to.CellBackColor(4, 5, 0)), MakeRgb(200, 200, 200));
    EXPECT_EQ(to.MergedRange(3, 4, 0), (CellRange{3, 4, 4, 4}));
    // The source is untouched.
    EXPECT_EQ(from.CellText(2, 2, 0), QStringLiteral("头"));
}

TEST(WorkbookModel, PicturesAreImageBytesOnly)
{
    Workbook b;
    // Bytes that are not an image, and a file that cannot be read, are both refused with -1.
    EXPECT_EQ(b.AddImage(QByteArray("not an image")), -1);
    EXPECT_EQ(b.LoadImage(QStringLiteral("/nonexistent/picture.png")), -1);
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    const int image = b.AddImage(png);
    ASSERT_EQ(image, 0);
    // Adding the same bytes again returns the existing index rather than a new entry.
    EXPECT_EQ(b.AddImage(png), image);
    EXPECT_EQ(b.CellPicture(2, 2, 0), -1);
    ASSERT_TRUE(b.SetCellPicture(2, 2, 0, image));
    // Index 5 names no stored image, so it is refused and the cell keeps its picture.
    EXPECT_FALSE(b.SetCellPicture(2, 2, 0, 5));
    EXPECT_EQ(b.CellPicture(2, 2, 0), image);
    ASSERT_TRUE(b.DeletePicture(2, 2, 0));
    EXPECT_EQ(b.CellPicture(2, 2, 0), -1);
}

TEST(WorkbookModel, SizesInBothUnitsAndFitting)
{
    Workbook b;
    // Unit 0 is tenths of a millimetre and unit 1 is pixels: 254 tenths is one inch, shown as 96
    // pixels.
    ASSERT_TRUE(b.SetColumnWidth(0, 254, 2, 0)); // 25.4 mm is 96 pixels
    EXPECT_EQ(b.ColumnWidth(1, 2, 0), 96);
    EXPECT_EQ(b.ColumnWidth(0, 2, 0), 254);
    // Unit 2 is not a known unit, so the width is refused.
    EXPECT_FALSE(b.SetColumnWidth(2, 10, 2, 0));
    b.SetCellText(3, 1, 0, QStringLiteral("一个很长很长的单元格文字"));
    b.SetCellText(3, 2, 0, QStringLiteral("短"));
    const EstimatedTextMeasure measure;
    ASSERT_TRUE(b.FitWidth(3, 0, measure));
    const int wide = b.ColumnWidth(1, 3, 0);
    // The fitted column must be wider than all but the last character of the longest text.
    EXPECT_GT(
        wide, measure.textSize(QStringLiteral("一个很长很长的单元格文"), QStringLiteral("宋体"), 10, 0, 0).width());
    b.SetCellWrap(3, 1, 0, WrapOn);
    b.SetColumnWidth(1, 40, 3, 0);
    // With wrapping on and the column narrowed to 40 pixels, the long text spreads over several
    // lines, and FitHeight has to raise row 1 to hold them.
    ASSERT_TRUE(b.FitHeight(1, 0, measure));
    EXPECT_GT(b.RowHeight(1, 1, 0), 3 * 13);
}

TEST(WorkbookModel, PaperTurnsWithTheOrientation)
{
    Workbook b;
    const int width = b.PaperWidth();
    const int height = b.PaperHeight();
    // The default paper is portrait, taller than it is wide.
    ASSERT_LT(width, height);
    b.SetPaperOrientation(1);
    EXPECT_EQ(b.PaperWidth(), height);
    EXPECT_EQ(b.PaperHeight(), width);
}

TEST(SheetSelection, WalksEachSelectedCellOnceInOrder)
{
    SheetSelection s;
    s.Select({2, 2, 3, 3});
    // The second call passes true, adding a range to the selection instead of replacing it.
    s.Select({3, 3, 4, 3}, true); // overlaps C3
    std::vector<std::pair<int, int>> seen;
    int col = 0, row = 0;
    // FirstSelectedCell and NextSelectedCell return 0 while they hand back a cell. The walk goes
    // row by row, left to right, over the union of the ranges.
    for (int end = s.FirstSelectedCell(col, row); end == 0; end = s.NextSelectedCell(col, row))
        seen.emplace_back(col, row);
    // C3 lies in both ranges but is reported only once.
    const std::vector<std::pair<int, int>> expected = {{2, 2}, {3, 2}, {2, 3}, {3, 3}, {4, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(s.IsCellSelected(4, 3));
    EXPECT_FALSE(s.IsCellSelected(4, 2));
    // SelectedRange gives the range added last, not the union.
    EXPECT_EQ(s.SelectedRange(), (CellRange{3, 3, 4, 3}));
    // Moving collapses the selection to the one new cell.
    s.MoveTo(5, 6);
    EXPECT_EQ(s.CurrentColumn(), 5);
    EXPECT_EQ(s.CurrentRow(), 6);
    EXPECT_EQ(s.SelectedRange(), (CellRange{5, 6, 5, 6}));
}

TEST(SheetAxis, PositionsWithManyCustomSizes)
{
    Axis axis(20);
    // Every even index from 2 to 60000 is set to 30, and every odd one keeps the default 20.
    for (int i = 2; i <= 60000; i += 2)
        axis.setSize(i, 30);
    // Rows 1..n: n/2 of 20 and n/2 of 30 pixels.
    EXPECT_EQ(axis.offset(1), 0);
    // offset(n) sums the sizes of 1 to n-1: offset(3) is 20 + 30 = 50.
    EXPECT_EQ(axis.offset(3), 50);
    // Rows 1 to 50000 are 25000 pairs of 20 and 30, giving 25000 × 50 = 1,250,000.
    EXPECT_EQ(axis.offset(50001), 50000LL / 2 * 50);
    EXPECT_EQ(axis.indexAt(axis.offset(50001)), 50001);
    // Row 50001 is odd and so 20 pixels high. Its last pixel is offset + 19, and offset + 20 is
    // the first pixel of row 50002.
    EXPECT_EQ(axis.indexAt(axis.offset(50001) + 19), 50001);
    EXPECT_EQ(axis.indexAt(axis.offset(50001) + 20), 50002);
    // A 20-pixel entry inserted at 1 pushes the old index 2 (30) to 3.
    axis.insert(1, 1, 20);
    EXPECT_EQ(axis.size(3), 30);
    // Removing indices 1 and 2 leaves the old index 3 (30) at 1 and the old index 4 (20) at 2.
    axis.remove(1, 2);
    EXPECT_EQ(axis.size(1), 30);
    EXPECT_EQ(axis.size(2), 20);
}

TEST(WorkbookModel, OnlyRowsAndCellsThatHoldSomethingAreStored)
{
    Workbook b;
    ASSERT_TRUE(b.SetRowCount(60000, 0));
    ASSERT_TRUE(b.SetColumnCount(30, 0));
    // Rows is the sheet's stored map, kept by reference, so later edits show up in it directly.
    const Sheet &s = *b.sheetAt(0);
    // Growing the sheet to 60000 rows and 30 columns stores nothing.
    EXPECT_TRUE(s.Rows.empty());
    b.SetCellText(30, 60000, 0, QStringLiteral("末"));
    b.SetCellNumber(1, 1, 0, 1);
    b.SetCellFontStyle(5, 300, 0, StyleBold); // a look alone is something
    b.SetCellNote(7, 300, 0, QStringLiteral("@1.1"));
    // Three rows hold something: 1, 300 and 60000. Row 300 stores two cells, one holding only a
    // style and one holding only a note.
    EXPECT_EQ(s.Rows.size(), 3u);
    EXPECT_EQ(s.Rows.at(300).size(), 2u);
    // Taking the last thing out of a cell frees it, and an empty row goes too.
    b.SetCellText(30, 60000, 0, QString());
    b.SetCellFontStyle(5, 300, 0, 0);
    b.SetCellNote(7, 300, 0, QString());
    // After the clearing, only row 1's number is left, so a single row remains stored.
    EXPECT_EQ(s.Rows.size(), 1u);
    EXPECT_EQ(b.CellText(1, 1, 0), QStringLiteral("1"));
}
