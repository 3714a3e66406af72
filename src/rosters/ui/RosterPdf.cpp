/*
 * Passes the roster workbook straight to the shared workbook PDF printer.
 */
#include "rosters/ui/RosterPdf.h"

#include "sheet/ui/WorkbookPdf.h"

namespace rosters {

bool PrintRosterPdf(const sheet::Workbook &book, const QString &fileName)
{
    return sheet::PrintWorkbookPdf(book, fileName);
}

} // namespace rosters
