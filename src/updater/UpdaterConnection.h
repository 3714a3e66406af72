// The updater's own connection to an installation's database: statistics.ini
// with the updater's defaults, the local server started when nothing answers.
#pragma once

#include "platform/Database.h"

#include <functional>
#include <memory>

namespace updater {

// Null when the folder holds no statistics.ini or the connection does not
// open. wait pauses between pings (tests pass one that does not sleep).
std::unique_ptr<db::Connection> ConnectUpdater(
    const QString &installFolder, int *serverProcessId = nullptr, const std::function<void(int)> &wait = {});

// The settings that connection uses, for a worker's connection of its own;
// throws when the folder holds no readable statistics.ini.
db::ConnectionSettings UpdaterSettings(const QString &installFolder);

} // namespace updater
