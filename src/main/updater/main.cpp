// The upgrade program. Its update run and editor come later; for now it
// connects to the installation given as argument and reports the result.
#include "app/DataModule.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString argument = app.arguments().value(1);
    const QString folder = argument.isEmpty() || argument == QLatin1String("-edit")
        ? QCoreApplication::applicationDirPath()
        : argument;
    const auto connection = connectUpdater(folder);
    std::printf("%s\n", connection ? "connected" : "no connection");
    return connection ? 0 : 1;
}
