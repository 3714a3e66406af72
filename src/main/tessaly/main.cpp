// Tessaly2005: start-up reads the configuration, starts the local server of a
// stand-alone installation and opens the connection. The login and the main
// shell follow in later work; until then the program reports what it found.
#include "app/DataModule.h"
#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString env = qEnvironmentVariable("TESSALY_HOME");
    const QString folder = env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
    QtUi ui;
    TDMComPty dataModule(folder, ui);
    if (!dataModule.create())
        return 1;
    const QString text = QStringLiteral("数据库已连接：%1（%2）")
                             .arg(dataModule.configuration().Database, QDir::toNativeSeparators(folder));
    std::printf("%s\n", text.toUtf8().constData());
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        ui.information(text);
    return 0;
}
