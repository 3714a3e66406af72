// The start-up's windows in Qt: each shown through the UI service, so tests
// can drive them.
#pragma once

#include "app/Startup.h"

class TStartupWindows : public IStartupWindows {
public:
    TStartupWindows(IUiService &ui, TSystemInfo &info = SystemInfo()) : m_ui(ui), m_info(info) {}

    bool editServerAddress(const QString &programFolder) override;
    bool login(TDMComPty &dataModule) override;
    bool runShell(TDMComPty &dataModule) override;

private:
    IUiService &m_ui;
    TSystemInfo &m_info;
};
