// The record tables of the metadata that exist in the database, by the
// business they belong to. Names come from the catalogue and are checked to
// be plain identifiers before any statement is built from them.
#pragma once

#include <QStringList>

namespace db {
class Connection;
}

namespace maintenance {

enum class TableKind { All, Person, Unit };

QStringList businessTables(db::Connection &connection, TableKind kind = TableKind::All);

} // namespace maintenance
