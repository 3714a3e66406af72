// The command line of the update job.
#pragma once

#include "updater/UpdateJob.h"

#include <QStringList>
#include <variant>

namespace admin {

std::variant<updater::TPackRequest, updater::TRunRequest> ParseUpdate(const QStringList &args);

} // namespace admin
