// Access to the code tables of one connection: code lists for the screens,
// the cache of unfiltered lists, and the pinyin dictionary.
//
// Lists without a filter are read once per table and shared by every screen.
// A code written through this class (or through code maintenance, which calls
// Invalidate) drops the table's entry, so the next screen sees the change.
// The organisation table is never cached: units change as the user works.
#pragma once

#include "codes/CodeList.h"
#include "codes/PinyinDictionary.h"

#include <QHash>
#include <memory>
#include <optional>

namespace db { class Connection; }

namespace codes {

using TCodeListPtr = std::shared_ptr<const TCodeList>;

class TCodeTables {
public:
    explicit TCodeTables(db::Connection &connection) : m_connection(&connection) {}

    db::Connection &Connection() const { return *m_connection; }

    // The codes in use of a table (INVALID '1'), in ININO, CODE order, or the
    // units of an organisation table. With a filter (an SQL condition on the
    // table's columns) a new list is read each time; without, the cached one
    // is returned. Throws db::Error for a bad name, a missing table or a
    // filter the server refuses.
    TCodeListPtr GetCodeDataSource(const QString &table, const QString &filter = {});

    // Drops the cached list of a table (any case); the next call reads it anew.
    void Invalidate(const QString &table);
    void InvalidateAll() { m_cache.clear(); }
    bool IsCached(const QString &table) const;

    // Loaded on first use and kept for the life of this object.
    const TPinyinDictionary &Dictionary();

    // Writes the pinyin initials of CODE_NAME, in upper case as the standard
    // codes have them, into every row of a code table whose CODE_SPELLING is
    // empty, in one transaction; returns the number of rows written.
    int FillSpelling(const QString &table);

private:
    TCodeListPtr load(const QString &table, const QString &filter);

    db::Connection *m_connection;
    QHash<QString, TCodeListPtr> m_cache; // by upper-case table name
    std::optional<TPinyinDictionary> m_dictionary;
};

} // namespace codes
