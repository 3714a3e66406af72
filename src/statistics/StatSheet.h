// A run's grid on a workbook (sheet 0: row 1 the column headers, column 1
// the row headers, light green), its exports, and what a chart takes from
// the selected cells.
#pragma once

#include "statistics/StatResult.h"

#include <utility>

namespace sheet {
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

// Grid places (column, row) of the selected cells, from the first to the last.
using TCellPlaces = std::vector<std::pair<int, int>>;

// One data row or one data column of the selected cells, "0" cells left out
// when skipZero; otherwise the message that refuses the selection.
TStatChartData ChartData(const sheet::Workbook &book, const TCellPlaces &selected, const QString &title, bool skipZero);

} // namespace stats
