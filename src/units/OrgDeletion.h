// Whether a unit may be deleted: not while units or persons still belong to it.
#pragma once

#include <QString>

namespace db { class Connection; }

namespace records {

// The refusal, or empty when the unit may be deleted. Codes are compared
// trimmed, since old data may carry trailing blanks. Throws db::Error.
QString OrgDeletionRefusal(db::Connection &connection, const QString &code);

// The same check as the guard of the deletion, inside its transaction
// (std::logic_error outside one): the units' and persons' tables are locked
// against writes first, and held until the deletion commits, so no sub-unit
// or person can be added or moved into the unit between the check and the
// deletion. A writer's open transaction is waited for, so its rows count.
QString LockedOrgDeletionRefusal(db::Connection &connection, const QString &code);

} // namespace records
