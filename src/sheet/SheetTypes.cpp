/*
 * Builds A1-style names from 1-based columns and rows, the letters in bijective base 26, so column
 * 28 gives "AB".
 */
#include "sheet/SheetTypes.h"

namespace sheet {

QString CellName(int col, int row)
{
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

} // namespace sheet
