/*
 * Redraws sheet 0 of a sub-table's workbook from its item trees and records where its data blocks
 * lie. In roster mode the column items become one heading row over a single block of fixed size.
 * Otherwise the top-level row items are split into runs, and each run becomes a statistics block
 * placed to the right of the one before. TableDrawing runs the steps in a fixed order: fresh
 * sheet, blocks, lines, heading format, trimming to the used size, data-cell marks, title rows and
 * row heights. The later steps depend on the used-size counters and the Blocks list that the
 * earlier steps fill. MarkDataCells numbers each data cell with logical "@row.column" notes.
 */
#include "reports/TableLayout.h"

#include "sheet/TextMeasure.h"
#include "sheet/Workbook.h"

#include <algorithm>

namespace reports {

namespace {

using namespace sheet;

// All drawing goes to the first sheet.
constexpr int kSheet = 0;
constexpr int kTop = 2; // rows 1 and 2 hold the title and the information line
// A fresh sheet starts at this size and is trimmed to the used area once drawing ends.
constexpr int kFreshColumns = 250;
constexpr int kFreshRows = 255;
constexpr int kSeparatorEnd = 120; // the block separator runs at least this far down
constexpr int kFallbackWidth = 250;
// An auto-fit width below this (many columns on narrow paper) would make
// columns vanish; tenths of a millimetre.
constexpr int kMinAutoWidth = 50;
// In roster mode the headings sit in row 3, and the thin grid runs through kRosterLinedRow.
constexpr int kRosterHeadingRow = 3;
constexpr int kRosterLastRow = 33; // a roster's drawing always counts this many rows
constexpr int kRosterLinedRow = 34;
constexpr int kRosterLogicalRows = 252;
// The roster block ends this far down plus the heading depth, so with depth 1 it spans rows 4 to
// 255, which is 252 rows, matching kRosterLogicalRows.
constexpr int kRosterEndRowBase = 254;

const QString kCornerText = QStringLiteral("项目");
const QString kStubText = QStringLiteral("甲");
const QString kUnitText = QStringLiteral("填报单位：");

// Returns the level number of the deepest item, or 0 for an empty list. For example, top items
// with children and grandchildren give 3 when called with level 1.
int maxLevel(const std::vector<TDrawItem> &items, int level)
{
    int deepest = items.empty() ? 0 : level;
    for (const TDrawItem &item : items)
        deepest = std::max(deepest, maxLevel(item.Children, level + 1));
    return deepest;
}

// Items without children are always made visible. The new-block flag survives only on the top
// level of a list that allows blocks, because children are always visited with blocksAllowed
// false.
void normaliseFlags(std::vector<TDrawItem> &items, bool blocksAllowed)
{
    for (TDrawItem &item : items) {
        if (item.Children.empty())
            item.NOVISIBLE = kNo;
        if (!blocksAllowed)
            item.ISNEWLINE = kNo;
        normaliseFlags(item.Children, false);
    }
}

// Counts the items for which isGroup() is false, across the whole tree. Each one takes its own
// data column or grid row.
int countTakers(const std::vector<TDrawItem> &items)
{
    int n = 0;
    for (const TDrawItem &item : items)
        n += (item.isGroup() ? 0 : 1) + countTakers(item.Children);
    return n;
}

// Letters wrap every 26 columns: data column 1 gives A, 26 gives Z and 27 gives A again.
QString columnLetter(int dataColumn) { return QChar(u'A' + (dataColumn - 1) % 26); }

// Writes into sheet 0, growing it when a table needs more than the fresh
// sheet holds.
class Canvas {
public:
    explicit Canvas(Workbook &book) : m_book(book) { }

    Workbook &book() { return m_book; }

