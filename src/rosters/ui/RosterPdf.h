// A roster printed into a PDF file: every sheet the workbook's print scope
// names, with the heading rows repeated on each page. Needs a GUI application
// (fonts), offscreen will do.
#pragma once

#include <QString>

namespace sheet {
class Workbook;
}

namespace rosters {

bool PrintRosterPdf(const sheet::Workbook &book, const QString &fileName);

} // namespace rosters
