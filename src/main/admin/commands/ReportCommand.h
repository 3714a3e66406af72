// tessaly-admin report: the command line.
#pragma once

#include "reports/ReportJob.h"

#include <QStringList>

namespace admin {

reports::TReportJobRequest ParseReport(const QStringList &args);

} // namespace admin
