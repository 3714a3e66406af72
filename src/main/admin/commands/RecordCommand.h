// The command line of the record job.
#pragma once

#include "main/admin/JobParser.h"
#include "manage/RecordJob.h"

#include <QStringList>

namespace admin {

records::TRecordRequest ParseRecord(const QStringList &args);

} // namespace admin
