// The database tidying routines of system maintenance, shared by its window
// and tessaly-admin: the planner statistics of the business tables with and
// without space recovery, deleting a person or a unit from every record
// table, and the integrity repair.
#pragma once

#include <QString>
#include "platform/TableAnalysis.h"

#include <QStringList>

class IProgress;
namespace db {
class Connection;
}

namespace maintenance {

// db::AnalyseTables of every business table.
void analyseBusinessTables(db::Connection &connection, db::SpaceRecovery recovery, IProgress *progress = nullptr);

// Deletes the person's (unit's) rows from every person (unit) table, in one
// transaction; returns the rows deleted.
int deletePersonEverywhere(db::Connection &connection, const QString &personKey);
int deleteUnitEverywhere(db::Connection &connection, const QString &unitCode);

// What the integrity repair would remove or add.
struct TRepairFindings {
    // Units that do not fit their superior (missing superior, code not the
    // superior's plus one section, bad length, empty code) and every unit
    // below them by code prefix.
    QStringList units;
    // Persons in those units, in no existing unit, or with a status outside
    // "1" to "7" (names, for the hint).
    QStringList persons;
    // Rows of the person tables other than A01 whose person is not in A01.
    int orphanRows = 0;
    // Persons in A01 without their C09 row.
    int missingC09 = 0;

    bool isEmpty() const { return units.isEmpty() && persons.isEmpty() && orphanRows == 0 && missingC09 == 0; }
    // One line per kind, for the console.
    QString summary() const;
    // The question before the repair: what it will delete and what it will
    // add, only the kinds it found.
    QString question() const;
};

class IntegrityRepair {
public:
    explicit IntegrityRepair(db::Connection &connection) : m_connection(connection) { }

    // Counts without changing anything.
    TRepairFindings preview();
    // Removes what preview finds and completes C09, all in one transaction
    // (nothing is removed when any statement fails). confirm sees the
    // findings first and may decline; returns what was removed (empty when
    // there was nothing or the user declined).
    template <class Confirm>
    TRepairFindings run(Confirm &&confirm, IProgress *progress = nullptr);

private:
    TRepairFindings collect();
    void apply(IProgress *progress);
    bool runWith(
        bool (*ask)(void *, const TRepairFindings &), void *context, IProgress *progress, TRepairFindings &findings);

    db::Connection &m_connection;
};

template <class Confirm>
TRepairFindings IntegrityRepair::run(Confirm &&confirm, IProgress *progress)
{
    TRepairFindings findings;
    auto ask = [](void *context, const TRepairFindings &f) { return (*static_cast<Confirm *>(context))(f); };
    if (!runWith(ask, &confirm, progress, findings))
        return {};
    return findings;
}

} // namespace maintenance
