// The numbers of a combined statistics run and the grid they make: one text
// per data cell, the ratio columns of the predefined tables written as
// percentages.
#pragma once

#include "statistics/StatLayout.h"

#include <functional>

namespace stats {

// [row][column] from 0; a cell whose statement gave NULL holds 0.
using TStatValues = std::vector<std::vector<double>>;

// Reports cells or statements done out of the total.
using TStatProgress = std::function<void(int done, int total)>;

struct TStatResult {
    int Id = 0;
    QString Title;
    QStringList ColumnTitles;
    QStringList RowTitles;
    std::vector<QStringList> Cells; // [row][column]
};

// A number as a cell shows it: whole numbers without a point, others to
// at most two decimals ("12.5").
QString StatNumberText(double value);

// "33.33%": the quotient to two decimals, or empty for a zero divisor.
QString StatPercentText(double dividend, double divisor);

// The grid of a run: numbers as texts; for table 37 columns 4 and 7 (grid
// columns) become column 3 / column 2 and column 6 / column 5, for table 43
// column 4 becomes column 3 / column 2, as percentages; a zero divisor
// leaves the cell as computed.
TStatResult MakeStatResult(const TStatLayout &layout, const TStatValues &values);

} // namespace stats
