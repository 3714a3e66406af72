// The command line of the roster templates' job.
#pragma once

#include "main/admin/JobParser.h"
#include "rosters/RosterTemplateJob.h"

#include <QStringList>

namespace admin {

rosters::TRosterTemplateRequest ParseRosterTemplate(const QStringList &args);

} // namespace admin
