/*
 * Picks the set-based runner when asked for and when the layout's conditions allow it, otherwise
 * falls back to cell by cell, and turns the values into the result grid; the long-running guard
 * and any read-only transaction last until the grid is built.
 */
#include "statistics/StatRun.h"

#include "platform/Database.h"
#include "statistics/StatRunners.h"

#include <optional>

namespace stats {

TStatResult RunStatLayout(db::Connection &connection, meta::TCustomStructure &views, const TStatLayout &layout,
    TStatMethod method, const TStatProgress &progress)
{
    const TStatStatements statements(views, layout);
    db::LongRunning longRun(connection);
    // Stored conditions become statement text: the run can read, never write.
    std::optional<db::ReadOnlyTransaction> readOnly;
    // An already open transaction of the caller is used as it is instead of opening a read-only
    // one.
    if (connection.transactionDepth() == 0)
        readOnly.emplace(connection);
    const TStatValues values = method == TStatMethod::SetBased && SetBasedPossible(layout)
        ? RunSetBased(connection, statements, progress)
        : RunCellByCell(connection, statements, progress);
    return MakeStatResult(layout, values);
}

} // namespace stats
