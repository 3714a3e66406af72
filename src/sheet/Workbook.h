// The workbook behind every grid of the system: sheets of cells addressed
// (column, row, sheet), columns and rows from 1, sheets from 0. Storage is
// sparse (a row or cell costs memory only once it holds something) and cell
// formats are interned, so a cell carries a small index instead of its look.
// Every change marks the workbook modified.
#pragma once

#include "sheet/Axis.h"
#include "sheet/SheetTypes.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sheet {

class TextMeasure;

// What a cell holds beyond its value and format; rare, so kept aside.
struct CellExtra {
    QString Note;
    int Picture = -1;
    bool operator==(const CellExtra &) const = default;
};

struct Cell {
    int Column = 0;
    std::uint32_t Format = 0;
    bool IsNumber = false;
    double Number = 0;
    QString Text; // null when the cell holds a number
    std::unique_ptr<CellExtra> Extra;

    Cell() = default;
    Cell(const Cell &o);
    Cell &operator=(const Cell &o);
    Cell(Cell &&) = default;
    Cell &operator=(Cell &&) = default;
    bool holdsValue() const { return IsNumber || !Text.isEmpty(); }
};

// The cells of one row that hold anything, ordered by column.
using RowCells = std::vector<Cell>;

// Paper and margins in tenths of a millimetre, for portrait; the getters of
// Workbook turn them with the orientation.
struct PrintSettings {
    int PaperWidth = 2100; // A4
    int PaperHeight = 2970;
    int Orientation = 0; // 1 landscape, 0 portrait
    int MarginLeft = 190;
    int MarginTop = 250;
    int MarginRight = 190;
    int MarginBottom = 250;
    int Scope = 1; // 1 the current sheet, 0 all sheets
    bool operator==(const PrintSettings &) const = default;
};

struct Sheet {
    QString Label;
    int ColumnCount = 10;
    int RowCount = 20;
    Axis Widths{72}; // pixels
    Axis Heights{20}; // pixels
    int FrozenRows = 0;
    int FrozenColumns = 0;
    bool ShowGrid = true;
    std::map<int, RowCells> Rows;
    std::vector<CellRange> Merges;
};

// A copied range, independent of the workbook it came from: formats are
// kept with their font names and colours, pictures with their bytes.
struct RangeCopy {
    struct Item {
        int Col = 0; // from 0, relative to the copied range
        int Row = 0;
        Cell Value;
        CellFormat Format;
        QString FontName;
        std::optional<Rgb> BackColor;
        std::optional<Rgb> TextColor;
        QByteArray Picture;
    };
    int Width = 0;
    int Height = 0;
    std::vector<Item> Items;
    std::vector<CellRange> Merges; // relative, from (1, 1)
};

class Workbook {
public:
    Workbook();

