// The upgrade program.
#include "platform/RegistryStore.h"
#include "updater/UpdaterConnection.h"
#include "updater/UpdaterStart.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const updater::TUpdaterStart start =
        updater::PrepareStart(app.arguments().value(1), QCoreApplication::applicationDirPath(), RegistryStore());
    const auto connection = updater::ConnectUpdater(start.Folders.InstallDir);
    std::printf("%s\n", connection ? "connected" : "no connection");
    return connection ? 0 : 1;
}
