// Whether a receive changed enough rows for the server's planner statistics
// of the tables it touched to be refreshed (db::AnalyseTables), after the
// commit, so that they see the new rows.
#pragma once

namespace exchange {

// Whether a change of `changed` persons in a database of `local` persons is
// large enough, with the run's tuning values. Only the tables a change
// touched are analysed: the others kept their rows. The space of replaced
// rows is left to the server's autovacuum, which a change of this size
// wakes anyway; VACUUM here would rewrite every new page once more while
// the user waits (system maintenance still offers it).
bool AnalysisWanted(long long local, long long changed, int initRecordCount, int changeDegree);

} // namespace exchange
