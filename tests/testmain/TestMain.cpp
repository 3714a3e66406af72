// The entry of every test program: windows need a QApplication, and it must
// exist before anything makes a plain QCoreApplication (the test cluster
// would). Without a display the windows go to the offscreen platform.
#include "platform/ui/GuardedApplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The programs' guard of event dispatch; tests that check it give it
    // their scripted UI service.
    TGuardedApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
