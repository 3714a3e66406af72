// Paints a block of a sheet's cells: backgrounds, grid, merges, texts,
// pictures and lines. The widget paints its panes with it and the printer
// its pages, so screen and paper show the same. Units are sheet pixels
// (96 per inch); a printer's painter is scaled to them.
#pragma once

#include "sheet/Workbook.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>

class QPainter;

namespace sheet {

class SheetSelection;

struct PaintOptions {
    bool Grid = true;
    QColor ReadOnlyColor; // background of locked cells without their own, if valid
    const SheetSelection *Selection = nullptr; // shaded when given
};

class SheetPainter {
public:
    SheetPainter(const Workbook &book, int sheet);

    // Paints cells so that the top-left corner of (cells.Col1, cells.Row1)
    // lands on origin; merges reaching into the block are painted whole
    // (the caller clips).
    void paint(QPainter &painter, QPoint origin, const CellRange &cells, const PaintOptions &options);

    // The font a format shows, sized in sheet pixels.
    QFont fontOf(std::uint32_t format);
    static int textFlags(const CellFormat &format);

private:
    QRect rectOf(const CellRange &range, QPoint origin, const CellRange &block) const;
    void paintValue(QPainter &painter, const Cell &cell, const QRect &rect);
    void paintBorders(QPainter &painter, const CellFormat &format, const QRect &rect);

    const Workbook &m_book;
    int m_sheet;
    const Sheet &m_data;
    QHash<std::uint32_t, QFont> m_fonts;
};

} // namespace sheet
