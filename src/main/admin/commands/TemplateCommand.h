// The command line of the report template job.
#pragma once

#include "main/admin/JobParser.h"
#include "reports/TemplateJob.h"

#include <QStringList>

namespace admin {

reports::TTemplateRequest ParseTemplate(const QStringList &args);

} // namespace admin
