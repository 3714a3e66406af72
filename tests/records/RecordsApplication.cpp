// The sheet windows need a QApplication, made before the test cluster would
// make a plain QCoreApplication.
#include <QApplication>
#include <gtest/gtest.h>

namespace {

class RecordsApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }

private:
    static inline int argc = 1;
    static inline char name[] = "tests_records";
    static inline char *argv[] = {name, nullptr};
};

[[maybe_unused]] const auto *const environment = ::testing::AddGlobalTestEnvironment(new RecordsApplication);

} // namespace
