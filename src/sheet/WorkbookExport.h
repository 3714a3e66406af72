// Exports of a workbook for people: an Excel workbook (.xlsx) and an HTML
// page. Both write every sheet with its merges, values, fonts, fills,
// lines, widths and heights; the hidden cell notes stay behind. A failed
// export throws svc::TExportError and leaves no file.
#pragma once

#include "sheet/Workbook.h"

#include <QString>

namespace sheet {

void ExportExcel(const Workbook &book, const QString &fileName);
void ExportHtml(const Workbook &book, const QString &fileName);

// True for text that an export writes as a number: plain decimal notation
// without a leading zero, so that codes such as "001" stay text.
bool LooksLikeNumber(const QString &text, double *value = nullptr);

// Sheet names as Excel takes them: at most 31 characters, none of []:*?/\,
// unique regardless of case.
QStringList ExcelSheetNames(const Workbook &book);

} // namespace sheet
