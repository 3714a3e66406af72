// Sheets on paper: cut into pages across and down (the frozen rows repeat
// at the top of every page as headings), painted by SheetPainter onto any
// paged device — a printer, a PDF file, the print preview.
#pragma once

#include "sheet/Workbook.h"

#include <QSize>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace sheet {

struct PrintPage {
    int Sheet = 0;
    CellRange Cells; // the body of the page
    int TitleRows = 0; // rows 1..TitleRows painted above the body
};

class SheetPrinter {
public:
    explicit SheetPrinter(const Workbook &book) : m_book(book) { }

    // The pages of one sheet for a printable area in sheet pixels, across
    // first, then down; only the used part of the sheet is printed.
    std::vector<PrintPage> paginate(int sheet, QSize printable) const;
    void paintPage(QPainter &painter, const PrintPage &page) const;

    // Sets the device's paper and margins from the workbook and prints the
    // sheets the print scope names (current sheet or all). False when the
    // device cannot be painted on.
    bool print(QPagedPaintDevice &device, int currentSheet) const;

private:
    CellRange usedRange(int sheet) const;
    const Workbook &m_book;
};

} // namespace sheet
