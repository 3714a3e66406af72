// The command line of the drawn sub-table job.
#pragma once

#include "main/admin/JobParser.h"
#include "reports/SubTableJob.h"

#include <QStringList>

namespace admin {

reports::TSubTableRequest ParseSubTable(const QStringList &args);

} // namespace admin
