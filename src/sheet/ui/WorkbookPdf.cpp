/*
 * Writes a workbook to a PDF file at 300 dpi, titled with the current sheet's label, by printing
 * it through SheetPrinter with the current sheet passed as the one a current-sheet scope selects.
 */
#include "sheet/ui/WorkbookPdf.h"

#include "sheet/Workbook.h"
#include "sheet/ui/SheetPrinter.h"

#include <QPdfWriter>

namespace sheet {

bool PrintWorkbookPdf(const Workbook &book, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Tessaly"));
    writer.setTitle(book.SheetLabel(book.CurrentSheet()));
    return SheetPrinter(book).print(writer, book.CurrentSheet());
}

} // namespace sheet
