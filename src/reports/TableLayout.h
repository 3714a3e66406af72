// The layout engine of the table-drawing window: draws sheet 0 of a drawn
// sub-table's workbook from its item trees and layout parameters, and
// records the data blocks and the report-period column it drew.
#pragma once

#include "reports/DrawnTable.h"

#include <QStringList>

namespace sheet {
class TextMeasure;
}

namespace reports {

// Clears the flags that do not apply (NormaliseFlags), replaces sheet 0 by
// a fresh drawing; fills table.Blocks and
// table.PeriodColumn (resets table.Period to start and end date).
void DrawSubTable(TDrawnSubTable &table, const sheet::TextMeasure &measure);

// What the report-period cell shows while a table is drawn: nothing, the
// end date or start and end date.
QString PeriodText(TPeriodChoice choice);

// The title and content font sizes a table may take.
QStringList LayoutFontSizes();

// The state a stored table opens in for drawing: the data cells' notes
// rewritten from the blocks and, for a statistics table kept in one sheet,
// the measure explanation sheet "指标解释" added; sheet 0 current and the
// workbook unmodified.
void OpenForDrawing(TDrawnSubTable &table);

// Writes "@row.column" on every data cell of every block; with
// notesOnly the cells keep their look (used when a stored table opens).
void MarkDataCells(TDrawnSubTable &table, bool notesOnly);

} // namespace reports