    // Workbook
    void ResetWorkbook();
    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }
    void SetModified() { m_modified = true; }

    // Sheets
    int SheetCount() const { return int(m_sheets.size()); }
    int CurrentSheet() const { return m_current; }
    bool SetCurrentSheet(int sheet);
    bool InsertSheet(int index, int count);
    bool DeleteSheet(int index, int count); // one sheet always remains
    QString SheetLabel(int sheet) const;
    bool SetSheetLabel(int sheet, const QString &label);

    // Size
    int ColumnCount(int sheet) const;
    int RowCount(int sheet) const;
    bool SetColumnCount(int count, int sheet);
    bool SetRowCount(int count, int sheet);
    bool InsertColumns(int at, int count, int sheet);
    bool InsertRows(int at, int count, int sheet);
    bool DeleteColumns(int at, int count, int sheet);
    bool DeleteRows(int at, int count, int sheet);
    // unit 0: tenths of a millimetre; unit 1: pixels (96 per inch).
    bool SetColumnWidth(int unit, int size, int col, int sheet);
    bool SetRowHeight(int unit, int size, int row, int sheet);
    int ColumnWidth(int unit, int col, int sheet) const;
    int RowHeight(int unit, int row, int sheet) const;
    bool FitWidth(int col, int sheet, const TextMeasure &measure);
    bool FitHeight(int row, int sheet, const TextMeasure &measure);
    bool SetFrozen(int rows, int columns, int sheet);
    bool SetShowGrid(bool show, int sheet);

    // Content
    QString CellText(int col, int row, int sheet) const;
    bool SetCellText(int col, int row, int sheet, const QString &text);
    bool SetCellNumber(int col, int row, int sheet, double number);
    // The number a cell holds (set as a number), if any.
    std::optional<double> CellNumber(int col, int row, int sheet) const;
    QString CellNote(int col, int row, int sheet) const;
    bool SetCellNote(int col, int row, int sheet, const QString &note);
    RangeCopy CopyRange(int col1, int row1, int col2, int row2, int sheet) const;
    bool PasteRange(const RangeCopy &copy, int col, int row, int sheet);
    // Adds an image file's bytes to the workbook: its index, or -1 when the
    // file cannot be read or is no PNG, JPEG, GIF or BMP image.
    int LoadImage(const QString &fileName);
    int AddImage(const QByteArray &bytes);
    int ImageCount() const { return int(m_images.size()); }
    QByteArray Image(int index) const;
    bool SetCellPicture(int col, int row, int sheet, int image);
    int CellPicture(int col, int row, int sheet) const; // -1: none
    bool DeletePicture(int col, int row, int sheet);

    // Format
    bool SetCellAlign(int col, int row, int sheet, int align);
    bool SetCellWrap(int col, int row, int sheet, int wrap);
    bool SetCellFont(int col, int row, int sheet, int font);
    bool SetCellFontSize(int col, int row, int sheet, int size);
    bool SetCellFontStyle(int col, int row, int sheet, int style);
    bool SetCellBackColor(int col, int row, int sheet, int color);
    bool SetCellTextColor(int col, int row, int sheet, int color);
    bool SetCellBorder(int col, int row, int sheet, int edge, int line);
    bool SetCellLocked(int col, int row, int sheet, int locked);
    bool SetCellNumberFormat(int col, int row, int sheet, NumberFormat format);
    int CellAlign(int col, int row, int sheet) const { return format(col, row, sheet).Align; }
    int CellWrap(int col, int row, int sheet) const { return format(col, row, sheet).Wrap; }
    int CellFont(int col, int row, int sheet) const { return format(col, row, sheet).Font; }
    int CellFontSize(int col, int row, int sheet) const { return format(col, row, sheet).FontSize; }
    int CellFontStyle(int col, int row, int sheet) const { return format(col, row, sheet).Style; }
    int CellBackColor(int col, int row, int sheet) const { return format(col, row, sheet).BackColor; }
    int CellTextColor(int col, int row, int sheet) const { return format(col, row, sheet).TextColor; }
    int CellBorder(int col, int row, int sheet, int edge) const;
    int CellLocked(int col, int row, int sheet) const { return format(col, row, sheet).Locked; }
    NumberFormat CellNumberFormat(int col, int row, int sheet) const { return format(col, row, sheet).Number; }

    // Palettes: the index of a font name or colour; with add, one missing is
    // appended; without, a missing one gives -1.
    int FontIndex(const QString &name, bool add);
    int ColorIndex(Rgb color, bool add);
    int FontCount() const { return int(m_fonts.size()); }
    QString FontName(int index) const { return m_fonts.value(index); }
    int ColorCount() const { return int(m_colors.size()); }
    std::optional<Rgb> Color(int index) const;

    // Merges. A merge needs c1 <= c2 and r1 <= r2 inside the sheet, covers
    // more than one cell and may swallow whole merges but not cut one;
    // otherwise it is refused and nothing changes.
    bool MergeCells(int col1, int row1, int col2, int row2, int sheet);
    // Undoes every merge that touches the range.
    bool UnmergeCells(int col1, int row1, int col2, int row2, int sheet);
    // The merge holding the cell, or the cell alone.
    CellRange MergedRange(int col, int row, int sheet) const;
    bool IsMerged(int col, int row, int sheet) const;

    // Print
    const PrintSettings &Print() const { return m_print; }
    void SetPrint(const PrintSettings &settings);
    void SetPaperOrientation(int orientation);
    void SetPrintScope(int scope);
    int PaperOrientation() const { return m_print.Orientation; }
    // Width and height of the paper as it is turned, tenths of a millimetre.
    int PaperWidth() const;
    int PaperHeight() const;

    // Read access for painting, export and the file format.
    const Sheet *sheetAt(int sheet) const;
    const Cell *cellAt(int col, int row, int sheet) const;
    const CellFormat &formatAt(std::uint32_t index) const { return m_formats[index]; }
    const CellFormat &format(int col, int row, int sheet) const;
    int FormatCount() const { return int(m_formats.size()); }
    QString DisplayText(const Cell &cell) const;

    // Used by the file reader to rebuild a workbook exactly.
    friend class WorkbookReader;

private:
    Sheet *sheetFor(int sheet);
    Cell *cellFor(int col, int row, int sheet); // created on demand, in range only
    Cell *existingCell(int col, int row, int sheet);
    std::uint32_t intern(const CellFormat &format);
    template <typename Change>
    bool changeFormat(int col, int row, int sheet, Change change);
    bool inRange(int col, int row, int sheet) const;
    void dropEmptyCell(int col, int row, int sheet);
    QString newSheetLabel() const;
    void changed() { m_modified = true; }

    std::vector<Sheet> m_sheets;
    int m_current = 0;
    QStringList m_fonts;
    std::vector<Rgb> m_colors;
    std::vector<CellFormat> m_formats;
    QHash<CellFormat, std::uint32_t> m_formatIndex;
    std::vector<QByteArray> m_images;
    PrintSettings m_print;
    bool m_modified = false;
};

// Pixels of a size given in the unit of SetColumnWidth, and back.
int PixelsFromUnit(int unit, int size);
int UnitFromPixels(int unit, int pixels);

} // namespace sheet