    // Every write grows the sheet first, so a table bigger than the fresh sheet still fits; the
    // sheet never shrinks here.
    void grow(int col, int row)
    {
        if (col > m_book.ColumnCount(kSheet))
            m_book.SetColumnCount(col, kSheet);
        if (row > m_book.RowCount(kSheet))
            m_book.SetRowCount(row, kSheet);
    }
    void text(int col, int row, const QString &text, const QString &note = {})
    {
        grow(col, row);
        m_book.SetCellText(col, row, kSheet, text);
        if (!note.isEmpty())
            m_book.SetCellNote(col, row, kSheet, note);
    }
    // A range of a single cell is not merged. The sheet is still grown to reach the range's far
    // corner.
    void merge(int col1, int row1, int col2, int row2)
    {
        grow(col2, row2);
        if (col1 < col2 || row1 < row2)
            m_book.MergeCells(col1, row1, col2, row2, kSheet);
    }
    void border(int col, int row, int edge, int line)
    {
        grow(col, row);
        m_book.SetCellBorder(col, row, kSheet, edge, line);
    }
    void width(int col, int size)
    {
        grow(col, 1);
        m_book.SetColumnWidth(0, size, col, kSheet);
    }

private:
    Workbook &m_book;
};

// The place and size of one statistics block.
struct BlockFrame {
    int Left = 0; // L
    int Depth = 0; // D
    int HeadingDepth = 0; // H
    int Columns = 0; // C
    int rowNumberColumn() const { return Left + Depth + 1; }
    int dataColumn(int j) const { return Left + Depth + 1 + j; }
    int letterRow() const { return kTop + HeadingDepth + 1; }
    int lastColumn() const { return Left + Depth + Columns + 1; }
};

// Data column numbers (first, last) taken by a subtree; first 0 when none.
struct Span {
    int First = 0;
    int Last = 0;
    // Joins a later sibling's span onto this one. Children are added left to right, so First stays
    // the earliest non-empty one and Last becomes the latest; empty spans are ignored.
    void add(const Span &o)
    {
        if (o.First == 0)
            return;
        First = First == 0 ? o.First : First;
        Last = o.Last;
    }
};

class StatisticsBlock {
public:
    StatisticsBlock(Canvas &canvas, const BlockFrame &frame) : m_canvas(canvas), m_frame(frame) { }

    // Merges the corner text over all stub columns and heading rows. The stub's letter-row cell
    // gets the "&c" note, which also keeps formatHeadings from locking it.
    void drawCorner()
    {
        const int l = m_frame.Left;
        m_canvas.merge(l + 1, kTop + 1, l + m_frame.Depth, kTop + m_frame.HeadingDepth);
        m_canvas.text(l + 1, kTop + 1, kCornerText);
        m_canvas.merge(l + 1, m_frame.letterRow(), l + m_frame.Depth, m_frame.letterRow());
        m_canvas.text(l + 1, m_frame.letterRow(), kStubText, QStringLiteral("&c"));
    }

    // The counter j is shared by every top-level item, so data columns are numbered 1 to Columns
    // in pre-order across the whole tree.
    void drawColumns(const std::vector<TDrawItem> &items)
    {
        int j = 0;
        for (const TDrawItem &item : items)
            drawColumn(item, 1, j);
    }

    // Returns the last grid row the run of row items used.
    int drawRows(const std::vector<const TDrawItem *> &run, int &rowNumber)
    {
        m_row = m_frame.letterRow();
        m_rowNumber = &rowNumber;
        for (const TDrawItem *item : run)
            drawRow(*item, 1);
        return m_row;
    }

private:
    Span drawColumn(const TDrawItem &item, int level, int &j)
    {
        const int row = kTop + level;
        Span span;
        // A taker fills its column from its own level down to the last heading row, so a shallow
        // leaf reaches the letter row. The first data column's heading and letter cells are
        // widened left over the row-number column.
        if (!item.isGroup()) {
            const int mine = ++j;
            const int first = mine == 1 ? m_frame.rowNumberColumn() : m_frame.dataColumn(mine);
            const int last = m_frame.dataColumn(mine);
            m_canvas.merge(first, row, last, kTop + m_frame.HeadingDepth);
            m_canvas.text(first, row, item.NEWNAME, item.CONID);
            m_canvas.merge(first, m_frame.letterRow(), last, m_frame.letterRow());
            m_canvas.text(first, m_frame.letterRow(), columnLetter(mine));
            span = {mine, mine};
        }
        for (const TDrawItem &child : item.Children)
            span.add(drawColumn(child, level + 1, j));
        // A group gets a single-row heading over the columns its descendants took. A group with no
        // taking descendants draws nothing.
        if (item.isGroup() && span.First != 0) {
            const int first = span.First == 1 ? m_frame.rowNumberColumn() : m_frame.dataColumn(span.First);
            m_canvas.merge(first, row, m_frame.dataColumn(span.Last), row);
            m_canvas.text(first, row, item.NEWNAME, item.CONID);
        }
        return span;
    }

