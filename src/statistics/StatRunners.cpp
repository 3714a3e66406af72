/*
 * Computes every cell value of a layout, either with one statement per cell or with one grouped
 * statement per distinct FROM set. The set-based path takes each cell's FROM text, aggregate and
 * row and column predicates from TStatStatements, registers the predicates with TGroupKeys to get
 * key words, groups each set's records by those words (and by unit for unit rows) and adds every
 * result group into each cell whose predicates it satisfies. Totals stay apart from the final
 * values so that average ages are divided and rounded only once, after all groups are added.
 */
#include "statistics/StatRunners.h"

#include "platform/Database.h"
#include "query/SQLCondition.h"
#include "statistics/GroupKeys.h"
#include "statistics/UnitIndex.h"

#include <map>
#include <numeric>
#include <stdexcept>

namespace stats {

namespace {

// NULL, as an aggregate over no rows gives, counts as 0; both runners read values through this.
double cellValue(const QVariant &value) { return value.isNull() ? 0 : value.toDouble(); }

// Keeps the bracket depth after each condition's own brackets; an OR link at depth zero or below
// fails, except on the last condition, whose link is not checked. Example: "(A" linked by OR, then
// "B)", is at depth 1 at the OR and ends at 0, so it passes; unbalanced brackets fail through the
// final check.
bool orsBracketed(const TConditionList &conditions)
{
    int depth = 0;
    for (size_t i = 0; i < conditions.size(); ++i) {
        const query::TSQLCondition &condition = *conditions[i];
        depth += int(condition.LeftBracket.count(u'(')) - int(condition.RightBracket.count(u')'));
        if (condition.Link == query::clOr && depth <= 0 && i + 1 < conditions.size())
            return false;
    }
    return depth == 0;
}

// Unit rows are grouped by the unit a record counts under.
bool unitKeyed(const TStatLayout &layout)
{
    // No rows means no unit keying, and a single row without a unit code turns it off for the
    // whole layout.
    if (layout.Rows.empty())
        return false;
    for (const TStatHeader &row : layout.Rows)
        if (row.UnitCode.isEmpty())
            return false;
    return true;
}

// A unit's subtree by whole sections (query/UnitScope.h) as a beginning: a
// code lies in u's subtree exactly when the code and a "." begin with u and
// a ".".
QString sectionEnded(const QString &code) { return code + u'.'; }

// One distinct aggregate a FROM set's statement selects; the ordering lets cells with an equal
// aggregate and expression find and share it.
struct TAggregateColumn {
    TStatAggregate Aggregate;
    QString Expression;
    bool operator<(const TAggregateColumn &other) const
    {
        return std::tie(Aggregate, Expression) < std::tie(other.Aggregate, other.Expression);
    }
};

// Running totals of one cell over all groups; AgeSum and KnownAges keep the average exact until
// the final division.
struct TCellTotal {
    qint64 Count = 0;
    double Sum = 0;
    qint64 AgeSum = 0;
    qint64 KnownAges = 0;
};

// What the planner cannot know about a grouped statement: it makes a few
// dozen groups (memory enough to hash them instead of sorting every record)
// and runs once (compiling its expressions costs more than it saves). Set
// for the transaction; Restore puts the values back, and after a failed
// statement the end of the transaction does.
class TGroupingSettings {
public:
    // Reads each setting's current value before changing it; set_config with true makes the change
    // local to the transaction.
    explicit TGroupingSettings(db::Connection &connection) : m_connection(connection)
    {
        for (const auto &[name, value] : {std::pair{"work_mem", "64MB"}, std::pair{"jit", "off"}}) {
            const QString setting = QString::fromLatin1(name);
            m_before.emplace_back(setting,
                connection.scalar(QStringLiteral("SELECT current_setting(:name)"), {{QStringLiteral("name"), setting}})
                    .toString());
            set(setting, QString::fromLatin1(value));
        }
    }
    // Puts back the values read in the constructor, in the same order.
    void Restore()
    {
        for (const auto &[name, value] : m_before)
            set(name, value);
    }

private:
    void set(const QString &name, const QString &value)
    {
        m_connection.scalar(QStringLiteral("SELECT set_config(:name, :value, true)"),
            {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
    }

    db::Connection &m_connection;
    std::vector<std::pair<QString, QString>> m_before;
};

// The longest beginning all unit codes share.
QString sharedBeginning(const std::vector<TStatHeader> &rows)
{
    // Starts from the first code and cuts it to the common length with each row in turn; rows must
    // not be empty. Example: "0101" and "0102.03" leave "010".
    QString shared = rows.front().UnitCode;
    for (const TStatHeader &row : rows) {
        int same = 0;
        while (same < shared.size() && same < row.UnitCode.size() && shared[same] == row.UnitCode[same])
            ++same;
        shared.truncate(same);
    }
    return shared;
}

// Row and Column place the cell in the grid; RowPredicate and ColumnPredicate are indexes returned
// by TGroupKeys::Add, RowPredicate being -1 for unit rows, whose row is matched by unit code;
// AggregateColumn indexes the set's Aggregates.
struct TSetCell {
    int Row, Column;
    int RowPredicate, ColumnPredicate;
    int AggregateColumn;
};

} // namespace

// Columns outer and rows inner, so progress counts cells in column order: with 3 rows and 3
// columns, row 0 of column 1 reports 4 of 9. A statement that returns no row leaves 0.
TStatValues RunCellByCell(db::Connection &connection, const TStatStatements &statements, const TStatProgress &progress)
{
    const int rows = statements.RowCount(), columns = statements.ColumnCount();
    TStatValues values(size_t(rows), std::vector<double>(size_t(columns), 0));
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row) {
            db::Query query(connection, statements.CellStatement(row, column));
            query.exec();
            values[size_t(row)][size_t(column)] = query.next() ? cellValue(query.value(0)) : 0;
            if (progress)
                progress(column * rows + row + 1, rows * columns);
        }
    return values;
}

bool SetBasedPossible(const TStatLayout &layout)
{
    // Every row header, every column header and the base list must pass.
    for (const auto *headers : {&layout.Rows, &layout.Columns})
        for (const TStatHeader &header : *headers)
            if (!orsBracketed(header.Conditions))
                return false;
    return orsBracketed(layout.Base);
}

TStatValues RunSetBased(db::Connection &connection, const TStatStatements &statements, const TStatProgress &progress)
{
    const TStatLayout &layout = statements.Layout();
    if (!SetBasedPossible(layout))
        throw std::logic_error("set-based run of conditions joined by OR outside brackets");
    const int rows = statements.RowCount(), columns = statements.ColumnCount();
    const bool byUnit = unitKeyed(layout);
    // The scope and base conditions all cells share go once into each grouped statement's WHERE
    // instead of into the keys.
    QString shared = statements.SharedPredicate();
    QStringList unitCodes;
    if (byUnit)
        for (const TStatHeader &row : layout.Rows)
            unitCodes << sectionEnded(row.UnitCode);
    const TUnitIndex unitIndex(unitCodes);
    if (byUnit) {
        // Records outside every chosen unit count nowhere.
        if (const QString beginning = sharedBeginning(layout.Rows); !beginning.isEmpty())
            shared = (shared.isEmpty() ? QString() : u'(' + shared + QStringLiteral(") AND "))
                + QStringLiteral("D01.D0107 LIKE '%1%'")
                      .arg(query::EscapeLikeText(beginning).replace(u'\'', QStringLiteral("''")));
    }

    // Cells by the FROM set they read: sets are never merged, since a join
    // to a multi-row set changes what a count counts.
    struct TFromSet {
        TGroupKeys Keys;
        std::vector<TAggregateColumn> Aggregates;
        std::vector<TSetCell> Cells;
    };
    // A vector searched linearly keeps the sets in the order of their first cell, so statements
    // and progress follow column order.
    std::vector<std::pair<QString, TFromSet>> sets;
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row) {
            const TStatCellParts parts = statements.CellParts(row, column);
            auto found =
                std::find_if(sets.begin(), sets.end(), [&](const auto &set) { return set.first == parts.From; });
            if (found == sets.end())
                found = sets.insert(sets.end(), {parts.From, TFromSet{}});
            TFromSet &set = found->second;
            const TAggregateColumn aggregate{parts.Aggregate, parts.Expression};
            // Cells with the same aggregate and expression share one select column of the set.
            auto known = std::find_if(set.Aggregates.begin(), set.Aggregates.end(),
                [&](const TAggregateColumn &held) { return !(held < aggregate) && !(aggregate < held); });
            if (known == set.Aggregates.end())
                known = set.Aggregates.insert(set.Aggregates.end(), aggregate);
            // Add returns the key index for a predicate text and shape; unit rows add no row key,
            // because their row is settled by the unit code.
            set.Cells.push_back({row, column, byUnit ? -1 : set.Keys.Add(parts.RowPredicate, parts.RowShape),
                set.Keys.Add(parts.ColumnPredicate, parts.ColumnShape), int(known - set.Aggregates.begin())});
        }
    // Finish runs after every predicate of the set is added and before Words or WordExpression are
    // read below.
    for (auto &[from, set] : sets)
        set.Keys.Finish();

