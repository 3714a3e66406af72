// Table statistics after an exchange changed many rows. The refresh runs
// outside any transaction (the server refuses VACUUM inside one).
#pragma once

namespace db {
class Connection;
}

namespace exchange {

// Whether a change of `changed` persons in a database of `local` persons is
// large enough, with the run's tuning values.
bool StatisticsWanted(long long local, long long changed, int initRecordCount, int changeDegree);

// ANALYZE, or VACUUM ANALYZE with space recovery, of the whole database.
void RefreshStatistics(db::Connection &connection, bool spaceRecovery);

} // namespace exchange
