// What the status-change dialog reads besides the member and the unit tree:
// the members of a unit who can still leave, and the full name of a code.
#pragma once

#include "units/OrgTree.h"

#include <QString>
#include <vector>

namespace db { class Connection; }

namespace workflows {

// The probationary and full members (A0159 "4", "5") of a unit in the unit's
// own order (SORTID), as the dialog offers them. Throws db::Error.
std::vector<records::TUnitMember> ReadChoosableMembers(db::Connection &connection, const QString &unit);

// CODE_NAME of a code; empty when the table does not hold it. Throws
// db::Error, also for a table name that is not a plain identifier.
QString ReadCodeName(db::Connection &connection, const QString &codeTable, const QString &code);

} // namespace workflows
