// A workbook printed into a PDF file: the sheets its print scope names, cut
// into pages with the frozen rows repeated. Needs a GUI application (fonts);
// offscreen will do.
#pragma once

#include <QString>

namespace sheet {

class Workbook;

bool PrintWorkbookPdf(const Workbook &book, const QString &fileName);

} // namespace sheet
