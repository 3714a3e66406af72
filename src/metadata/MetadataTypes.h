// Enumerations of the metadata model. The store keeps them as their
// identifier text ("otSelf", "dbftString"), so names and order are fixed.
#pragma once

#include <QString>
#include <optional>

namespace meta {

// Who defined a table or field: the central authority, this installation, or
// the superior organisation.
enum TOwnerType { otCorvane, otSelf, otSuper };

enum TDBFieldType { dbftString, dbftInt, dbftDate, dbftBool, dbftDouble };

// Only ltLeftJoin is ever written to the store; every loaded link and every
// mirror acts as a left join.
enum TLinkType { ltLeftJoin = 0, ltInnerJoin = 1, ltRightJoin = 2 };

QString ownerTypeName(TOwnerType type);
std::optional<TOwnerType> ownerTypeFromName(QStringView name);

QString fieldTypeName(TDBFieldType type);
std::optional<TDBFieldType> fieldTypeFromName(QStringView name);

// dbftInt and dbftDouble; dates and booleans are stored as text.
inline bool isNumeric(TDBFieldType type) { return type == dbftInt || type == dbftDouble; }

} // namespace meta
