// The upgrade program: "updater" shows the update window, "updater -edit"
// the editor of update.xml, "updater FOLDER" only connects to that
// installation and says whether it could.
#include "platform/RegistryStore.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/QtUi.h"
#include "updater/UpdaterStart.h"
#include "updater/ui/UpdaterProgram.h"

int main(int argc, char **argv)
{
    TGuardedApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("updater"));
    InstallQtTranslations(app);
    QtUi ui;
    app.SetUi(&ui);
    const updater::TUpdaterStart start =
        updater::PrepareStart(app.arguments().value(1), QCoreApplication::applicationDirPath(), RegistryStore());
    return updater::RunUpdaterProgram(start, ui);
}
