/*
 * Checks that a lock taken by SingleInstance on a folder refuses another process while it is held.
 * It also checks that other folders are independent and that the lock is free again once its
 * holder is destroyed.
 */
#include "app/SingleInstance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// flock belongs to the open file, so a second start is a second process.
bool acquiredInChild(const QString &folder)
{
    // The child tries the lock and reports the result through its exit status; _exit skips the
    // test process's exit handlers in the child.
    const pid_t child = ::fork();
    if (child == 0) {
        SingleInstance other(folder);
        ::_exit(other.acquire() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any abnormal end of the child counts as not acquired.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SingleInstanceTest, SecondStartIsRefusedWhileTheFirstRunsAndAllowedAfter)
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        ASSERT_TRUE(first.acquire());
        EXPECT_FALSE(acquiredInChild(dir.path()));
        QTemporaryDir elsewhere;
        EXPECT_TRUE(acquiredInChild(elsewhere.path())) << "another installation is independent";
    }
    EXPECT_TRUE(acquiredInChild(dir.path()));
}

} // namespace
