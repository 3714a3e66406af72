// The command line of the transfer register's job.
#pragma once

#include "main/admin/JobParser.h"
#include "manage/TransferJob.h"

#include <QStringList>

namespace admin {

records::TTransferJobRequest ParseTransfers(const QStringList &args);

} // namespace admin
