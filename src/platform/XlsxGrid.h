// The Excel workbook of a grid export (.xlsx through libxlsxwriter).
#pragma once

#include "platform/GridRows.h"

namespace svc {

// One sheet: the titles in bold in the first row, then every row; numbers
// as numbers, everything else as text so codes keep their leading zeros.
// The rows are written as they come, in libxlsxwriter's constant-memory
// mode, telling written the rows so far (its false cancels with TAppError
// Cancelled). Throws TExportError; a failed or cancelled write leaves no
// file.
void WriteXlsx(IGridRows &rows, const QString &fileName, const TGridRowsWritten &written = {});

} // namespace svc
