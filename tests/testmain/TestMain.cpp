// The entry of every test program: windows need a QApplication, and it must
// exist before anything makes a plain QCoreApplication (the test cluster
// would). Without a display the windows go to the offscreen platform.
#include "platform/UiService.h"
#include "platform/ui/GuardedApplication.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What escapes a handler in a test is a failure of that test, never a box
// that would wait for a user.
class EscapedErrorsFail : public IUiService {
public:
    Answer message(const QString &, const QString &text, Buttons, Icon) override
    {
        ADD_FAILURE() << "an error escaped a handler: " << text.toStdString();
        return Answer::Ok;
    }
    std::unique_ptr<IProgress> progress(const QString &, int, int, bool) override { return nullptr; }
    std::optional<svc::TChosenFile> saveFile(const QString &, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The programs' guard of event dispatch; tests that check it give it
    // their scripted UI service for a while.
    // The updater's registry store of the tests, never the user's own; the
    // administration tool the tests start inherits it.
    QTemporaryDir registryDir;
    if (qEnvironmentVariableIsEmpty("TESSALY_REGISTRY"))
        qputenv(
            "TESSALY_REGISTRY", QFile::encodeName(QDir(registryDir.path()).filePath(QStringLiteral("registry.ini"))));
    TGuardedApplication application(argc, argv);
    EscapedErrorsFail escaped;
    application.SetUi(&escaped);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
