// A run's grid on a workbook (sheet 0: row 1 the column headers, column 1
// the row headers, light green), its exports, and what a chart takes from
// the selected cells.
#pragma once

#include "statistics/StatResult.h"

namespace sheet {
class SheetSelection;
class Workbook;
} // namespace sheet

namespace stats {

void FillStatWorkbook(sheet::Workbook &book, const TStatResult &result);

// Writes the workbook to an Excel file under a title row (merged over all
// columns, centred, bold, size 16), which is removed again whatever
// happens. Throws svc::TExportError.
void ExportStatWorkbook(sheet::Workbook &book, const QString &title, const QString &fileName);

// The result as comma-separated values ("*.csv") or an Excel workbook
// (anything else), by the file name's suffix. Throws svc::TExportError.
void WriteStatFile(const TStatResult &result, const QString &fileName);

// One row or one column of selected data cells for the chart window.
struct TStatChartData {
    QString Message; // why nothing can be charted, or empty
    QStringList Values;
    QStringList Labels;
    QString Title;
};

// The selected cells walked from the first to the last: one data row or
// one data column, "0" cells left out when skipZero; otherwise the message.
TStatChartData ChartData(
    const sheet::Workbook &book, sheet::SheetSelection selection, const QString &title, bool skipZero);

} // namespace stats
