// The command line of the registration cards' job.
#pragma once

#include "main/admin/JobParser.h"
#include "manage/CardJob.h"

#include <QStringList>

namespace admin {

// Reads the values of --file too.
records::TCardRequest ParseCard(const QStringList &args);

} // namespace admin
