// The stored roster templates of a kind (PT_STANDARD) and their columns
// (PT_STANDARDCOL). Every value is bound; a template and its columns are
// saved and deleted together in one transaction. The template window and the
// roster-template job both change templates only here, so the checks below
// hold for both: names are unique within a kind (a user's template can never
// stand in for a shipped one), columns name items of the metadata, and one
// column at most sorts the roster first.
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

    // A new template "新模板" + n after the greatest SORTID n of the kind (a
    // greater n when a template has that name already).
    TRosterTemplate Add(const QString &kind);
    // Gives the template the name without surrounding blanks. False when no
    // template has the id; throws TRosterRefused (nothing written) for an
    // empty name or one another template of the kind has.
    bool Rename(const QString &id, const QString &name);
    // Writes name (= title), per-branch flag and direction and replaces the
    // columns, in list order. False (nothing written) when the template is
    // gone; throws TRosterRefused (nothing written) for a name Rename refuses,
    // a column whose item the metadata lacks and more than one column sorted
    // first.
    bool Save(const TRosterTemplate &rosterTemplate, const std::vector<TRosterColumn> &columns);
    // Removes the template with its columns; false when no template had the id.
    bool Delete(const QString &id);

private:
    // Inside a transaction: locks the templates so that two sessions cannot
    // both take a free name, and returns the trimmed name or refuses it.
    QString lockedName(const QString &id, const QString &name);
    void checkColumns(const std::vector<TRosterColumn> &columns);

    db::Connection &m_connection;
};

} // namespace rosters
