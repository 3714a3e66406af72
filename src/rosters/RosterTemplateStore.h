// The stored roster templates of a kind (PT_STANDARD) and their columns
// (PT_STANDARDCOL). Every value is bound; a template and its columns are
// saved and deleted together in one transaction.
#pragma once

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace rosters {

struct TRosterColumn {
    QString Caption; // the column heading
    QString Table; // information set
    QString Field; // item
    bool SortFirst = false; // ORDERBY = 1: the roster is sorted by this column first
    bool operator==(const TRosterColumn &) const = default;
};

struct TRosterTemplate {
    QString Id; // STDDCLASS
    QString Name; // REMARKS, shown in the list
    QString Kind; // TYPE
    int SortId = 0;
    QString Title;
    bool OneSheet = false; // one sheet per branch
    bool Descending = false; // UPORDOWN 1
};

class TRosterTemplateStore {
public:
    explicit TRosterTemplateStore(db::Connection &connection) : m_connection(connection) { }

    // The templates of a kind in list order.
    std::vector<TRosterTemplate> List(const QString &kind);
    // The first template of the kind with that name; Id empty when none.
    TRosterTemplate FindByName(const QString &kind, const QString &name);
    std::vector<TRosterColumn> Columns(const QString &id);

    // A new template "新模板" + n after the greatest SORTID n of the kind.
    TRosterTemplate Add(const QString &kind);
    // False when no template has the id.
    bool Rename(const QString &id, const QString &name);
    // Writes name (= title), per-branch flag and direction and replaces the
    // columns, in list order. False (nothing written) when the template is gone.
    bool Save(const TRosterTemplate &rosterTemplate, const std::vector<TRosterColumn> &columns);
    // Removes the template with its columns; false when no template had the id.
    bool Delete(const QString &id);

private:
    db::Connection &m_connection;
};

} // namespace rosters
