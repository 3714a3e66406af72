// Whether a unit may be deleted: not while units or persons still belong to it.
#pragma once

#include <QString>

namespace db { class Connection; }

namespace records {

// The refusal, or empty when the unit may be deleted. Codes are compared
// trimmed, since old data may carry trailing blanks. Throws db::Error.
QString OrgDeletionRefusal(db::Connection &connection, const QString &code);

} // namespace records
