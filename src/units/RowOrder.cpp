#include "units/RowOrder.h"

#include "platform/Database.h"
#include "forms/RecordSet.h"
#include "forms/RecordStatements.h"
#include "forms/RecordWriter.h"

#include <optional>
#include <set>
#include <vector>

namespace records {

namespace {

const QString SortItem = QStringLiteral("SORTID");

std::optional<qlonglong> sortOf(const TRecordSet &set, int row)
{
    // A NULL number converts to 0, so it is tested first.
    const QVariant stored = set.ValueAt(row, set.ColumnIndex(SortItem));
    bool ok = false;
    const qlonglong value = stored.toString().trimmed().toLongLong(&ok);
    return ok && !stored.isNull() ? std::optional<qlonglong>(value) : std::nullopt;
}

bool sortsDistinct(const TRecordSet &set)
{
    std::set<qlonglong> seen;
    for (int r = 0; r < set.RowCount(); ++r) {
        const auto sort = sortOf(set, r);
        if (!sort || !seen.insert(*sort).second)
            return false;
    }
    return true;
}

// Writes the new SORTID of each listed row (row index, value) in one
// transaction, each row found by the values it was read with. The set is
// read again afterwards, also after a failure, so it never shows what the
// database does not hold.
void writeSorts(db::Connection &connection, TRecordSet &set, const std::vector<std::pair<int, qlonglong>> &sorts)
{
    try {
        db::Transaction transaction(connection);
        for (const auto &[row, sort] : sorts) {
            set.SetCurrentRow(row);
            set.SetValue(SortItem, sort);
            const TRecordStatement statement = UpdateStatement(set);
            db::Query query(connection, statement.sql);
            query.bind(statement.params).exec();
            if (query.rowsAffected() == 0)
                throw TRowChangedError();
            set.AcceptPosted();
        }
        transaction.commit();
    } catch (...) {
        set.Open(connection, set.Key());
        throw;
    }
    set.Open(connection, set.Key());
}

std::vector<std::pair<int, qlonglong>> numbered(const std::vector<int> &order)
{
    std::vector<std::pair<int, qlonglong>> sorts;
    for (size_t i = 0; i < order.size(); ++i)
        sorts.emplace_back(order[i], qlonglong(i) + 1);
    return sorts;
}

} // namespace

int MoveRow(db::Connection &connection, TRecordSet &set, int step)
{
    const int from = set.CurrentRow();
    const int to = from + step;
    if (set.IsModified() || from < 0 || to < 0 || to >= set.RowCount() || set.ColumnIndex(SortItem) < 0)
        return -1;
    if (sortsDistinct(set)) {
        writeSorts(connection, set, {{from, *sortOf(set, to)}, {to, *sortOf(set, from)}});
    } else {
        std::vector<int> order(size_t(set.RowCount()));
        for (int r = 0; r < set.RowCount(); ++r)
            order[size_t(r)] = r;
        std::swap(order[size_t(from)], order[size_t(to)]);
        writeSorts(connection, set, numbered(order));
    }
    // Distinct SORTIDs now, so the set reads back in exactly the new order.
    set.SetCurrentRow(to);
    return to;
}

bool RenumberRows(db::Connection &connection, TRecordSet &set)
{
    if (set.IsModified() || set.ColumnIndex(SortItem) < 0)
        return false;
    const int current = set.CurrentRow();
    std::vector<int> order(size_t(set.RowCount()));
    for (int r = 0; r < set.RowCount(); ++r)
        order[size_t(r)] = r;
    writeSorts(connection, set, numbered(order));
    set.SetCurrentRow(current);
    return true;
}

} // namespace records
