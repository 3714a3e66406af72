// tessaly-admin roster: a roster of a kind made with a stored template for a
// unit and the units below it, written to an .xlsx or .pdf file, on the same
// core the windows use.
#pragma once

#include "rosters/RosterRun.h"

#include <QString>
#include <functional>

namespace db {
class Connection;
}
namespace sheet {
class TextMeasure;
class Workbook;
} // namespace sheet

namespace rosters {

struct TRosterJobRequest {
    QString Home;
    QString Kind;
    QString Template; // the template's name
    QString Unit; // unit code
    QString Out; // .xlsx or .pdf
    bool PrintSql = false; // only the sheets' statements, one a line, no file
    TRosterLimits Limits;
};

struct TRosterJobIo {
    std::function<void(const QString &line)> Progress;
    std::function<void(const QString &line)> Output; // the statements of PrintSql
    // Prints every sheet of the workbook into a PDF file; false on failure.
    std::function<bool(const sheet::Workbook &book, const QString &fileName)> WritePdf;
    // Text sizes with real fonts, when there are any; else the estimate.
    const sheet::TextMeasure *Measure = nullptr;
};

// The notes a finished roster leaves (truncation, the sheet limit). Throws
// TRosterRefused (unknown kind or template, no records, an item the model
// lacks), db::Error, or svc::TExportError when the file cannot be written;
// a run that failed in the database throws db::Error with its message and
// writes no file.
QStringList RunRoster(db::Connection &connection, const TRosterJobRequest &request, const TRosterJobIo &io);
// The same on the installation's database.
QStringList RunRosterJob(const TRosterJobRequest &request, const TRosterJobIo &io);

} // namespace rosters
