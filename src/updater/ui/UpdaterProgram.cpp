/*
 * Connects to the install folder's database in every mode. Folder mode only prints the outcome.
 * Edit mode needs the connection and runs the editor on the start description, while Update mode
 * shows the update window even without one.
 */
#include "updater/ui/UpdaterProgram.h"

#include "platform/UiService.h"
#include "updater/UpdaterConnection.h"
#include "updater/ui/FmUpdate.h"
#include "updater/ui/FmUpdateEditor.h"

#include <cstdio>

namespace updater {

int RunUpdaterProgram(const TUpdaterStart &start, IUiService &ui)
{
    const auto connection = ConnectUpdater(start.Folders.InstallDir);
    switch (start.Mode) {
    case TUpdaterMode::Folder:
        std::printf("%s\n", connection ? "connected" : "no connection");
        return connection ? 0 : 1;
    case TUpdaterMode::Edit: {
        if (!connection) {
            ui.warning(TfmUpdate::notConnectedNote());
            return 1;
        }
        TFmUpdateEditor editor(*connection, ui, start.Folders.ExeDir);
        editor.load(start.Description);
        ui.execWindow(editor);
        return 0;
    }
    case TUpdaterMode::Update:
        break;
    }
    TfmUpdate window(start, connection != nullptr, ui);
    ui.execWindow(window);
    // failures() stays -1 when no run finished, so closing the window without updating exits with
    // 0.
    return window.failures() > 0 ? 1 : 0;
}

} // namespace updater
