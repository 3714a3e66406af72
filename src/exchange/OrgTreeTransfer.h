// The organisation screen's tree export and import: every unit (D01) as a
// package of kind "OrgExport", read back only into a database without units,
// so that a new installation starts with the same tree.
#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace exchange {

// "OrgExport": the DataType of a tree package.
QString OrgTreeKindText();

// Writes every D01 row, in code order, with the named unit in the
// descriptor. Returns the units written. Throws TPackageError or db::Error.
qint64 ExportOrgTree(
    db::Connection &connection, const QString &unitCode, const QString &unitName, const QString &packagePath);

struct TOrgTreeImport {
    qint64 Units = 0;
    QString TopCode; // the smallest code: the unit the user now belongs to
    QString TopName;
};

// Loads the tree of a package into a database without units, in one
// transaction. Throws TExchangeError with the message (a broken package,
// another kind, units already here, a column missing here); nothing has
// changed then.
TOrgTreeImport ImportOrgTree(db::Connection &connection, const QString &packagePath);

} // namespace exchange
