// Where the generated form of a single-record set puts its label/control
// pairs: columns of pairs from top to bottom, then the next column to the
// right.
#pragma once

namespace records {

struct TSheetLayout {
    static constexpr int LabelGap = 2;     // between a label and its control
    static constexpr int TopMargin = 0;
    static constexpr int ColumnGap = 18;   // between two columns of pairs
    static constexpr int RowGap = 13;
    static constexpr int BottomReserve = 15;
    static constexpr int ControlWidth = 135;
    static constexpr int LabelWidth = 85;
    static constexpr int RowHeight = 23;   // label and control
    static constexpr int ColumnWidth = ColumnGap + LabelWidth + LabelGap + ControlWidth;
};

struct TPairPlace {
    int column = 0;
    int row = 0;
    int labelLeft = 0;
    int controlLeft = 0;
    int top = 0; // of label and control
};

// Rows of pairs per column for the sheet's client height; at least one.
int RowsPerColumn(int clientHeight);

// The place of the pair with index k (pairs placed before it).
TPairPlace PlacePair(int k, int rowsPerColumn);

} // namespace records
