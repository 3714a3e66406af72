// The upgrade program after its start-up: connects to the installation and
// shows the window its mode asks for. Returns the program's exit code:
// non-zero when the connection failed where one was needed or an item of
// the update failed.
#pragma once

#include "updater/UpdaterStart.h"

class IUiService;

namespace updater {

int RunUpdaterProgram(const TUpdaterStart &start, IUiService &ui);

} // namespace updater
