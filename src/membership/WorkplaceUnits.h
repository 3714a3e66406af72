// The workplace units a person's organisation relation may name (A0162,
// "组织关系所在单位"): the D16 rows of the person's unit or, for a party
// group (type "711") without its own, those of the group's parent.
#pragma once

#include <QStringList>

namespace db {
class Connection;
}

namespace records {

// Empty for an empty unit. Throws db::Error.
QStringList WorkplaceUnitNames(db::Connection &connection, const QString &unitCode);

} // namespace records
