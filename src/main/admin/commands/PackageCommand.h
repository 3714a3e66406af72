// The command line of the package job.
#pragma once

#include "main/admin/JobParser.h"
#include "packages/PackageJob.h"

#include <QStringList>

namespace admin {

packages::TPackageRequest ParsePackage(const QStringList &args);

} // namespace admin
