// The count statements of a drawn sub-table's data cells: one per cell that
// a row item and a column item from measures meet in, composed from the
// scope, the table conditions, the two items' combined conditions, the data
// source's base tables and the joins the column dictionary gives.
#pragma once

#include "reports/DrawnTable.h"

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace reports {

// T_DICT_COLUMN: which column of a table refers to which column of another.
class TColumnDictionary {
public:
    static TColumnDictionary Read(db::Connection &connection);
    // Records that table.column refers to refTable.refColumn; the first
    // link recorded for a pair of tables is the one used.
    void Add(const QString &table, const QString &column, const QString &refTable, const QString &refColumn);
    // "T.C = R.RC" from the dictionary, else "T.A0000 = A01.A0000".
    QString Link(const QString &table, const QString &refTable) const;

private:
    std::map<std::pair<QString, QString>, QString> m_links;
};

// One cell's statement, kept in the parts it is made of so that cells
// sharing their tables and shared condition can be counted together.
struct TCellStatement {
    int Row = 0; // grid position of the cell
    int Column = 0;
    QString Count; // the counted expression, " COUNT(DISTINCT A01.A0000) "
    QString Tables; // the FROM list, comma separated
    QString Shared; // scope and table conditions
    QString Cell; // the row's and the column's conditions, " AND " joined; may be empty
    QString Joins; // join conditions, may be empty
    QString SharedParameters; // names of Shared's placeholders, ";" separated
    QString CellParameters; // names of Cell's placeholders

    // "SELECT " + count + " FROM " + tables + " WHERE " + condition [+ " AND " + joins]
    QString Sql() const;
    QString Parameters() const;
    // The condition every cell of the same tables shares: Shared [+ " AND " + joins].
    QString SharedWithJoins() const;
};

// The scope every statement starts with: the unit range of the session.
QString ScopeCondition();

// Statements of every data cell, in block order, rows then columns by
// SEQNUM; items must be numbered and combined (CombinedCondition.h).
std::vector<TCellStatement> CellStatements(const TDrawnSubTable &table, const TColumnDictionary &dictionary);

} // namespace reports
