/*
 * Decides whether a change warrants fresh planner statistics and runs one ANALYZE over the touched
 * tables after the commit.
 */
#include "exchange/Statistics.h"

#include "platform/Database.h"

#include <stdexcept>

namespace exchange {

bool StatisticsWanted(long long local, long long changed, int initRecordCount, int changeDegree)
{
    const long long weighted = changed * changeDegree;
    // The threshold is the larger of local and initRecordCount; for example, local 8000,
    // initRecordCount 5000, changeDegree 4 needs changed ≥ 2000.
    return (local >= initRecordCount && weighted >= local) || (initRecordCount >= local && weighted >= initRecordCount);
}

void RefreshStatistics(db::Connection &connection, const QStringList &tables)
{
    // Inside an open transaction the new rows would not yet be committed, so the call is refused.
    if (connection.transactionDepth() > 0)
        throw std::logic_error("table statistics are refreshed outside a transaction");
    // An empty list returns early because a bare "ANALYZE " would analyse every table.
    if (tables.isEmpty())
        return;
    db::LongRunning longRunning(connection);
    connection.exec(QStringLiteral("ANALYZE ") + tables.join(QLatin1Char(',')));
}

} // namespace exchange
