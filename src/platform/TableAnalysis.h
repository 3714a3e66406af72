// The server's planner statistics of record tables (ANALYZE), with VACUUM
// where space is to be recovered: system maintenance runs it over every
// business table, a receive over the tables it changed. (Not to be confused
// with the combined statistics tables of `statistics`.)
#pragma once

#include <QStringList>

class IProgress;

namespace db {

class Connection;

enum class SpaceRecovery { None, Vacuum, VacuumFull };

// VACUUM (as asked), then ANALYZE of each table (plain names, checked), with
// the statement time-out lifted. VACUUM cannot run inside a transaction:
// called in one, it throws std::logic_error before touching anything.
// progress, when given, has a step per table and statement.
void AnalyseTables(Connection &connection, const QStringList &tables, SpaceRecovery recovery = SpaceRecovery::None,
    IProgress *progress = nullptr);

} // namespace db
