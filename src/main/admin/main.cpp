// tessaly-admin: the system's headless jobs for administrators and scripts.
// This file only dispatches: each job registers itself from its file under
// commands/ and runs on the same core code as the windows.
#include "main/admin/AdminJob.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

namespace {

// Jobs that paint need the fonts of a GUI application; the others start
// without any display.
std::unique_ptr<QCoreApplication> application(int &argc, char **argv)
{
    const auto job = admin::Jobs().find(QString::fromLocal8Bit(argc > 1 ? argv[1] : ""));
    if (job == admin::Jobs().end() || !job->second.paints)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace admin;
    const std::unique_ptr<QCoreApplication> app = application(argc, argv);
    const QStringList args = app->arguments().mid(1);
    const QString name = args.value(0);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || args.contains(QStringLiteral("--help"))) {
        PrintLine(UsageText());
        return 0;
    }
    const auto job = Jobs().find(name);
    if (job == Jobs().end()) {
        PrintError(UsageText());
        return 2;
    }
    try {
        return job->second.run(args.mid(1));
    } catch (const std::exception &e) {
        PrintError(ErrorLine(e));
    }
    return 1;
}
