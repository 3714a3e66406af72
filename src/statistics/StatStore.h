// The stored combined statistics tables (STATRECORD) and their header
// conditions (STATCONDITION). Each operation opens its own queries and
// passes db::Error on; saving and deleting are one transaction each.
#pragma once

#include "statistics/CellCondition.h"

#include <QStringList>
#include <vector>

namespace db {
class Connection;
}
namespace meta {
class TOpenStructure;
}

namespace stats {

struct TStatRecord {
    int Id = 0;
    QString Kind;
    QString Name;
    int Columns = 0;
    int Rows = 0;
    int Flag = 0; // 0 for NULL
};

// A table as stored: its header conditions in the order rows, then columns,
// each by ITEMSORT (its grid row or column, in OrderNum). A row whose item
// the metadata no longer knows is left out and named in Skipped.
struct TStatDefinition {
    TStatRecord Record;
    std::vector<TCellCondition> Conditions;
    QStringList Skipped;
};

// What a save writes: Id 0 makes a new table. Headers carry their grid
// position in OrderNum and the title the header cell shows.
struct TStatSave {
    int Id = 0;
    QString Kind;
    QString Title;
    std::vector<TCellCondition> Headers;
};

class TStatDBManager {
public:
    TStatDBManager(db::Connection &connection, const meta::TOpenStructure &model);

    // The tables the list of a kind shows (flag 1 or NULL), by id.
    std::vector<TStatRecord> List(const QString &kind);
    // Every table of every kind and flag, by id.
    std::vector<TStatRecord> All();
    // Throws db::Error for an id no table has.
    TStatDefinition Load(int id);
    // Writes the table and its conditions in one transaction; new ids are
    // taken inside it under a lock. Returns the table's id. On failure the
    // table stored before is unchanged.
    int Save(const TStatSave &save);
    // Removes the table and its conditions together; false when no table
    // had the id.
    bool Delete(int id);

private:
    db::Connection &m_connection;
    const meta::TOpenStructure &m_model;
};

} // namespace stats
