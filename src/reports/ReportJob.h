// tessaly-admin report run: a drawn sub-table filled for a unit and a
// period and written to an .xlsx or .pdf file, on the runner the template
// editor uses.
#pragma once

#include "reports/ReportRunner.h"

#include <QString>
#include <functional>

namespace reports {

struct TReportJobRequest {
    QString Home;
    TReportRequest Report;
    QString Out; // .xlsx or .pdf
};

struct TReportJobIo {
    std::function<void(const QString &line)> Progress;
    TPdfPrinter WritePdf;
};

// Throws what the runner and the export throw; writes no file on failure.
void RunReport(db::Connection &connection, const TReportJobRequest &request, const TReportJobIo &io);
// The same on the installation's database.
void RunReportJob(const TReportJobRequest &request, const TReportJobIo &io);

} // namespace reports