    // Totals are per grid cell, and each (row, column) was pushed into exactly one set above, so
    // no cell is added from two sets.
    std::vector<std::vector<TCellTotal>> totals(
        static_cast<size_t>(rows), std::vector<TCellTotal>(static_cast<size_t>(columns)));
    // The settings change only after all predicate texts are built and stay for every grouped
    // statement.
    TGroupingSettings settings(connection);
    int done = 0;
    for (const auto &[from, set] : sets) {
        QStringList keys;
        QStringList where;
        if (!shared.isEmpty())
            where << shared;
        if (byUnit) {
            // The unit column depends on whether the FROM text joins D01; see UnitCodeOf.
            const QString unitCode = UnitCodeOf(from);
            // With a usable index the key is an expression on the record's code with a "."
            // appended, read back below as a row number; otherwise the raw unit code is grouped.
            keys << (unitIndex.Usable() ? unitIndex.Expression(u'(' + unitCode + QStringLiteral(" || '.')"))
                                        : unitCode);
            // A record without its unit counts nowhere.
            where << QStringLiteral("D01.D0107 IS NOT NULL");
        }
        // Each key word becomes one group column.
        for (int word = 0; word < set.Keys.Words(); ++word)
            keys << set.Keys.WordExpression(word);
        QStringList select = keys;
        for (const TAggregateColumn &aggregate : set.Aggregates) {
            switch (aggregate.Aggregate) {
            case TStatAggregate::Count:
                select << QStringLiteral("COUNT(%1)").arg(aggregate.Expression);
                break;
            case TStatAggregate::Sum:
                select << QStringLiteral("SUM(%1)").arg(aggregate.Expression);
                break;
            // An average needs the sum and the count of non-NULL ages, so it takes two select
            // columns.
            case TStatAggregate::AverageAge:
                select << QStringLiteral("SUM(%1)").arg(aggregate.Expression)
                       << QStringLiteral("COUNT(%1)").arg(aggregate.Expression);
                break;
            }
        }
        QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), from);
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE (") + where.join(QStringLiteral(") AND (")) + u')';
        // Grouping by column position avoids repeating the key expressions; with no keys the
        // statement returns one total row.
        if (!keys.isEmpty()) {
            QStringList places;
            for (int i = 1; i <= keys.size(); ++i)
                places << QString::number(i);
            sql += QStringLiteral(" GROUP BY ") + places.join(u',');
        }
        db::Query query(connection, sql);
        query.exec();
        // Without unit rows every group is checked against every cell of the set.
        std::vector<size_t> allCells(set.Cells.size());
        std::iota(allCells.begin(), allCells.end(), size_t(0));
        std::map<QString, std::vector<size_t>> cellsOfUnit;
        while (query.next()) {
            int at = 0;
            QString unit;
            bool unitKnown = true;
            // Result columns come in select order: the unit key first when byUnit, then the key
            // words, then the aggregates.
            if (byUnit && unitIndex.Usable()) {
                // The deepest chosen code stands for the record's own.
                const int row = query.value(at++).toInt();
                // A negative row number means no chosen code covers the record.
                unitKnown = row >= 0;
                unit = unitKnown ? layout.Rows[size_t(row)].UnitCode : QString();
            } else if (byUnit) {
                // Without the index a NULL unit code means the record has no unit.
                unitKnown = !query.isNull(0);
                unit = query.value(at++).toString();
            }
            std::vector<qint64> words;
            for (int word = 0; word < set.Keys.Words(); ++word)
                words.push_back(query.value(at++).toLongLong());
            // Start column of each aggregate in the result row. Example: one unit key and two
            // words put a Count at 3 and a following AverageAge at 4 and 5.
            std::vector<int> firstColumn;
            for (const TAggregateColumn &aggregate : set.Aggregates) {
                firstColumn.push_back(at);
                at += aggregate.Aggregate == TStatAggregate::AverageAge ? 2 : 1;
            }
            const std::vector<size_t> *cells = &allCells;
            if (byUnit) {
                // The cells of the unit rows whose code begins the group's
                // unit code, worked out once per unit.
                auto found = cellsOfUnit.find(unit);
                // The list for a unit is computed at its first group and reused; an unknown unit
                // gets an empty list, so its records count nowhere.
                if (found == cellsOfUnit.end()) {
                    std::vector<size_t> matching;
                    for (size_t i = 0; unitKnown && i < set.Cells.size(); ++i)
                        if (sectionEnded(unit).startsWith(sectionEnded(layout.Rows[size_t(set.Cells[i].Row)].UnitCode)))
                            matching.push_back(i);
                    found = cellsOfUnit.emplace(unit, std::move(matching)).first;
                }
                cells = &found->second;
            }
            for (const size_t index : *cells) {
                const TSetCell &cell = set.Cells[index];
                // The same group can feed many cells, but only those whose row and column
                // predicates both hold for its key words.
                if (!set.Keys.Holds(words, cell.RowPredicate) || !set.Keys.Holds(words, cell.ColumnPredicate))
                    continue;
                TCellTotal &total = totals[size_t(cell.Row)][size_t(cell.Column)];
                const int first = firstColumn[size_t(cell.AggregateColumn)];
                switch (set.Aggregates[size_t(cell.AggregateColumn)].Aggregate) {
                case TStatAggregate::Count:
                    total.Count += query.value(first).toLongLong();
                    break;
                case TStatAggregate::Sum:
                    // SUM over no non-NULL values is NULL, which cellValue turns into 0.
                    total.Sum += cellValue(query.value(first));
                    break;
                case TStatAggregate::AverageAge:
                    total.AgeSum += query.value(first).toLongLong();
                    total.KnownAges += query.value(first + 1).toLongLong();
                    break;
                }
            }
        }
        if (progress)
            progress(++done, int(sets.size()));
    }
    settings.Restore();

