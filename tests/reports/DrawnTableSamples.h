// Drawn sub-tables built in code for the store, statement and runner tests:
// items from measures or by hand, and a data block laid over their numbers
// as the drawing would place it.
#pragma once

#include "reports/DrawnTable.h"
#include "support/TestCluster.h"

#include <initializer_list>

namespace samples {

// An item dragged from a measure: its condition and tables, counted.
reports::TDrawItem Measure(const QString &name, const QString &condition, const QString &tables,
    std::initializer_list<reports::TDrawItem> children = {});
// An item added by hand: a heading only.
reports::TDrawItem HandItem(const QString &name, std::initializer_list<reports::TDrawItem> children = {});
// The same item marked as a group heading ("显示为通栏").
reports::TDrawItem Grouped(reports::TDrawItem item);

// Numbers both trees and gives the table one block showing every logical
// row and column, its first data cell at (startColumn, startRow).
void OneBlock(reports::TDrawnSubTable &table, int startRow = 6, int startColumn = 3);

// A database holding class 3100 with the statistics sub-table 31000100.
class SubTableTest : public DatabaseTest {
protected:
    void SetUp() override;
};

} // namespace samples
