// The command line of the search job.
#pragma once

#include "main/admin/JobParser.h"
#include "query/SearchJob.h"

#include <QStringList>

namespace admin {

query::TSearchRequest ParseSearch(const QStringList &args);

} // namespace admin
