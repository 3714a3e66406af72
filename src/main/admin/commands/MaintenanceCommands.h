// The command lines of backup, restore and maintain.
#pragma once

#include "main/admin/JobParser.h"
#include "maintenance/MaintenanceJob.h"

#include <QStringList>

namespace admin {

// job is "backup", "restore" or "maintain".
maintenance::TMaintenanceJobRequest ParseMaintenance(const QString &job, const QStringList &args);

} // namespace admin
