/*
 * Keeps the cursor and an ordered list of selected ranges, and walks the selected cells one at a
 * time. Every path that clears the list pushes a range right after, so the list is never empty and
 * SelectedRange and FirstSelectedCell can read its ends. The walk keeps its position in the m_walk
 * fields, so FirstSelectedCell must come before NextSelectedCell.
 */
#include "sheet/SheetSelection.h"

#include <algorithm>

namespace sheet {

void SheetSelection::MoveTo(int col, int row)
{
    m_col = std::max(1, col);
    m_row = std::max(1, row);
    m_ranges = {CellRange{m_col, m_row, m_col, m_row}};
}

void SheetSelection::Select(const CellRange &range, bool extend)
{
    // Corners are put in order and clamped to 1, so {3,5,1,2} becomes {1,2,3,5}.
    const CellRange normal{std::max(1, std::min(range.Col1, range.Col2)), std::max(1, std::min(range.Row1, range.Row2)),
        std::max(1, std::max(range.Col1, range.Col2)), std::max(1, std::max(range.Row1, range.Row2))};
    if (!extend)
        m_ranges.clear();
    m_ranges.push_back(normal);
    // The cursor stays if it lies in the new range, otherwise it moves to its top-left.
    if (!normal.contains(m_col, m_row)) {
        m_col = normal.Col1;
        m_row = normal.Row1;
    }
}

CellRange SheetSelection::SelectedRange() const { return m_ranges.back(); }

bool SheetSelection::IsCellSelected(int col, int row) const
{
    return std::any_of(m_ranges.begin(), m_ranges.end(), [&](const CellRange &r) { return r.contains(col, row); });
}

int SheetSelection::FirstSelectedCell(int &col, int &row)
{
    m_walkRange = 0;
    m_walkCol = m_ranges.front().Col1;
    m_walkRow = m_ranges.front().Row1;
    col = m_walkCol;
    row = m_walkRow;
    return 0;
}

int SheetSelection::NextSelectedCell(int &col, int &row)
{
    for (;;) {
        if (m_walkRange >= m_ranges.size())
            return 1;
        const CellRange &r = m_ranges[m_walkRange];
        if (++m_walkCol > r.Col2) {
            m_walkCol = r.Col1;
            ++m_walkRow;
        }
        if (m_walkRow > r.Row2) {
            if (++m_walkRange >= m_ranges.size())
                return 1;
            // One column before the start, so the increment at the top of the loop lands on Col1.
            m_walkCol = m_ranges[m_walkRange].Col1 - 1;
            m_walkRow = m_ranges[m_walkRange].Row1;
            continue;
        }
        // A cell already given by an earlier range is not given twice.
        const bool seen = std::any_of(m_ranges.begin(), m_ranges.begin() + long(m_walkRange),
            [&](const CellRange &e) { return e.contains(m_walkCol, m_walkRow); });
        if (seen)
            continue;
        col = m_walkCol;
        row = m_walkRow;
        return 0;
    }
}

} // namespace sheet
