// The grid of a combined statistics design on a workbook (sheet 0): row 1
// the column headers, column 1 the row headers, (1,1) an empty corner.
// Headers that take a condition are light green; a header holding one keeps
// its condition's key in the cell's note and shows its title. The designer
// window is this model on its sheet widget's workbook.
#pragma once

#include "sheet/SheetTypes.h"
#include "statistics/StatKind.h"
#include "statistics/StatStore.h"

#include <map>

namespace sheet {
class Workbook;
}

namespace stats {

inline constexpr sheet::Rgb kHeaderColour = sheet::MakeRgb(120, 200, 150);

class TStatDesign {
public:
    TStatDesign(sheet::Workbook &book, const TStatKind &kind);

    // A new design: one organisation 3 condition rows by 4 condition
    // columns; otherwise 4 condition columns and one plain data row.
    void NewLayout();
    // The stored table's conditions, each on a header of its own.
    void Load(const TStatDefinition &definition);

    const TStatKind &Kind() const { return m_kind; }
    int ColumnCount() const;
    int RowCount() const;
    bool RowsDesigned() const { return m_kind.OneOrganisation; }

    // "增加列" / "增加行": a new last header that takes a condition.
    void AddColumn();
    void AddRow();
    // "删除列" / "删除行" at the cursor's column or row: empty when done
    // (the cursor is moved on when it lands in column or row 1), else the
    // message that refuses it.
    QString DeleteColumn(int &cursorCol, int &cursorRow);
    QString DeleteRow(int &cursorCol, int &cursorRow);

    // A light-green header: it takes a condition.
    bool TakesCondition(int col, int row) const;
    // The condition of a header, or null.
    const TCellCondition *ConditionAt(int col, int row) const;
    // Puts a confirmed condition on a header: a row condition in column 1,
    // titled by its condition text.
    void SetCondition(int col, int row, TCellCondition condition);

    // Why the design cannot be saved under the title, or empty.
    QString SaveProblem(const QString &title) const;
    // The headers holding a condition (rows, then columns), titled by what
    // their cells show, numbered by their grid place.
    TStatSave MakeSave(int id, const QString &title) const;

private:
    void colourHeaders();
    void colour(int col, int row);
    void writeHeader(int col, int row, const QString &key);
    QString keyAt(int col, int row) const;

    sheet::Workbook &m_book;
    TStatKind m_kind;
    std::map<QString, TCellCondition> m_conditions;
    int m_nextKey = 0;
};

} // namespace stats
