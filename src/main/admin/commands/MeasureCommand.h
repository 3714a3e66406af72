// The command line of the measure job.
#pragma once

#include "main/admin/JobParser.h"
#include "query/MeasureJob.h"

#include <QStringList>

namespace admin {

query::TMeasureRequest ParseMeasure(const QStringList &args);

} // namespace admin
