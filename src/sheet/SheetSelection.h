// The cursor and the selected ranges of the sheet shown, with the walk over
// the selected cells that callers use (first, then next until the end).
#pragma once

#include "sheet/SheetTypes.h"

#include <vector>

namespace sheet {

class SheetSelection {
public:
    int CurrentColumn() const { return m_col; }
    int CurrentRow() const { return m_row; }
    // Moves the cursor and selects that cell alone.
    void MoveTo(int col, int row);
    // Selects a range (corners in any order); extend keeps the earlier ranges.
    void Select(const CellRange &range, bool extend = false);
    // The range the cursor lies in (the last one selected).
    CellRange SelectedRange() const;
    const std::vector<CellRange> &Ranges() const { return m_ranges; }
    bool IsCellSelected(int col, int row) const;

    // The walk: range by range in the order selected, row by row inside a
    // range, each cell once. Both return 0 while a cell is given and
    // non-zero at the end.
    int FirstSelectedCell(int &col, int &row);
    int NextSelectedCell(int &col, int &row);

private:
    int m_col = 1;
    int m_row = 1;
    std::vector<CellRange> m_ranges{CellRange{1, 1, 1, 1}};
    size_t m_walkRange = 0;
    int m_walkCol = 0;
    int m_walkRow = 0;
};

} // namespace sheet
