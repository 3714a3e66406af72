#include "rosters/ui/RosterPdf.h"

#include "sheet/Workbook.h"
#include "sheet/ui/SheetPrinter.h"

#include <QPdfWriter>

namespace rosters {

bool PrintRosterPdf(const sheet::Workbook &book, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Tessaly"));
    writer.setTitle(book.SheetLabel(book.CurrentSheet()));
    return sheet::SheetPrinter(book).print(writer, book.CurrentSheet());
}

} // namespace rosters
