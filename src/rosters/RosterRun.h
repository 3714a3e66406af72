// Reading a roster's sheets: each statement in turn, until all are read or
// the stop flag is set, on a connection of the caller's (a worker's own).
// Each sheet read is handed over at once, so the first can be shown while
// the next is read. Nothing is thrown: a database error ends the run and is
// reported in the outcome.
#pragma once

#include "rosters/RosterStatements.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

namespace rosters {

struct TRosterLimits {
    int RecordsPerSheet = 60000;
    int Sheets = 255;
};

// One sheet's records as text, each a row of the template's columns.
struct TRosterSheet {
    int Index = 0; // the sheet's index in the workbook, from 0
    int Position = 0; // the statement's position, from 1
    QString Code;
    QString Label;
    QString Title;
    std::vector<QStringList> Rows;
    bool Truncated = false; // more records than the limit; the rest are not written
};

struct TRosterOutcome {
    int Sheets = 0;
    QStringList Codes; // of the sheets made, in order
    QStringList TruncatedLabels;
    int LeftOut = 0; // statements not read because the sheet limit was reached
    bool Stopped = false;
    QString Error; // the database's message when the run failed
    // What the user must be told about a finished run: truncation, the
    // sheet limit, an error. Empty when every record was written.
    QStringList Notes(const TRosterLimits &limits) const;
};

struct TRosterCallbacks {
    std::function<void(int position, int total)> Progress; // before each statement
    std::function<void(const QString &label)> Started; // a sheet with records was found
    std::function<void(TRosterSheet &&sheet)> SheetRead;
};

TRosterOutcome ReadRoster(db::Connection &connection, const TRosterWork &work, const TRosterLimits &limits,
    const std::atomic<bool> &stop, const TRosterCallbacks &callbacks);

} // namespace rosters
