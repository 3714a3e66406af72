// The shared data module: reads the configuration, starts the local server of
// a stand-alone installation and opens the two connections of the run.
#pragma once

#include "context/Configuration.h"
#include "platform/Database.h"

#include <functional>
#include <memory>

class IUiService;

class TDMComPty {
public:
    static constexpr int GaugeMax = 150;

    TDMComPty(const QString &programFolder, IUiService &ui, TSystemInfo &info = SystemInfo());
    ~TDMComPty();

    // Runs the start-up steps; true when both connections are open. A failure
    // has been shown to the user.
    bool create();

    bool connected() const { return ADOConParty != nullptr; }
    const TConfiguration &configuration() const { return m_config; }
    QString programFolder() const { return m_folder; }

    std::unique_ptr<db::Connection> ADOConParty;
    std::unique_ptr<db::Connection> ADOTrans;
    int ServerProcessId = 0;

    // Waits between pings; tests replace it to run without delays.
    std::function<void(int ms)> wait;

private:
    void startLocalServer(class IProgress &progress);

    QString m_folder;
    IUiService &m_ui;
    TSystemInfo &m_info;
    TConfiguration m_config;
};
