// The plain values of a workbook: cell ranges, the interned cell format and
// the codes the callers pass (alignment bits, lines, locks, font styles).
#pragma once

#include <QHashFunctions>
#include <QString>
#include <array>
#include <cstdint>

namespace sheet {

// A rectangle of cells, corners included; columns and rows count from 1.
struct CellRange {
    int Col1 = 0;
    int Row1 = 0;
    int Col2 = 0;
    int Row2 = 0;

    bool contains(int col, int row) const { return col >= Col1 && col <= Col2 && row >= Row1 && row <= Row2; }
    bool intersects(const CellRange &o) const
    {
        return Col1 <= o.Col2 && o.Col1 <= Col2 && Row1 <= o.Row2 && o.Row1 <= Row2;
    }
    bool containsRange(const CellRange &o) const { return contains(o.Col1, o.Row1) && contains(o.Col2, o.Row2); }
    bool isSingleCell() const { return Col1 == Col2 && Row1 == Row2; }
    int width() const { return Col2 - Col1 + 1; }
    int height() const { return Row2 - Row1 + 1; }
    bool operator==(const CellRange &) const = default;
};

// Alignment bits of SetCellAlign.
enum Align : int {
    AlignLeft = 1,
    AlignRight = 2,
    AlignCenter = 4,
    AlignTop = 8,
    AlignBottom = 16,
    AlignMiddle = 32,
    AlignHorizontalMask = AlignLeft | AlignRight | AlignCenter,
    AlignVerticalMask = AlignTop | AlignBottom | AlignMiddle,
};

// Font style bits of SetCellFontStyle.
enum FontStyle : int { StyleBold = 2, StyleItalic = 4, StyleUnderline = 8, StyleMask = 14 };

enum Edge : int { EdgeLeft = 0, EdgeTop = 1, EdgeRight = 2, EdgeBottom = 3 };
enum Line : int { LineNone = 0, LineThin = 2, LineHeavy = 3 };
enum Lock : int { CellEditable = 0, CellLocked = 5 };
constexpr int WrapOn = 2;

// How a cell's value is shown: as it is, as a whole number, or always as
// text (codes keep their leading zeros in an export).
enum class NumberFormat : std::uint8_t { General = 0, WholeNumber = 1, Text = 2 };

// Everything about a cell's look. Workbooks intern each distinct format
// once, so a cell carries only the format's index.
struct CellFormat {
    std::uint8_t Align = 0;
    std::uint8_t Wrap = 0;
    std::uint8_t Style = 0;
    std::uint8_t Locked = CellEditable;
    NumberFormat Number = NumberFormat::General;
    std::array<std::uint8_t, 4> Border{}; // by Edge: LineNone, LineThin or LineHeavy
    std::int16_t Font = 0; // font palette index
    std::int16_t FontSize = 10; // points
    std::int32_t BackColor = -1; // colour palette index, -1: none
    std::int32_t TextColor = -1; // colour palette index, -1: the default black

    bool operator==(const CellFormat &) const = default;
};

inline size_t qHash(const CellFormat &f, size_t seed = 0)
{
    return qHashMulti(seed, f.Align, f.Wrap, f.Style, f.Locked, int(f.Number), f.Border[0], f.Border[1], f.Border[2],
        f.Border[3], f.Font, f.FontSize, f.BackColor, f.TextColor);
}

// A colour as 0xRRGGBB (the alpha byte is ignored).
using Rgb = std::uint32_t;
constexpr Rgb MakeRgb(int red, int green, int blue)
{
    return Rgb((red & 0xff) << 16 | (green & 0xff) << 8 | (blue & 0xff));
}

// "A1"-style name of a cell, for texts shown to people.
QString CellName(int col, int row);

} // namespace sheet