    // Grid rows (first, last) taken by a subtree; first 0 when none.
    Span drawRow(const TDrawItem &item, int level)
    {
        const int col = m_frame.Left + level;
        Span span;
        if (!item.isGroup()) {
            const int row = ++m_row;
            // A taker's name spans from its level's column to the last stub column, so shallower
            // items fill the full stub width. Its number goes into the row-number column.
            m_canvas.merge(col, row, m_frame.Left + m_frame.Depth, row);
            m_canvas.text(col, row, item.NEWNAME, item.CONID);
            m_canvas.text(m_frame.rowNumberColumn(), row, QString::number(++*m_rowNumber));
            span = {row, row};
        }
        for (const TDrawItem &child : item.Children)
            span.add(drawRow(child, level + 1));
        // A group's name is merged down its level's column across the rows of its descendants.
        if (item.isGroup() && span.First != 0) {
            m_canvas.merge(col, span.First, col, span.Last);
            m_canvas.text(col, span.First, item.NEWNAME, item.CONID);
        }
        return span;
    }

    Canvas &m_canvas;
    BlockFrame m_frame;
    int m_row = 0;
    int *m_rowNumber = nullptr;
};

class TableDrawing {
public:
    TableDrawing(TDrawnSubTable &table, const TextMeasure &measure)
        : m_table(table), m_book(table.Book), m_canvas(table.Book), m_measure(measure)
    { }

    // A statistics table with no row items leaves the sheet untouched but clears Blocks, so no
    // data blocks are recorded. The paper orientation is set before PaperWidth is read, and the
    // print width is the paper width less both margins and a further 10.
    void draw()
    {
        const bool roster = m_table.isRosterMode();
        if (!roster && m_table.RowItems.empty()) {
            // Nothing to draw: the stored grid stays as it is.
            m_table.Blocks.clear();
            return;
        }
        freshSheet();
        m_headingDepth = maxLevel(m_table.ColumnItems, 1);
        m_columns = countTakers(m_table.ColumnItems);
        m_book.SetPaperOrientation(m_table.Params.Landscape ? 1 : 0);
        m_printWidth = m_book.PaperWidth() - m_book.Print().MarginLeft - m_book.Print().MarginRight - 10;
        if (roster)
            drawRoster();
        else
            drawStatistics();
        drawLines(roster);
        formatHeadings();
        // Trims the sheet to the drawn area, keeping at least one row and one column.
        // drawTitleRows then reads this trimmed column count as the table width.
        m_book.SetColumnCount(std::max(1, m_usedColumns), kSheet);
        m_book.SetRowCount(std::max(1, m_usedRows), kSheet);
        MarkDataCells(m_table, false);
        drawTitleRows();
        for (int row = 1; row <= m_book.RowCount(kSheet); ++row)
            m_book.FitHeight(row, kSheet, m_measure);
    }

private:
    // Inserting a blank sheet in front and deleting the old one drops every cell, merge and format
    // while keeping the sheet's label.
    void freshSheet()
    {
        const QString label = m_book.SheetLabel(kSheet);
        m_book.InsertSheet(kSheet, 1);
        m_book.DeleteSheet(kSheet + 1, 1);
        m_book.SetSheetLabel(kSheet, label);
        m_book.SetColumnCount(kFreshColumns, kSheet);
        m_book.SetRowCount(kFreshRows, kSheet);
        m_table.Blocks.clear();
    }

    int autoWidth(int width) const { return std::max(width, kMinAutoWidth); }

