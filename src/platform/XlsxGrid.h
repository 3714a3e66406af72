// The Excel workbook of a grid export (.xlsx through libxlsxwriter).
#pragma once

#include "platform/GridTable.h"

namespace svc {

// One sheet: the titles in bold in the first row, then every row; numbers
// as numbers, everything else as text so codes keep their leading zeros.
// Throws TExportError; a failed write leaves no file.
void WriteXlsx(const TGridTable &table, const QString &fileName);

} // namespace svc
