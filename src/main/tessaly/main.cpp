// Tessaly2005: one instance per installation, the data module, the server
// address of network installations, the login and the main shell.
#include "context/Configuration.h"
#include "app/Startup.h"
#include "app/ui/StartupWindows.h"
#include "platform/WorkFolder.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/QtUi.h"

int main(int argc, char **argv)
{
    TGuardedApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tessaly2005"));
    InstallQtTranslations(app);
    QtUi ui;
    app.SetUi(&ui);
    TStartupWindows windows(ui);
    svc::UseWorkFolder(InstallationFolder());
    return TStartup(InstallationFolder(), ui, windows).run();
}
