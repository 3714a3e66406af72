// Table statistics after an exchange changed many rows. The refresh runs
// outside any transaction, after the commit, so that it sees the new rows.
#pragma once

#include <QStringList>

namespace db {
class Connection;
}

namespace exchange {

// Whether a change of `changed` persons in a database of `local` persons is
// large enough, with the run's tuning values.
bool StatisticsWanted(long long local, long long changed, int initRecordCount, int changeDegree);

// ANALYZE of the tables a change touched (plain names of local tables): the
// others kept their rows and their statistics. The space of the replaced
// rows is left to the server's autovacuum, which a change of this size
// wakes anyway; VACUUM here would rewrite every new page once more while
// the user waits (system maintenance still offers it).
void RefreshStatistics(db::Connection &connection, const QStringList &tables);

} // namespace exchange
