// The organisation tree every management screen and picker shows: the units
// (D01) of the current user's scope, and the small rules about unit codes.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace db { class Connection; }

namespace records {

struct TOrgNode {
    QString code;   // D0107
    QString parent; // D0127
    QString name;   // D0101
    QString type;   // D0121
};

// The units of a scope: the unit itself and every unit whose code begins
// with it, ordered by D0107 (an empty scope: every unit). Codes are compared
// trimmed, since old data may carry trailing blanks. Throws db::Error.
std::vector<TOrgNode> ReadOrgTree(db::Connection &connection, const QString &scopeCode);

// The unit types that hold persons directly: "631", "632", "711", "799".
bool HoldsPersons(const QString &unitType);
// The screens' refusal of a unit whose type holds no persons.
QString PersonUnitTypeMessage();
// Why a new person cannot be placed in the unit: no unit has the code, or
// its type holds no persons (HoldsPersons, the screens' rule); empty when
// it can. Throws db::Error.
QString NewPersonUnitRefusal(db::Connection &connection, const QString &code);

// An extension code for a whole-unit transfer: exactly three characters,
// none of them ".", "'", '"' or whitespace, so "<unit>.<extension>" stays one
// code level deeper and safe in the statements that quote it.
bool IsValidExtensionCode(const QString &extension);

// The parent id the tree hangs the scope under: the scope unit's own parent,
// or for an empty scope (or one not among the nodes) the first node's.
QString RootParentOf(const std::vector<TOrgNode> &nodes, const QString &scopeCode);

// Whether a unit with the code exists (compared trimmed). Throws db::Error.
bool OrgCodeExists(db::Connection &connection, const QString &code);
// The unit with the code, or nothing. Throws db::Error.
std::optional<TOrgNode> ReadOrg(db::Connection &connection, const QString &code);

// "<unit>.<extension>" when the extension is valid and no unit has that code
// yet, else empty: the new code of a unit transferred in whole. Throws db::Error.
QString FreeExtendedCode(db::Connection &connection, const QString &unit, const QString &extension);

struct TUnitMember {
    QString id;   // A0000
    QString name; // A0101
};
// The probationary and full members (A0159 "4", "5") of one unit, by name.
// Throws db::Error.
std::vector<TUnitMember> ReadUnitMembers(db::Connection &connection, const QString &unitCode);

} // namespace records