    // Blocks sit side by side, each depth + columns + 1 columns wide. With depth 2 and 3 columns,
    // block 1 spans columns 1 to 6 and block 2 spans 7 to 12. Each block's logical rows continue
    // from the previous one's RPTBOTTOM: blocks with 4 and then 3 numbered rows get logical rows 1
    // to 4 and 5 to 7.
    void drawStatistics()
    {
        // The stub is as deep as the deepest item of either tree.
        const int depth = std::max(maxLevel(m_table.RowItems, 1), m_headingDepth);
        std::vector<std::vector<const TDrawItem *>> runs;
        for (const TDrawItem &item : m_table.RowItems) {
            // A flag on the first item starts the first block; no empty block before it.
            if (runs.empty() || item.startsBlock())
                runs.emplace_back();
            runs.back().push_back(&item);
        }
        const int blockCount = int(runs.size());
        int rowNumber = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            BlockFrame frame{int(i) * (depth + m_columns + 1), depth, m_headingDepth, m_columns};
            StatisticsBlock block(m_canvas, frame);
            block.drawCorner();
            block.drawColumns(m_table.ColumnItems);
            const int firstNumber = rowNumber;
            const int lastRow = block.drawRows(runs[i], rowNumber);
            TBlock entry;
            entry.BLOCKID = int(i) + 1;
            entry.STARTROW = frame.letterRow() + 1;
            entry.ENDROW = lastRow;
            entry.STARTCOLUMN = frame.dataColumn(1);
            entry.ENDCOLUMN = frame.lastColumn();
            entry.RPTTOP = m_table.Blocks.empty() ? 1 : m_table.Blocks.back().RPTBOTTOM + 1;
            entry.RPTBOTTOM = entry.RPTTOP - 1 + (rowNumber - firstNumber);
            entry.RPTLEFT = 1;
            entry.RPTRIGHT = m_columns;
            m_table.Blocks.push_back(entry);
            sizeColumns(frame, blockCount);
            drawBlockLines(frame, lastRow);
            m_usedColumns = frame.lastColumn();
            m_usedRows = std::max(m_usedRows, lastRow);
        }
    }

    // Under auto-fit, the last stub column and every data column share the block's share of the
    // print width that is left after the other stub columns and the row-number column. For
    // example, print width 2000, one block, Depth 2, node width 100, row-number width 80 and 3
    // columns give (2000 - 100 - 80) / 4 = 455. A block with no data columns uses the fallback
    // width, and every result is floored at kMinAutoWidth.
    void sizeColumns(const BlockFrame &frame, int blockCount)
    {
        const TLayoutParams &p = m_table.Params;
        for (int col = frame.Left + 1; col < frame.Left + frame.Depth; ++col)
            m_canvas.width(col, p.HeadingNodeWidth);
        int stubWidth = p.LastHeadingWidth;
        int dataWidth = p.DataColumnWidth;
        if (p.AutoFit) {
            const int w = frame.Columns + 1 < 2
                ? kFallbackWidth
                : (m_printWidth / blockCount - (frame.Depth - 1) * p.HeadingNodeWidth - p.RowNumberWidth)
                    / (frame.Columns + 1);
            stubWidth = dataWidth = autoWidth(w);
        }
        m_canvas.width(frame.Left + frame.Depth, stubWidth);
        m_canvas.width(frame.rowNumberColumn(), p.RowNumberWidth);
        for (int j = 1; j <= frame.Columns; ++j)
            m_canvas.width(frame.dataColumn(j), dataWidth);
    }

    // Draws a thin grid over the letter and data rows, a bottom line under the stub, top lines
    // through the heading rows, and a heavy right edge after the block's last column. That heavy
    // edge runs at least to row kSeparatorEnd.
    void drawBlockLines(const BlockFrame &frame, int lastRow)
    {
        for (int row = frame.letterRow(); row <= lastRow; ++row)
            for (int col = frame.rowNumberColumn(); col <= frame.lastColumn(); ++col)
                for (int edge : {EdgeLeft, EdgeTop, EdgeBottom})
                    m_canvas.border(col, row, edge, LineThin);
        for (int col = frame.Left + 1; col <= frame.rowNumberColumn(); ++col)
            m_canvas.border(col, lastRow, EdgeBottom, LineThin);
        for (int row = kTop + 1; row < frame.letterRow(); ++row)
            for (int col = frame.Left + 1; col <= frame.lastColumn(); ++col)
                m_canvas.border(col, row, EdgeTop, LineThin);
        for (int row = kTop + 1; row <= std::max(kSeparatorEnd, lastRow); ++row)
            m_canvas.border(frame.lastColumn(), row, EdgeRight, LineHeavy);
    }

