// The command lines of the unit card's jobs: recode and unit-card.
#pragma once

#include "main/admin/JobParser.h"
#include "units/OrgCardJobs.h"

#include <QStringList>

namespace admin {

records::TRecodeRequest ParseRecode(const QStringList &args);
records::TUnitCardRequest ParseUnitCard(const QStringList &args);

} // namespace admin