    // Cells start at 0, which an average with no known age keeps.
    TStatValues values(size_t(rows), std::vector<double>(size_t(columns), 0));
    for (const auto &[from, set] : sets)
        for (const TSetCell &cell : set.Cells) {
            const TCellTotal &total = totals[size_t(cell.Row)][size_t(cell.Column)];
            double &value = values[size_t(cell.Row)][size_t(cell.Column)];
            switch (set.Aggregates[size_t(cell.AggregateColumn)].Aggregate) {
            case TStatAggregate::Count:
                value = double(total.Count);
                break;
            case TStatAggregate::Sum:
                value = total.Sum;
                break;
            case TStatAggregate::AverageAge: {
                // The numeric average rounded half away from zero to hundredths.
                if (total.KnownAges == 0)
                    break;
                // Integer form of round(100 * sum / count) half away from zero, (200 * |sum| + n)
                // / 2n. Example: sum 101 over 3 ages gives 20203 / 6 = 3367, so 33.67; sum -5 over
                // 2 gives 1002 / 4 = 250, so -2.5.
                const qint64 scaled = std::abs(total.AgeSum) * 200 + total.KnownAges;
                const qint64 hundredths = scaled / (2 * total.KnownAges) * (total.AgeSum < 0 ? -1 : 1);
                value = double(hundredths) / 100;
                break;
            }
            }
        }
    return values;
}

} // namespace stats
