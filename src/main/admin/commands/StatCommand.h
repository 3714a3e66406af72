// The command line of the statistics job.
#pragma once

#include "main/admin/JobParser.h"
#include "statistics/StatJob.h"

#include <QStringList>

namespace admin {

stats::TStatRequest ParseStat(const QStringList &args);

} // namespace admin
