// The program's start-up: one instance per installation, the data module,
// the server address loop of network installations, the login and the shell.
#pragma once

#include "context/SystemInfo.h"

#include <QString>

class IUiService;
class TDMComPty;

// The windows the start-up shows, each returning when it closes.
class IStartupWindows {
public:
    virtual ~IStartupWindows() = default;
    // The server address dialog; true when the user confirmed an address.
    virtual bool editServerAddress(const QString &programFolder) = 0;
    // The login window; true when a user logged in.
    virtual bool login(TDMComPty &dataModule) = 0;
    // The main shell until it closes; false when it could not open.
    virtual bool runShell(TDMComPty &dataModule) = 0;
};

class TStartup {
public:
    TStartup(const QString &programFolder, IUiService &ui, IStartupWindows &windows, TSystemInfo &info = SystemInfo());

    // The whole run; the program's exit code. Whatever fails on the way (a
    // broken statistics.ini, say) is shown to the user and ends the run
    // with 1 rather than aborting the program.
    int run();

private:
    int runSteps();

    QString m_folder;
    IUiService &m_ui;
    IStartupWindows &m_windows;
    TSystemInfo &m_info;
};
