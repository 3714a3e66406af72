/*
 * Each start-up window is built on the stack, run modally through the UI service, and reported as
 * accepted or not.
 */
#include "app/ui/StartupWindows.h"

#include "app/Login.h"
#include "context/ServerAddress.h"
#include "app/ui/FlashJacket.h"
#include "app/ui/FmLogin.h"
#include "app/ui/SetNetCondition.h"
#include "platform/UiService.h"

bool TStartupWindows::editServerAddress(const QString &programFolder)
{
    TServerAddress address(programFolder, m_ui);
    TfmSetNetCondition dialog(address);
    return m_ui.execWindow(dialog) == QDialog::Accepted;
}

bool TStartupWindows::login(TDMComPty &dataModule)
{
    TLogin login(dataModule, m_ui, m_info);
    TFmLogin window(login);
    return m_ui.execWindow(window) == QDialog::Accepted;
}

bool TStartupWindows::runShell(TDMComPty &dataModule)
{
    TfrmFlashJacket shell(dataModule, m_ui, m_info);
    // A missing shell page returns false before the window is shown; otherwise the result is true
    // once the shell closes, whatever its result.
    if (!shell.open(m_info.VersionType))
        return false;
    m_ui.execWindow(shell);
    return true;
}
