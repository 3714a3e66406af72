// Fills a drawn sub-table for a unit and a period: the stored cell
// statements run in the unit's range with the period bound to their
// parameters, their counts go into their cells, the unit's name and the
// period into the variable cells. Cells that share their tables and shared
// condition are counted by one statement.
#pragma once

#include "sheet/Workbook.h"

#include <QDate>
#include <QString>
#include <functional>

class IProgress;

namespace db {
class Connection;
}

namespace reports {

struct TReportRequest {
    QString RptId;
    QString Unit; // D01.D0107 of the unit the report is for
    QDate Begin; // RptDurationBegin
    QDate End; // RptDurationEnd
};

// How the cell statements are run: cells sharing their tables together, or
// each stored statement on its own (kept for comparison).
enum class TRunMode { Grouped, OneByOne };

// A period typed "BEGIN,END" (yyyy-MM-dd or yyyyMMdd); throws
// TTemplateRefusal when it is not two dates in order.
void ParsePeriod(const QString &text, QDate &begin, QDate &end);

// The unit a report is offered for first: the first unit without a parent.
QString TopReportUnit(db::Connection &connection);

class TReportRunner {
public:
    explicit TReportRunner(db::Connection &connection) : m_connection(connection) { }

    // The sub-table's workbook, filled. progress (may be null) counts the
    // statements run and can stop the run (svc::TAppError Cancelled).
    // Throws TTemplateRefusal for an unknown sub-table or unit or a period
    // out of order, db::Error with the server's message when a statement
    // fails.
    sheet::Workbook Run(
        const TReportRequest &request, IProgress *progress = nullptr, TRunMode mode = TRunMode::Grouped);

    // What a run would refuse before it starts (the period, the unit, a
    // sub-table without statements), so a window can say it before asking
    // for a file. Throws TTemplateRefusal.
    void Check(const TReportRequest &request);

    // How many statements the last run sent to the server.
    int StatementsRun() const { return m_statementsRun; }

private:
    QString unitName(const QString &unit);

    db::Connection &m_connection;
    int m_statementsRun = 0;
};

// Writes a filled report: .xlsx through the sheet layer, .pdf through the
// printer the caller gives (it needs fonts, so it lives with the windows).
// Throws svc::TExportError (unknown extension, a file that cannot be written).
using TPdfPrinter = std::function<bool(const sheet::Workbook &book, const QString &fileName)>;
void ExportReport(const sheet::Workbook &book, const QString &fileName, const TPdfPrinter &printPdf);

} // namespace reports
