/*
 * Lays out each roster sheet in a workbook as soon as it is read, and builds a whole roster into
 * one. BuildRosterWorkbook wraps the caller's SheetRead so that every sheet ReadRoster hands over
 * is first written by WriteRosterSheet and only then passed on. Its stop flag is a local that
 * stays false, so such a run goes on until the limits or an error end it. Afterwards the first
 * sheet is made current and the kind's paper setting is applied.
 */
#include "rosters/RosterSheetWriter.h"

#include "sheet/TextMeasure.h"
#include "sheet/Workbook.h"

namespace rosters {

namespace {

// Draws a thin line on every edge value from EdgeLeft to EdgeBottom inclusive, for one cell of one
// sheet.
void boxed(sheet::Workbook &book, int col, int row, int index)
{
    for (int edge = sheet::EdgeLeft; edge <= sheet::EdgeBottom; ++edge)
        book.SetCellBorder(col, row, index, edge, sheet::LineThin);
}

} // namespace

void WriteRosterSheet(
    sheet::Workbook &book, const QStringList &headings, const TRosterSheet &data, const sheet::TextMeasure &measure)
{
    const int s = data.Index;
    // Appends as many sheets as index s needs. With one sheet and s = 3 this inserts 3 - 1 + 1 = 3
    // sheets at the end, so the count becomes 4.
    if (s >= book.SheetCount())
        book.InsertSheet(book.SheetCount(), s - book.SheetCount() + 1);
    // Column 1 holds the record number and each heading takes one column after it. With 5 headings
    // the table spans columns 1 to 6.
    const int lastColumn = int(headings.size()) + 1;
    const int records = int(data.Rows.size());
    book.SetSheetLabel(s, data.Label);
    book.SetColumnCount(lastColumn + 1, s);
    book.SetRowCount(records + 3, s);

    book.SetCellText(1, 1, s, data.Title);
    book.SetCellAlign(1, 1, s, sheet::AlignCenter | sheet::AlignMiddle);
    book.SetCellFontSize(1, 1, s, 16);
    book.MergeCells(1, 1, lastColumn, 1, s);

    for (int col = 1; col <= lastColumn; ++col) {
        // Heading col sits at headings[col - 2], because column 1 is the number column.
        book.SetCellText(col, 2, s, col == 1 ? QStringLiteral("序号") : headings[col - 2]);
        book.SetCellAlign(col, 2, s, sheet::AlignCenter | sheet::AlignMiddle);
        book.SetCellWrap(col, 2, s, sheet::WrapOn);
        boxed(book, col, 2, s);
    }
    for (int i = 1; i <= records; ++i) {
        const int row = i + 2;
        book.SetCellNumber(1, row, s, i);
        book.SetCellAlign(1, row, s, sheet::AlignCenter | sheet::AlignMiddle);
        boxed(book, 1, row, s);
        // Rows are 0-based while records start at row 3, so record i comes from Rows[i - 1].
        const QStringList &values = data.Rows[size_t(i - 1)];
        for (int col = 2; col <= lastColumn; ++col) {
            // QStringList::value gives an empty string past the end, so a row shorter than the
            // headings leaves blank cells instead of reading out of range.
            book.SetCellText(col, row, s, values.value(col - 2));
            book.SetCellNumberFormat(col, row, s, sheet::NumberFormat::Text);
            book.SetCellWrap(col, row, s, sheet::WrapOn);
            book.SetCellAlign(col, row, s, sheet::AlignLeft | sheet::AlignMiddle);
            boxed(book, col, row, s);
        }
    }
    for (int col = 1; col <= lastColumn; ++col) {
        book.FitWidth(col, s, measure);
        // Fits each column to its content, then caps it and adds 2. A fitted width of 200 becomes
        // 152; a width of 80 becomes 82.
        book.SetColumnWidth(1, std::min(book.ColumnWidth(1, col, s), kRosterColumnWidthCap) + 2, col, s);
    }
    // The merged title keeps its room: a narrow table widens its last column.
    int tableWidth = 0;
    for (int col = 1; col <= lastColumn; ++col)
        tableWidth += book.ColumnWidth(1, col, s);
    // The title is measured in its own font at size 16, plus 8. With a title of 400 and a table of
    // 300, the last column grows by 100.
    const int titleWidth = measure.textSize(data.Title, book.FontName(book.CellFont(1, 1, s)), 16, 0, 0).width() + 8;
    if (titleWidth > tableWidth)
        book.SetColumnWidth(1, book.ColumnWidth(1, lastColumn, s) + titleWidth - tableWidth, lastColumn, s);
    // Heights are fitted only after every width is final, covering the title, heading and record
    // rows.
    for (int row = 1; row <= records + 2; ++row)
        book.FitHeight(row, s, measure);
    book.SetFrozen(2, 1, s);
}

TRosterOutcome BuildRosterWorkbook(db::Connection &connection, const TRosterWork &work, const TRosterLimits &limits,
    sheet::Workbook &book, const TRosterCallbacks &callbacks, const sheet::TextMeasure *measure)
{
    // Used only when the caller passes no measure.
    const sheet::EstimatedTextMeasure estimate;
    const sheet::TextMeasure &sizes = measure ? *measure : estimate;
    // Nothing sets this flag, so ReadRoster is never asked to stop early.
    const std::atomic<bool> never{false};
    TRosterCallbacks writing = callbacks;
    // The sheet is written before the caller's callback runs, and it is moved to that callback
    // only after writing, so the callback gets it intact.
    writing.SheetRead = [&](TRosterSheet &&data) {
        WriteRosterSheet(book, work.Headings, data, sizes);
        if (callbacks.SheetRead)
            callbacks.SheetRead(std::move(data));
    };
    const TRosterOutcome outcome = ReadRoster(connection, work, limits, never, writing);
    // The sheets were written in read order; this shows the first one.
    book.SetCurrentSheet(0);
    ApplyRosterPaper(book, work.Kind);
    return outcome;
}

// Every kind other than "PartyOrg" keeps the workbook's current orientation.
void ApplyRosterPaper(sheet::Workbook &book, const QString &kind)
{
    if (kind == u"PartyOrg")
        book.SetPaperOrientation(1);
}

} // namespace rosters
