/*
 * Wraps runSteps in svc::Guarded and keeps the exit code at 1 unless the steps finish. The steps
 * are the instance lock, a fresh system info, and the data module. Non-single kinds then loop
 * between the address dialog and a new data module until one connects or the user cancels. The
 * login and the shell come last.
 */
#include "app/Startup.h"

#include "app/DataModule.h"
#include "app/SingleInstance.h"
#include "platform/AppError.h"
#include "platform/UiService.h"

#include <memory>

TStartup::TStartup(const QString &programFolder, IUiService &ui, IStartupWindows &windows, TSystemInfo &info)
    : m_folder(programFolder), m_ui(ui), m_windows(windows), m_info(info)
{
}

int TStartup::run()
{
    int code = 1;
    svc::Guarded(m_ui, [&] { code = runSteps(); });
    return code;
}

int TStartup::runSteps()
{
    // Held for the whole run, so an instance still at its login or its
    // daily backup counts as running too.
    SingleInstance instance(m_folder);
    if (!instance.acquire()) {
        m_ui.information(QStringLiteral("系统已运行！"));
        return 1;
    }
    // Reset before the data module is made; VersionType is read only after create.
    m_info = TSystemInfo{};

    auto dataModule = std::make_unique<TDMComPty>(m_folder, m_ui, m_info);
    dataModule->create();
    while (m_info.VersionType != TVersionType::vtSingle && !dataModule->connected()) {
        if (!m_windows.editServerAddress(m_folder))
            return 1;
        // The old module is destroyed before the new one is built, so the two never exist
        // together.
        dataModule.reset();
        dataModule = std::make_unique<TDMComPty>(m_folder, m_ui, m_info);
        dataModule->create();
    }
    // A single installation that failed to connect ends here without the address dialog.
    if (!dataModule->connected())
        return 1;
    // A login the user abandons ends with 0, not an error.
    if (!m_windows.login(*dataModule))
        return 0;
    return m_windows.runShell(*dataModule) ? 0 : 1;
}
