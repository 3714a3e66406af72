/*
 * Opens the updater's database connection for an installation folder and reads the settings it
 * uses. Both functions first require a non-empty folder that holds the configuration file:
 * UpdaterSettings throws a TUpdateError without one, while ConnectUpdater returns null. When the
 * ping reports no server, ConnectUpdater starts the local server from the installation if its bin
 * folder exists and polls until the state is neither NoServer nor Starting. It then opens the
 * connection whatever the poll ended with.
 */
#include "updater/UpdaterConnection.h"

#include "context/Configuration.h"
#include "platform/LocalServer.h"
#include "updater/UpdateError.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace updater {

namespace {

bool hasConfiguration(const QString &folder)
{
    // An empty folder is refused before QDir sees it, because QDir("") means the current folder
    // and could find a configuration file there.
    return !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(QLatin1String(TConfiguration::FileName)));
}

} // namespace

db::ConnectionSettings UpdaterSettings(const QString &installFolder)
{
    if (!hasConfiguration(installFolder))
        throw TUpdateError(QStringLiteral("“%1”中没有%2").arg(installFolder, QLatin1String(TConfiguration::FileName)));
    return TConfiguration::read(installFolder, TConfiguration::Program::Updater)
        .connectionSettings(TConfiguration::Program::Updater);
}

std::unique_ptr<db::Connection> ConnectUpdater(
    const QString &installFolder, int *serverProcessId, const std::function<void(int)> &wait)
{
    if (!hasConfiguration(installFolder))
        return nullptr;
    try {
        const TConfiguration config = TConfiguration::read(installFolder, TConfiguration::Program::Updater);
        // The default blocks the calling thread for the given number of milliseconds.
        const std::function<void(int)> pause =
            wait ? wait : [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
        if (LocalServer::pingState(config.pingString()) == LocalServer::Ping::NoServer) {
            const LocalServer server(installFolder);
            // The server is started only when its bin folder exists; otherwise the connection is
            // tried as it is.
            if (QFileInfo(server.binDir()).isDir()) {
                const int pid = server.start(config.Port);
                // The out-parameter is optional; a null pointer simply skips reporting the process
                // id.
                if (serverProcessId)
                    *serverProcessId = pid;
                pause(2000);
                // The wait is bounded: 2000 ms, then up to ten polls with 500 ms between them, so
                // at most about 7000 ms pass before the connection is opened regardless of the
                // state.
                for (int attempt = 0; attempt < 10; ++attempt) {
                    const LocalServer::Ping state = LocalServer::pingState(config.pingString());
                    if (state != LocalServer::Ping::NoServer && state != LocalServer::Ping::Starting)
                        break;
                    pause(500);
                }
            }
        }
        // Reached whether or not the server became ready in time.
        return std::make_unique<db::Connection>(config.connectionSettings(TConfiguration::Program::Updater));
    } catch (const std::exception &) {
        // A configuration that cannot be read or a launcher that does not
        // start: no connection, as when the server refuses.
        return nullptr;
    }
}

} // namespace updater
