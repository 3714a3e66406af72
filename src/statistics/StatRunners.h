// The two ways of computing the cells of a combined statistics run. Cell by
// cell runs each cell's own statement; set-based reads each distinct FROM
// set once, works out per record which row and column conditions hold (bit
// masks, or the unit code for unit rows), groups by them and adds the
// groups up into the cells. Both give the same numbers.
#pragma once

#include "statistics/StatResult.h"
#include "statistics/StatStatements.h"

namespace db {
class Connection;
}

namespace stats {

// Throws db::Error with the server's message for a failing statement.
TStatValues RunCellByCell(
    db::Connection &connection, const TStatStatements &statements, const TStatProgress &progress = {});

// False when a condition list joins with OR outside brackets, which the
// set-based run cannot take apart.
bool SetBasedPossible(const TStatLayout &layout);
// Throws db::Error as above, and std::logic_error when !SetBasedPossible.
TStatValues RunSetBased(
    db::Connection &connection, const TStatStatements &statements, const TStatProgress &progress = {});

} // namespace stats
