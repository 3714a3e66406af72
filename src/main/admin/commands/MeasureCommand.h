// The command line of the measure job.
#pragma once

#include "main/admin/JobParser.h"
#include "query/MeasureJob.h"

#include <QStringList>

namespace admin {

query::TMeasureRequest ParseMeasure(const QStringList &args);
// One row of the editor's condition grid from its text (the --condition of
// create and change); throws UsageError naming the form.
query::TMeasureConditionRow ParseMeasureCondition(const QString &text);

} // namespace admin
