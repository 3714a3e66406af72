// The command lines of export and import.
#pragma once

#include "main/admin/JobParser.h"
#include "exchange/ExchangeJobs.h"

#include <QStringList>

namespace admin {

exchange::TExportRequest ParseExport(const QStringList &args);
exchange::TImportRequest ParseImport(const QStringList &args);

} // namespace admin
