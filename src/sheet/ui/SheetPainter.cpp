/*
 * Paints a rectangular block of one sheet in layers: white fill, cell backgrounds, grid lines,
 * merges as single cells, values and pictures, borders, then selection shading and the
 * current-cell frame. Every position comes from rectOf, which measures along the sheet's column
 * and row axes from the block's top-left cell placed at the origin. Fonts are cached per format
 * index for the painter's lifetime. The painter keeps references to the workbook and the sheet, so
 * both must outlive it.
 */
#include "sheet/ui/SheetPainter.h"

#include "sheet/SheetSelection.h"

#include <QImage>
#include <QPainter>

namespace sheet {

// The sheet is looked up and dereferenced once here, so the index must name an existing sheet.
SheetPainter::SheetPainter(const Workbook &book, int sheet) : m_book(book), m_sheet(sheet), m_data(*book.sheetAt(sheet))
{ }

// Builds and caches the font of a format index: the family comes from the workbook's font table,
// the size is converted to pixels (11 pt gives 14.67, rounded to 15), and bold, italic and
// underline come from the style bits. Later calls return the cached font, so format changes made
// after the first call are not seen.
QFont SheetPainter::fontOf(std::uint32_t format)
{
    const auto it = m_fonts.constFind(format);
    if (it != m_fonts.constEnd())
        return *it;
    const CellFormat &f = m_book.formatAt(format);
    QFont font(m_book.FontName(f.Font));
    font.setPixelSize(std::max(1, int(f.FontSize * 96.0 / 72.0 + 0.5)));
    font.setBold(f.Style & StyleBold);
    font.setItalic(f.Style & StyleItalic);
    font.setUnderline(f.Style & StyleUnderline);
    m_fonts.insert(format, font);
    return font;
}

// Right alignment wins over center, which wins over left. Top wins over bottom, with vertical
// center when neither is set. Wrapping is added only for WrapOn.
int SheetPainter::textFlags(const CellFormat &f)
{
    int flags = 0;
    flags |= f.Align & AlignRight ? Qt::AlignRight : f.Align & AlignCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= f.Align & AlignTop ? Qt::AlignTop : f.Align & AlignBottom ? Qt::AlignBottom : Qt::AlignVCenter;
    if (f.Wrap == WrapOn)
        flags |= Qt::TextWordWrap;
    return flags;
}

// x and y are measured from the block's first column and row; width and height run from the
// range's first index to one past its last. A merge that starts left of or above the block gets a
// negative offset, so its rectangle reaches past the origin.
QRect SheetPainter::rectOf(const CellRange &range, QPoint origin, const CellRange &block) const
{
    const long long x = m_data.Widths.offset(range.Col1) - m_data.Widths.offset(block.Col1);
    const long long y = m_data.Heights.offset(range.Row1) - m_data.Heights.offset(block.Row1);
    const long long w = m_data.Widths.offset(range.Col2 + 1) - m_data.Widths.offset(range.Col1);
    const long long h = m_data.Heights.offset(range.Row2 + 1) - m_data.Heights.offset(range.Row1);
    return QRect(origin.x() + int(x), origin.y() + int(y), int(w), int(h));
}

void SheetPainter::paintValue(QPainter &painter, const Cell &cell, const QRect &rect)
{
    const CellFormat &f = m_book.formatAt(cell.Format);
    // A picture is drawn first, scaled to the cell less two pixels with its aspect kept and
    // centred. Bytes that fail to load are skipped silently, and any value is still drawn on top.
    if (cell.Extra && cell.Extra->Picture >= 0) {
        QImage image;
        if (image.loadFromData(m_book.Image(cell.Extra->Picture)) && !image.isNull()) {
            const QSize size = image.size().scaled(rect.size() - QSize(2, 2), Qt::KeepAspectRatio);
            painter.drawImage(QRect(rect.center() - QPoint(size.width() / 2, size.height() / 2), size), image);
        }
    }
    // Cells without a value stop here, after their picture.
    if (!cell.holdsValue())
        return;
    painter.setFont(fontOf(cell.Format));
    const auto color = m_book.Color(f.TextColor);
    painter.setPen(color ? QColor::fromRgb(*color) : QColor(Qt::black));
    // The clip is saved and intersected with the cell so text cannot spill into neighbours;
    // restore undoes it for the next cell.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    int flags = textFlags(f);
    // Numbers without an alignment of their own stand right, as in any spreadsheet.
    if (cell.IsNumber && !(f.Align & AlignHorizontalMask))
        flags = (flags & ~Qt::AlignLeft) | Qt::AlignRight;
    // Text is inset 3 pixels on each side and 1 above and below.
    painter.drawText(rect.adjusted(3, 1, -3, -1), flags, m_book.DisplayText(cell));
    painter.restore();
}

// The table lists the left, top, right and bottom edges and is indexed by the edge value. Right
// and bottom lines lie one pixel past right() and bottom(), on the cell's outer boundary. Heavy
// lines are 2 pixels wide and all others 1.
void SheetPainter::paintBorders(QPainter &painter, const CellFormat &f, const QRect &r)
{
    const QPoint corners[4][2] = {{r.topLeft(), r.bottomLeft() + QPoint(0, 1)},
        {r.topLeft(), r.topRight() + QPoint(1, 0)}, {r.topRight() + QPoint(1, 0), r.bottomRight() + QPoint(1, 1)},
        {r.bottomLeft() + QPoint(0, 1), r.bottomRight() + QPoint(1, 1)}};
    for (int edge = EdgeLeft; edge <= EdgeBottom; ++edge) {
        const int line = f.Border[size_t(edge)];
        if (line == LineNone)
            continue;
        painter.setPen(QPen(Qt::black, line == LineHeavy ? 2 : 1));
        painter.drawLine(corners[edge][0], corners[edge][1]);
    }
}

void SheetPainter::paint(QPainter &painter, QPoint origin, const CellRange &block, const PaintOptions &options)
{
    const QRect area = rectOf(block, origin, block);
    painter.fillRect(area, Qt::white);

    // Only merges touching the block are kept. Cells inside them are skipped in the per-cell
    // passes and painted through the merge instead.
    std::vector<CellRange> merges;
    for (const CellRange &m : m_data.Merges)
        if (m.intersects(block))
            merges.push_back(m);
    auto inMerge = [&](int col, int row) {
        return std::any_of(merges.begin(), merges.end(), [&](const CellRange &m) { return m.contains(col, row); });
    };
    // A cell's own background wins; otherwise a locked cell gets ReadOnlyColor when it is valid.
    // An invalid colour means no fill.
    auto backgroundOf = [&](const CellFormat &f) -> QColor {
        if (const auto color = m_book.Color(f.BackColor))
            return QColor::fromRgb(*color);
        if (f.Locked == Lock::CellLocked && options.ReadOnlyColor.isValid())
            return options.ReadOnlyColor;
        return QColor();
    };

    // Backgrounds of the cells that have one.
    const auto firstRow = m_data.Rows.lower_bound(block.Row1);
    // Rows are ordered by number, so this range covers exactly the stored rows from Row1 to Row2.
    const auto endRow = m_data.Rows.upper_bound(block.Row2);
    for (auto r = firstRow; r != endRow; ++r)
        for (const Cell &c : r->second) {
            if (c.Column < block.Col1 || c.Column > block.Col2 || inMerge(c.Column, r->first))
                continue;
            const QColor back = backgroundOf(m_book.formatAt(c.Format));
            if (back.isValid())
                painter.fillRect(rectOf({c.Column, r->first, c.Column, r->first}, origin, block), back);
        }

    // The grid, then merges painted over it as single cells.
    if (options.Grid) {
        // Each grid line lies on the last pixel of its column or row, summed from the axis sizes.
        // For example, widths 64 and 80 from x = 0 give lines at 63 and 143.
        painter.setPen(QColor(218, 220, 224));
        long long x = area.left();
        for (int col = block.Col1; col <= block.Col2; ++col) {
            x += m_data.Widths.size(col);
            painter.drawLine(QPoint(int(x) - 1, area.top()), QPoint(int(x) - 1, area.bottom()));
        }
        long long y = area.top();
        for (int row = block.Row1; row <= block.Row2; ++row) {
            y += m_data.Heights.size(row);
            painter.drawLine(QPoint(area.left(), int(y) - 1), QPoint(area.right(), int(y) - 1));
        }
    }
    for (const CellRange &m : merges) {
        const QRect rect = rectOf(m, origin, block);
        const QColor back = backgroundOf(m_book.format(m.Col1, m.Row1, m_sheet));
        // A merge is filled with its top-left cell's background, or white, which hides the grid
        // inside it. With the grid on, its last pixel row and column are left unfilled so its
        // outer grid lines stay visible.
        painter.fillRect(rect.adjusted(0, 0, options.Grid ? -1 : 0, options.Grid ? -1 : 0),
            back.isValid() ? back : QColor(Qt::white));
    }

    // Values: each cell's own, a merge's from its top-left cell.
    for (auto r = firstRow; r != endRow; ++r)
        for (const Cell &c : r->second)
            if (c.Column >= block.Col1 && c.Column <= block.Col2 && !inMerge(c.Column, r->first))
                paintValue(painter, c, rectOf({c.Column, r->first, c.Column, r->first}, origin, block));
    // A merge shows its top-left cell's value across the whole merged rectangle; if that cell does
    // not exist, no value is shown.
    for (const CellRange &m : merges)
        if (const Cell *corner = m_book.cellAt(m.Col1, m.Row1, m_sheet))
            paintValue(painter, *corner, rectOf(m, origin, block));

    // Lines: every cell's own edges.
    for (auto r = firstRow; r != endRow; ++r)
        for (const Cell &c : r->second) {
            if (c.Column < block.Col1 || c.Column > block.Col2)
                continue;
            const CellFormat &f = m_book.formatAt(c.Format);
            // Cells with default borders are skipped. Borders come after fills and text so those
            // cannot cover them.
            if (f.Border != CellFormat{}.Border)
                paintBorders(painter, f, rectOf({c.Column, r->first, c.Column, r->first}, origin, block));
        }

    if (options.Selection) {
        const QColor shade(26, 115, 232, 40);
        for (const CellRange &s : options.Selection->Ranges()) {
            // Each selected range is clipped to the block. A range wholly outside leaves Col1 >
            // Col2 or Row1 > Row2 and is skipped.
            const CellRange visible{std::max(s.Col1, block.Col1), std::max(s.Row1, block.Row1),
                std::min(s.Col2, block.Col2), std::min(s.Row2, block.Row2)};
            if (visible.Col1 <= visible.Col2 && visible.Row1 <= visible.Row2)
                painter.fillRect(rectOf(visible, origin, block), shade);
        }
        const int col = options.Selection->CurrentColumn();
        const int row = options.Selection->CurrentRow();
        // The current cell is widened to its merge, if it has one, and framed with a 2-pixel pen
        // inset by one pixel.
        const CellRange current = m_book.MergedRange(col, row, m_sheet);
        if (current.intersects(block)) {
            painter.setPen(QPen(QColor(26, 115, 232), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rectOf(current, origin, block).adjusted(1, 1, -1, -1));
        }
    }
}

} // namespace sheet
