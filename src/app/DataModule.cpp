#include "app/DataModule.h"

#include "platform/AppError.h"
#include "platform/LocalServer.h"
#include "platform/UiService.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {
void sleepMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }
} // namespace

TDMComPty::TDMComPty(const QString &programFolder, IUiService &ui, TSystemInfo &info)
    : wait(sleepMs), m_folder(programFolder), m_ui(ui), m_info(info)
{
}

TDMComPty::~TDMComPty() = default;

bool TDMComPty::create()
{
    auto progress = m_ui.progress(QStringLiteral("程序正在启动..."), 0, GaugeMax);
    progress->setPosition(0);
    progress->paint();

    try {
        m_config = TConfiguration::read(m_folder, TConfiguration::Program::Main, &m_info);
    } catch (const svc::TAppError &e) {
        // A file that cannot be read right (a PORT that is no number, an
        // encoding not read) starts nothing and connects nowhere.
        progress.reset();
        m_ui.information(e.message());
        return false;
    }
    progress->step(5);

    if (LocalServer(m_folder).hasDataDir() && m_config.ServerName.toUpper() == QLatin1String("LOCALHOST"))
        startLocalServer(*progress);

    progress->setPosition(145);
    ADOConParty.reset();
    ADOTrans.reset();
    try {
        const db::ConnectionSettings settings = m_config.connectionSettings();
        ADOConParty = std::make_unique<db::Connection>(settings);
        ADOTrans = std::make_unique<db::Connection>(settings);
        progress->setPosition(148);
        progress->paint();
        wait(100);
    } catch (const db::Error &) {
        ADOConParty.reset();
        ADOTrans.reset();
        progress.reset();
        m_ui.information(QStringLiteral("数据库服务未启动或连接设置错误"));
        return false;
    }
    return true;
}

void TDMComPty::startLocalServer(IProgress &progress)
{
    progress.setText(QStringLiteral("数据库正在启动..."));
    const QString ping = m_config.pingString();
    const LocalServer::Ping state = LocalServer::pingState(ping);
    progress.step(5);
    // A server that refuses our login, or is starting, runs already: a
    // second launcher would only fail on its lock.
    if (state == LocalServer::Ping::Answers || state == LocalServer::Ping::LoginRefused)
        return;
    // A port another program holds would only make our server fail; the
    // connection then says the server is not there.
    if (state == LocalServer::Ping::NoServer && !isTcpPortFree(m_config.Port.toInt()))
        return;
    if (state == LocalServer::Ping::NoServer)
        ServerProcessId = LocalServer(m_folder).start(m_config.Port);
    wait(500);
    int step = 10;
    for (int attempt = 0; attempt < 81; ++attempt) {
        progress.step(step);
        progress.paint();
        step = std::max(1, step - 1);
        const LocalServer::Ping now = LocalServer::pingState(ping);
        if (now != LocalServer::Ping::NoServer && now != LocalServer::Ping::Starting)
            return;
        wait(500);
    }
}
