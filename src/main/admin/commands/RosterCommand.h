// tessaly-admin roster: the command line.
#pragma once

#include "rosters/RosterJob.h"

#include <QStringList>

namespace admin {

rosters::TRosterJobRequest ParseRoster(const QStringList &args);

} // namespace admin