    // Only the top-level column items get headings, one column each. The block's ENDCOLUMN and
    // RPTRIGHT use the count of all taker items instead. Auto-fit splits the print width evenly,
    // but with fewer than two items the fixed fallback width is used.
    void drawRoster()
    {
        const auto &items = m_table.ColumnItems;
        const int n = int(items.size());
        for (int i = 0; i < n; ++i)
            m_canvas.text(i + 1, kRosterHeadingRow, items[i].NEWNAME, items[i].CONID);
        for (int row = kRosterHeadingRow; row <= kRosterLinedRow; ++row)
            for (int col = 1; col <= n + 1; ++col)
                for (int edge : {EdgeLeft, EdgeTop, EdgeBottom})
                    m_canvas.border(col, row, edge, LineThin);
        const TLayoutParams &p = m_table.Params;
        const int width = !p.AutoFit ? p.DataColumnWidth : n < 2 ? kFallbackWidth : autoWidth(m_printWidth / n);
        for (int col = 1; col <= n; ++col)
            m_canvas.width(col, width);
        TBlock entry;
        entry.BLOCKID = 1;
        entry.STARTROW = kRosterHeadingRow + m_headingDepth;
        entry.ENDROW = kRosterEndRowBase + m_headingDepth;
        entry.STARTCOLUMN = 1;
        entry.ENDCOLUMN = m_columns;
        entry.RPTTOP = 1;
        entry.RPTBOTTOM = kRosterLogicalRows;
        entry.RPTLEFT = 1;
        entry.RPTRIGHT = m_columns;
        m_table.Blocks.push_back(entry);
        m_usedColumns = n;
        m_usedRows = kRosterLastRow;
    }

    // Draws a heavy rule under the information row and, outside roster mode, under the last used
    // row. The outer left and right edges of the used area are cleared.
    void drawLines(bool roster)
    {
        for (int col = 1; col <= m_usedColumns; ++col) {
            m_canvas.border(col, kTop, EdgeBottom, LineHeavy);
            if (!roster)
                m_canvas.border(col, m_usedRows, EdgeBottom, LineHeavy);
        }
        for (int row = 1; row <= m_usedRows; ++row) {
            m_canvas.border(1, row, EdgeLeft, LineNone);
            if (m_usedColumns > 0)
                m_canvas.border(m_usedColumns, row, EdgeRight, LineNone);
        }
    }

    // Every used cell is centred, wrapped and bold at the content size. Only cells without a note
    // are locked, and heading notes hold item CONIDs. This runs before MarkDataCells, so data
    // cells have no note yet when the test is made.
    void formatHeadings()
    {
        const int size = m_table.Params.ContentSize;
        for (int row = 1; row <= m_usedRows; ++row)
            for (int col = 1; col <= m_usedColumns; ++col) {
                m_book.SetCellAlign(col, row, kSheet, AlignCenter | AlignMiddle);
                m_book.SetCellWrap(col, row, kSheet, WrapOn);
                m_book.SetCellFontSize(col, row, kSheet, size);
                m_book.SetCellFontStyle(col, row, kSheet, StyleBold);
                if (m_book.CellNote(col, row, kSheet).isEmpty())
                    m_book.SetCellLocked(col, row, kSheet, CellLocked);
            }
    }

    // Row 1 holds the title over the full width with the "&T" note. Row 2 holds the unit text over
    // the left half and the label with the "&S" note in the last column. With 6 columns, for
    // example, the unit text covers 1 to 3, the period cell 4 to 5 and the label column 6. The
    // period cell with the "&D" note is drawn only when there are more than two columns; otherwise
    // PeriodColumn stays 0 although Period is set to BeginEnd.
    void drawTitleRows()
    {
        const int used = m_book.ColumnCount(kSheet);
        const TLayoutParams &p = m_table.Params;
        m_canvas.merge(1, 1, used, 1);
        m_canvas.text(1, 1, p.Title, QStringLiteral("&T"));
        m_book.SetCellFontSize(1, 1, kSheet, p.TitleSize);
        m_book.SetCellLocked(1, 1, kSheet, CellEditable);

        if (used / 2 >= 1)
            m_canvas.merge(1, 2, used / 2, 2);
        m_canvas.text(1, 2, kUnitText);
        m_canvas.text(used, 2, p.Label, QStringLiteral("&S"));
        m_book.SetCellLocked(used, 2, kSheet, CellEditable);

        m_table.Period = TPeriodChoice::BeginEnd;
        m_table.PeriodColumn = 0;
        if (used > 2) {
            const int col = used / 2 + 1;
            m_canvas.merge(col, 2, used - 1, 2);
            m_canvas.text(col, 2, PeriodText(TPeriodChoice::BeginEnd), QStringLiteral("&D"));
            m_book.SetCellBackColor(col, 2, kSheet, m_book.ColorIndex(MakeRgb(200, 200, 200), true));
            m_table.PeriodColumn = col;
        }
    }

