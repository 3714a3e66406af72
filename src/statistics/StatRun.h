// Running a combined statistics table: the cells computed set-based where
// the conditions allow it, otherwise cell by cell, inside one read-only
// transaction without the statement time-out.
#pragma once

#include "statistics/StatResult.h"

namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}

namespace stats {

enum class TStatMethod { SetBased, CellByCell };

// Throws db::Error with the server's message; nothing is half-computed.
TStatResult RunStatLayout(db::Connection &connection, meta::TCustomStructure &views, const TStatLayout &layout,
    TStatMethod method = TStatMethod::SetBased, const TStatProgress &progress = {});

} // namespace stats
