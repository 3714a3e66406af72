// The sets in which every person or unit always keeps one row: when the last
// row is deleted an empty one takes its place at once.
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace db { class Connection; }

namespace records {

struct TPlaceholderRow {
    QString table;
    QVariantMap values; // besides the key
};

// The placeholder of a set, or none for the sets that have none.
std::optional<TPlaceholderRow> PlaceholderOf(const QString &table);

// Inserts the set's placeholder when the key has no row left in it; true
// when it inserted one. Throws db::Error.
bool InsertPlaceholderIfEmpty(db::Connection &connection, const QString &table, const QString &keyField,
                              const QString &key);

} // namespace records