    TDrawnSubTable &m_table;
    Workbook &m_book;
    Canvas m_canvas;
    const TextMeasure &m_measure;
    int m_headingDepth = 0;
    int m_columns = 0;
    int m_printWidth = 0;
    int m_usedColumns = 0;
    int m_usedRows = 0;
};

} // namespace

void NormaliseFlags(TDrawnSubTable &table)
{
    normaliseFlags(table.RowItems, true);
    normaliseFlags(table.ColumnItems, false);
}

// Flags are normalised before drawing reads them.
void DrawSubTable(TDrawnSubTable &table, const sheet::TextMeasure &measure)
{
    NormaliseFlags(table);
    TableDrawing(table, measure).draw();
}

// Each data cell's note gives its logical position, counted from the block's start plus RPTTOP and
// RPTLEFT. For example, in a block with STARTROW 6 and RPTTOP 5, row 7 in the block's second
// column gets "@6.2". Block ranges are clipped to the sheet's size. With notesOnly set, the
// colours and formats are left alone.
void MarkDataCells(TDrawnSubTable &table, bool notesOnly)
{
    Workbook &book = table.Book;
    const int back = notesOnly ? -1 : book.ColorIndex(MakeRgb(255, 200, 200), true);
    // Roster cells take text; statistics cells take whole numbers.
    const NumberFormat number = table.isRosterMode() ? NumberFormat::Text : NumberFormat::WholeNumber;
    for (const TBlock &b : table.Blocks) {
        const int lastRow = std::min(b.ENDROW, book.RowCount(kSheet));
        const int lastCol = std::min(b.ENDCOLUMN, book.ColumnCount(kSheet));
        for (int row = b.STARTROW; row <= lastRow; ++row)
            for (int col = b.STARTCOLUMN; col <= lastCol; ++col) {
                book.SetCellNote(col, row, kSheet,
                    QStringLiteral("@%1.%2").arg(row - b.STARTROW + b.RPTTOP).arg(col - b.STARTCOLUMN + b.RPTLEFT));
                if (notesOnly)
                    continue;
                book.SetCellBackColor(col, row, kSheet, back);
                book.SetCellAlign(col, row, kSheet, AlignRight | AlignMiddle);
                book.SetCellFontStyle(col, row, kSheet, 0);
                book.SetCellNumberFormat(col, row, kSheet, number);
            }
    }
}

// The font sizes offered, in ascending order from 5 to 72.
QStringList LayoutFontSizes()
{
    return QStringLiteral("5.6.7.8.9.10.11.12.14.16.18.20.22.24.26.28.30.36.42.48.72").split(u'.');
}

// Restores only the data-cell notes, leaving formats as stored. A statistics table with a single
// sheet gets a second 9-column by 20-row sheet. The modified flag is cleared afterwards so this
// setup does not count as a user edit.
void OpenForDrawing(TDrawnSubTable &table)
{
    MarkDataCells(table, true);
    sheet::Workbook &book = table.Book;
    if (!table.isRosterMode() && book.SheetCount() == 1) {
        book.InsertSheet(1, 1);
        book.SetSheetLabel(1, QStringLiteral("指标解释"));
        book.SetColumnCount(9, 1);
        book.SetRowCount(20, 1);
    }
    book.SetCurrentSheet(0);
    book.ClearModified();
}

// None gives an empty string. BeginEnd, and any value the switch does not list, falls through to
// the begin-end text.
QString PeriodText(TPeriodChoice choice)
{
    switch (choice) {
    case TPeriodChoice::None:
        return {};
    case TPeriodChoice::End:
        return QStringLiteral("报告期--截止日期");
    case TPeriodChoice::BeginEnd:
        break;
    }
    return QStringLiteral("报告期--起止日期");
}

} // namespace reports
