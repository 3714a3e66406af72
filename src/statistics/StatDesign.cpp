/*
 * Keeps a design grid on sheet 0 of the workbook in step with m_conditions, a map from string keys
 * to header conditions. A header cell's note holds its condition's key, and its text shows that
 * condition's header text. NewLayout and Load reset the workbook and the map together,
 * SetCondition and the delete methods edit both, and ConditionAt and MakeSave read a header's
 * condition back through its note. Keys are decimal numbers of m_nextKey, which only grows, so
 * this object never hands out the same key twice.
 */
#include "statistics/StatDesign.h"

#include "sheet/Workbook.h"

namespace stats {

namespace {
constexpr int kSheet = 0;
}

TStatDesign::TStatDesign(sheet::Workbook &book, const TStatKind &kind) : m_book(book), m_kind(kind) { }

int TStatDesign::ColumnCount() const { return m_book.ColumnCount(kSheet); }

int TStatDesign::RowCount() const { return m_book.RowCount(kSheet); }

void TStatDesign::NewLayout()
{
    m_book.ResetWorkbook();
    m_conditions.clear();
    m_book.SetColumnCount(5, kSheet);
    // Rows: the header row plus 3 condition rows when rows are designed, else the header row plus
    // one plain data row; the 5 columns are the corner plus 4 condition columns.
    m_book.SetRowCount(RowsDesigned() ? 4 : 2, kSheet);
    colourHeaders();
}

void TStatDesign::Load(const TStatDefinition &definition)
{
    m_book.ResetWorkbook();
    m_conditions.clear();
    m_book.SetColumnCount(1, kSheet);
    // Load starts from the corner alone (plus the data row when rows are not designed) and grows
    // by one header per stored condition, in the definition's order.
    m_book.SetRowCount(RowsDesigned() ? 1 : 2, kSheet);
    for (const TCellCondition &condition : definition.Conditions) {
        const QString key = QString::number(m_nextKey++);
        m_conditions[key] = condition;
        if (condition.IsRow) {
            // A stored row condition has no header here when rows are not designed, but it still
            // takes a key and stays in the map.
            if (!RowsDesigned())
                continue;
            m_book.SetRowCount(RowCount() + 1, kSheet);
            writeHeader(1, RowCount(), key);
        } else {
            m_book.SetColumnCount(ColumnCount() + 1, kSheet);
            writeHeader(ColumnCount(), 1, key);
        }
    }
    colourHeaders();
    // Filling the grid from storage must not leave the workbook marked as modified.
    m_book.ClearModified();
}

void TStatDesign::AddColumn()
{
    m_book.SetColumnCount(ColumnCount() + 1, kSheet);
    colour(ColumnCount(), 1);
}

void TStatDesign::AddRow()
{
    if (!RowsDesigned())
        return;
    m_book.SetRowCount(RowCount() + 1, kSheet);
    colour(1, RowCount());
}

QString TStatDesign::DeleteColumn(int &cursorCol, int &cursorRow)
{
    // Two columns are the corner plus one header, so the last header column can never be deleted.
    if (ColumnCount() <= 2)
        return QStringLiteral("组合统计的列条件不能少于一列");
    if (cursorCol <= 1 || cursorCol > ColumnCount())
        return QStringLiteral("请选择需要删除的列！");
    // The key is read from the cell's note, so the condition has to be erased before the column
    // holding that note is deleted.
    m_conditions.erase(keyAt(cursorCol, 1));
    m_book.DeleteColumns(cursorCol, 1, kSheet);
    // The cursor moves to the new last column when it pointed past the end.
    if (cursorCol > ColumnCount())
        cursorCol = ColumnCount();
    if (cursorCol <= 1) {
        cursorCol = 2;
        cursorRow = 2;
    }
    return {};
}

QString TStatDesign::DeleteRow(int &cursorCol, int &cursorRow)
{
    // Without designed rows the grid has no row headers, so every row delete is refused.
    if (!RowsDesigned() || RowCount() <= 2)
        return QStringLiteral("组合统计的行条件不能少于一列！");
    if (cursorRow <= 1 || cursorRow > RowCount())
        return QStringLiteral("请选择需要删除的行！");
    m_conditions.erase(keyAt(1, cursorRow));
    m_book.DeleteRows(cursorRow, 1, kSheet);
    if (cursorRow > RowCount())
        cursorRow = RowCount();
    if (cursorRow <= 1) {
        cursorCol = 2;
        cursorRow = 2;
    }
    return {};
}

bool TStatDesign::TakesCondition(int col, int row) const
{
    // Exactly one of col and row must be 1: (3,1) is a column header, while (1,1), the corner, and
    // (3,2), an inner cell, both fail.
    if (col < 1 || row < 1 || col > ColumnCount() || row > RowCount() || (col == 1) == (row == 1))
        return false;
    if (col == 1 && !RowsDesigned())
        return false;
    return true;
}

const TCellCondition *TStatDesign::ConditionAt(int col, int row) const
{
    if (!TakesCondition(col, row))
        return nullptr;
    const auto found = m_conditions.find(keyAt(col, row));
    return found == m_conditions.end() ? nullptr : &found->second;
}

void TStatDesign::SetCondition(int col, int row, TCellCondition condition)
{
    if (!TakesCondition(col, row))
        return;
    // The old condition is dropped first so that the header's note and the map keep one entry
    // each; the replacement gets a fresh key.
    m_conditions.erase(keyAt(col, row));
    condition.IsRow = col == 1;
    condition.Title = condition.ConditionText;
    const QString key = QString::number(m_nextKey++);
    m_conditions[key] = std::move(condition);
    writeHeader(col, row, key);
}

QString TStatDesign::SaveProblem(const QString &title) const
{
    bool anyRow = false;
    bool anyColumn = false;
    for (int row = 2; row <= RowCount(); ++row)
        anyRow = anyRow || ConditionAt(1, row);
    for (int col = 2; col <= ColumnCount(); ++col)
        anyColumn = anyColumn || ConditionAt(col, 1);
    // The checks run in order: missing row conditions, then no condition at all, then an empty
    // title.
    if (RowsDesigned() && !anyRow)
        return QStringLiteral("至少需要选择一个行条件，不能保存！");
    if (!anyRow && !anyColumn)
        return QStringLiteral("没有选择条件，不能保存！");
    if (title.trimmed().isEmpty())
        return QStringLiteral("没有输入标题，不能保存！");
    return {};
}

TStatSave TStatDesign::MakeSave(int id, const QString &title) const
{
    TStatSave save{id, m_kind.Text, title.trimmed(), {}};
    auto add = [&](int col, int row, int place) {
        const TCellCondition *condition = ConditionAt(col, row);
        if (!condition)
            return;
        TCellCondition stored = *condition;
        // OrderNum is the grid place, so the first header is 2, not 1; the title comes from what
        // the cell shows now, trimmed.
        stored.OrderNum = place;
        stored.Title = m_book.CellText(col, row, kSheet).trimmed();
        save.Headers.push_back(std::move(stored));
    };
    // Row headers are added before column headers.
    for (int row = 2; row <= RowCount(); ++row)
        add(1, row, row);
    for (int col = 2; col <= ColumnCount(); ++col)
        add(col, 1, col);
    return save;
}

void TStatDesign::colourHeaders()
{
    for (int col = 2; col <= ColumnCount(); ++col)
        colour(col, 1);
    if (RowsDesigned())
        for (int row = 2; row <= RowCount(); ++row)
            colour(1, row);
}

void TStatDesign::colour(int col, int row)
{
    m_book.SetCellBackColor(col, row, kSheet, m_book.ColorIndex(kHeaderColour, true));
}

void TStatDesign::writeHeader(int col, int row, const QString &key)
{
    m_book.SetCellNote(col, row, kSheet, key);
    // at() needs the key to be in the map; each caller inserts it just before this call.
    m_book.SetCellText(col, row, kSheet, HeaderText(m_conditions.at(key)));
}

// The note is the only link between a grid cell and its condition; an empty or unknown note finds
// none.
QString TStatDesign::keyAt(int col, int row) const { return m_book.CellNote(col, row, kSheet); }

} // namespace stats
