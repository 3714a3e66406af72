// The command line of the job that transfers persons out and in.
#pragma once

#include "main/admin/JobParser.h"
#include "manage/TransferMoveJob.h"

#include <QStringList>

namespace admin {

records::TTransferMoveRequest ParseTransferMove(const QStringList &args);

} // namespace admin
