// The service windows need a QApplication, and it must exist before the test
// cluster makes a plain QCoreApplication; a global environment is set up
// before the first test runs.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class WidgetApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }

private:
    // QApplication keeps references to both for its whole life.
    static inline int argc = 1;
    static inline char name[] = "tests_platform";
    static inline char *argv[] = {name, nullptr};
};

[[maybe_unused]] const auto *const environment = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

} // namespace
