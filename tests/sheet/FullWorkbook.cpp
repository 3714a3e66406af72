/*
 * Builds one fixed workbook that exercises the model for the file and export tests, and turns a
 * workbook into file bytes with SaveOf. The book ends with three sheets. The first sheet carries a
 * merged and styled title, column widths, a row height, frozen panes, colours, borders, notes,
 * number formats, wrapped and locked text and a picture. The third sheet has its grid hidden, the
 * current sheet is set to 1, and print settings are applied last. The widget test loads
 * SaveOf(FullWorkbook()) into the grid window to check how it is painted.
 */
#include "FullWorkbook.h"

#include "sheet/WorkbookFile.h"

using namespace sheet;

namespace sheettest {

QByteArray RedPixelPng()
{
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
}

Workbook FullWorkbook()
{
    Workbook b;
    // Cell setters take column, row and sheet, with columns and rows counted from 1 and sheets
    // from 0. After this insert, labels and settings below address sheets 0, 1 and 2.
    b.InsertSheet(1, 2);
    b.SetSheetLabel(0, QStringLiteral("统计表"));
    b.SetSheetLabel(1, QStringLiteral("指标解释"));
    b.SetColumnCount(8, 0);
    b.SetRowCount(12, 0);
    b.SetColumnWidth(0, 300, 1, 0);
    b.SetColumnWidth(1, 150, 2, 0);
    b.SetRowHeight(1, 40, 1, 0);
    b.SetFrozen(3, 1, 0);
    b.SetShowGrid(false, 2);
    b.SetColumnCount(3, 2);

    b.MergeCells(1, 1, 8, 1, 0);
    b.SetCellText(1, 1, 0, QStringLiteral("党员统计表"));
    b.SetCellNote(1, 1, 0, QStringLiteral("&T"));
    // FontIndex and ColorIndex return table indices, and the cell setters take those indices
    // rather than names or colour values.
    const int hei = b.FontIndex(QStringLiteral("黑体"), true);
    b.SetCellFont(1, 1, 0, hei);
    b.SetCellFontSize(1, 1, 0, 18);
    b.SetCellFontStyle(1, 1, 0, StyleBold | StyleUnderline);
    b.SetCellAlign(1, 1, 0, AlignCenter | AlignMiddle);

    b.MergeCells(1, 2, 2, 3, 0);
    b.SetCellText(1, 2, 0, QStringLiteral("项目"));
    b.SetCellWrap(1, 2, 0, WrapOn);
    b.SetCellLocked(1, 2, 0, CellLocked);
    const int pink = b.ColorIndex(MakeRgb(255, 200, 200), true);
    const int blue = b.ColorIndex(MakeRgb(0, 0, 200), true);
    // Columns 3 to 5 of row 4 get numbers 300.25, 400.25 and 500.25, notes "@1.1" to "@1.3", thin
    // left, top and right lines, and a heavy bottom line.
    for (int col = 3; col <= 5; ++col) {
        b.SetCellNumber(col, 4, 0, col * 100 + 0.25);
        b.SetCellBackColor(col, 4, 0, pink);
        b.SetCellTextColor(col, 4, 0, blue);
        b.SetCellAlign(col, 4, 0, AlignRight | AlignMiddle);
        b.SetCellNote(col, 4, 0, QStringLiteral("@1.%1").arg(col - 2));
        for (int edge = EdgeLeft; edge <= EdgeBottom; ++edge)
            b.SetCellBorder(col, 4, 0, edge, edge == EdgeBottom ? LineHeavy : LineThin);
    }
    b.SetCellNumber(6, 4, 0, 0.1 + 0.2); // not a short decimal: must come back bit for bit
    b.SetCellNumber(7, 4, 0, 2.6);
    // 2.6 under a whole-number format keeps the stored number apart from how it is shown. "007" is
    // set as text so its leading zeros have to survive.
    b.SetCellNumberFormat(7, 4, 0, NumberFormat::WholeNumber);
    b.SetCellText(8, 4, 0, QStringLiteral("007"));
    b.SetCellNumberFormat(8, 4, 0, NumberFormat::Text);
    b.SetCellText(3, 5, 0, QStringLiteral("两行\n文字"));
    b.SetCellFontStyle(4, 5, 0, StyleItalic);
    b.SetCellPicture(5, 6, 0, b.AddImage(RedPixelPng()));

    b.SetCellText(2, 3, 1, QStringLiteral("解释"));
    b.SetCurrentSheet(1);

    PrintSettings print;
    // Each margin has a different value, so two swapped margins would not compare equal after a
    // round trip.
    print.Orientation = 1;
    print.MarginLeft = 100;
    print.MarginTop = 120;
    print.MarginRight = 140;
    print.MarginBottom = 160;
    print.Scope = 0;
    b.SetPrint(print);
    return b;
}

QByteArray SaveOf(const Workbook &book)
{
    return SaveWorkbook(book);
}

} // namespace sheettest
