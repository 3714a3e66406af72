#include "forms/SheetLayout.h"

#include <algorithm>

namespace records {

int RowsPerColumn(int clientHeight)
{
    using L = TSheetLayout;
    // A sheet lower than one row still shows its pairs, one per column.
    return std::max(1, (clientHeight - L::BottomReserve) / (L::RowGap + L::RowHeight));
}

TPairPlace PlacePair(int k, int rowsPerColumn)
{
    using L = TSheetLayout;
    TPairPlace p;
    p.row = k % rowsPerColumn;
    p.column = k / rowsPerColumn;
    p.top = p.row * L::RowHeight + L::TopMargin + L::RowGap * (p.row + 1);
    p.labelLeft = p.column * L::ColumnWidth;
    p.controlLeft = p.labelLeft + L::LabelWidth + L::LabelGap;
    return p;
}

} // namespace records
