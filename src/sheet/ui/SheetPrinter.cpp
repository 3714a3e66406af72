/*
 * Prints a workbook's sheets on a paged device. print sets the page layout from the workbook's
 * print settings, scales the painter so one unit is a sheet pixel, and walks the sheets in scope.
 * For each sheet, paginate cuts the used range into column spans and row bands that fit the
 * printable size, and paintPage draws each page with a fresh SheetPainter and the grid off. Frozen
 * rows become title rows, repeated above every row band after the first.
 */
#include "sheet/ui/SheetPrinter.h"

#include "sheet/ui/SheetPainter.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace sheet {

// The used range always starts at 1,1. It reaches the last cell with a value, an extra, a
// non-default border or a background, and the far corner of every merge; an empty sheet gives
// 1,1,1,1.
CellRange SheetPrinter::usedRange(int sheet) const
{
    const Sheet &s = *m_book.sheetAt(sheet);
    CellRange used{1, 1, 1, 1};
    for (const auto &[row, cells] : s.Rows)
        for (const Cell &c : cells) {
            const CellFormat &f = m_book.formatAt(c.Format);
            if (!c.holdsValue() && !c.Extra && f.Border == CellFormat{}.Border && f.BackColor < 0)
                continue;
            used.Col2 = std::max(used.Col2, c.Column);
            used.Row2 = std::max(used.Row2, row);
        }
    for (const CellRange &m : s.Merges) {
        used.Col2 = std::max(used.Col2, m.Col2);
        used.Row2 = std::max(used.Row2, m.Row2);
    }
    return used;
}

std::vector<PrintPage> SheetPrinter::paginate(int sheet, QSize printable) const
{
    const Sheet &s = *m_book.sheetAt(sheet);
    const CellRange used = usedRange(sheet);
    // At most Row2 - 1 frozen rows repeat, so each page keeps a body row; titleHeight is the pixel
    // height of rows 1 to titleRows.
    const int titleRows = std::min(s.FrozenRows, used.Row2 - 1);
    const long long titleHeight = s.Heights.offset(titleRows + 1);

    // Cut a run of indices into spans that fit; an index larger than the
    // space still gets a span of its own.
    auto cut = [](int first, int last, long long space, const Axis &axis) {
        std::vector<std::pair<int, int>> spans;
        int start = first;
        while (start <= last) {
            int end = start;
            // A span grows while the next index still fits: offset(end + 2) - offset(start) is the
            // size of start to end + 1. Widths 100, 100, 100 in a space of 250 give spans 1-2 and
            // 3.
            while (end < last && axis.offset(end + 2) - axis.offset(start) <= space)
                ++end;
            spans.emplace_back(start, end);
            start = end + 1;
        }
        return spans;
    };
    const auto columns = cut(1, used.Col2, printable.width(), s.Widths);
    std::vector<std::pair<int, int>> rows;
    if (titleRows > 0) {
        // The first page holds the titles as its own rows; later pages repeat them.
        rows = cut(1, used.Row2, printable.height(), s.Heights);
        if (rows.size() > 1) {
            const int next = rows.front().second + 1;
            // The rest are recut from the next row with the height less the titles, kept at least
            // 1 when the titles fill the page.
            const auto rest = cut(next, used.Row2, std::max<long long>(1, printable.height() - titleHeight), s.Heights);
            // Only the first band of the full-height cut is kept.
            rows.resize(1);
            rows.insert(rows.end(), rest.begin(), rest.end());
        }
    } else {
        rows = cut(1, used.Row2, printable.height(), s.Heights);
    }
    std::vector<PrintPage> pages;
    // Pages run across, then down. The first row band gets no title rows because it already starts
    // at row 1.
    for (size_t r = 0; r < rows.size(); ++r)
        for (const auto &[c1, c2] : columns)
            pages.push_back({sheet, CellRange{c1, rows[r].first, c2, rows[r].second}, r == 0 ? 0 : titleRows});
    return pages;
}

// Titles, when present, are painted first at the top, clipped to the page's column span and the
// titles' height. The body is placed below them, using the same columns so the two line up.
void SheetPrinter::paintPage(QPainter &painter, const PrintPage &page) const
{
    SheetPainter painterOfSheet(m_book, page.Sheet);
    const Sheet &s = *m_book.sheetAt(page.Sheet);
    PaintOptions options;
    options.Grid = false;
    int top = 0;
    if (page.TitleRows > 0) {
        const CellRange titles{page.Cells.Col1, 1, page.Cells.Col2, page.TitleRows};
        const long long height = s.Heights.offset(page.TitleRows + 1);
        painter.save();
        painter.setClipRect(
            QRect(0, 0, int(s.Widths.offset(page.Cells.Col2 + 1) - s.Widths.offset(page.Cells.Col1)), int(height)));
        painterOfSheet.paint(painter, QPoint(0, 0), titles, options);
        painter.restore();
        top = int(height);
    }
    const int width = int(s.Widths.offset(page.Cells.Col2 + 1) - s.Widths.offset(page.Cells.Col1));
    const int height = int(s.Heights.offset(page.Cells.Row2 + 1) - s.Heights.offset(page.Cells.Row1));
    painter.save();
    // The clip is two pixels larger than the body to keep lines on its right and bottom edges;
    // merges reaching beyond the body are cut off.
    painter.setClipRect(QRect(0, top, width + 2, height + 2));
    painterOfSheet.paint(painter, QPoint(0, top), page.Cells, options);
    painter.restore();
}

bool SheetPrinter::print(QPagedPaintDevice &device, int currentSheet) const
{
    const PrintSettings &p = m_book.Print();
    // Paper and margins are stored in tenths of a millimetre and passed on in millimetres, so 2100
    // becomes 210 mm.
    const QPageSize size(QSizeF(p.PaperWidth / 10.0, p.PaperHeight / 10.0), QPageSize::Millimeter);
    const QMarginsF margins(p.MarginLeft / 10.0, p.MarginTop / 10.0, p.MarginRight / 10.0, p.MarginBottom / 10.0);
    device.setPageLayout(QPageLayout(
        size, p.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, margins, QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter draws in sheet pixels (96 per inch) from the top-left of the printable area.
    const double scale = device.logicalDpiX() / 96.0;
    // At 300 dpi the scale is 300 / 96 = 3.125, so a 96-pixel column prints one inch wide.
    painter.scale(scale, scale);
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // The paint rectangle in device pixels, divided back by the scale, gives the printable size in
    // sheet pixels for paginate.
    const QSize printable(int(paint.width() / scale), int(paint.height() / scale));
    bool first = true;
    for (int sheet = 0; sheet < m_book.SheetCount(); ++sheet) {
        // Scope 1 prints only the current sheet; any other value prints every sheet.
        if (p.Scope == 1 && sheet != currentSheet)
            continue;
        for (const PrintPage &page : paginate(sheet, printable)) {
            // Every page after the first starts with newPage.
            if (!first)
                device.newPage();
            first = false;
            paintPage(painter, page);
        }
    }
    return painter.end();
}

} // namespace sheet
