// The count statement of every data cell of a combined statistics run, made
// with the SQL builder from the row header's, the column header's, the unit
// scope's and the base conditions, and the fixed rewrites of the predefined
// tables; and, for the set-based run, the same statement taken apart.
#pragma once

#include "query/SQLBuilder.h"
#include "statistics/PredicateShape.h"
#include "statistics/StatLayout.h"

namespace meta {
class TCustomStructure;
}

namespace stats {

// What a cell adds up over its records.
enum class TStatAggregate {
    Count, // count of the key item
    Sum, // sum of the monthly dues
    AverageAge, // average of the known ages (table 38)
};

// A cell's statement taken apart: the FROM text, the aggregate and its
// expression ("*" to count rows), and the WHERE parts a cell needs, each
// already rewritten, with what they test (Other once rewritten).
struct TStatCellParts {
    QString From;
    TStatAggregate Aggregate = TStatAggregate::Count;
    QString Expression;
    QString RowPredicate; // empty: always true
    QString ColumnPredicate; // empty: always true
    TPredicateShape RowShape, ColumnShape;
};

// The age in whole years from the birth date A0107A and the database's
// current date; NULL for an unknown birth date.
QString AgeExpression();

class TStatStatements {
public:
    TStatStatements(meta::TCustomStructure &views, const TStatLayout &layout);

    const TStatLayout &Layout() const { return m_layout; }
    int RowCount() const { return int(m_layout.Rows.size()); }
    int ColumnCount() const { return int(m_layout.Columns.size()); }

    // The statement that computes cell (row, column), both from 0.
    QString CellStatement(int row, int column) const;
    // The same cell as parts, and the conditions every cell shares (scope
    // and base conditions), as a WHERE text or empty.
    TStatCellParts CellParts(int row, int column) const;
    QString SharedPredicate() const;

private:
    query::TSQLBuilder builder(const std::vector<const TConditionList *> &conditions) const;
    QString predicate(const TConditionList &conditions) const;
    TConditionList scopeAndBase() const;

    meta::TCustomStructure &m_views;
    TStatLayout m_layout;
};

// The unit code of a record of a FROM set: the person's own code where D01 is
// joined on it, which is D01's code in every record that has its unit (and
// lets the planner see a grouping on one table); D01's code otherwise.
QString UnitCodeOf(const QString &from);

// The rewrites of the predefined tables 37, 38 and 43 on a whole statement.
QString RewriteFixedStatement(int id, QString statement);

} // namespace stats
