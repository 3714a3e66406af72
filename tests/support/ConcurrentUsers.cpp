#include "support/ConcurrentUsers.h"

#include <QThread>
#include <exception>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Whether the backend waits for a lock, seen from another session (a
// session's own view of the activity is frozen for its transaction).
bool waitsForLock(db::Connection &observer, int pid)
{
    for (int i = 0; i < 400; ++i) {
        if (observer
                .scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = :PID AND wait_event_type = 'Lock'"),
                        {{QStringLiteral(":PID"), pid}})
                .isValid())
            return true;
        QThread::msleep(25);
    }
    return false;
}

} // namespace

void TConcurrentUsers::Race(const db::ConnectionSettings &settings, db::Connection &observer, const Step &readA,
                            const Step &changeB, const Step &writeA)
{
    std::promise<int> aHasRead; // A's server process id
    std::promise<void> bHasChanged;
    std::future<int> aRead = aHasRead.get_future();
    std::shared_future<void> bChanged = bHasChanged.get_future().share();
    std::exception_ptr failureOfA;

    std::thread a([&] {
        bool announced = false;
        try {
            db::ConnectionSettings own = settings;
            own.statementTimeoutMs = 20000; // a wait that never ends fails instead of hanging
            db::Connection connection(own);
            const int pid = connection.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
            readA(connection);
            aHasRead.set_value(pid);
            announced = true;
            bChanged.wait();
            writeA(connection);
        } catch (...) {
            failureOfA = std::current_exception();
            if (!announced)
                aHasRead.set_value(0);
        }
    });

    const int pidOfA = aRead.get();
    bool waited = false;
    std::exception_ptr failureOfB;
    try {
        db::Connection b(settings);
        db::Transaction transaction(b);
        changeB(b);
        bHasChanged.set_value();
        waited = pidOfA != 0 && waitsForLock(observer, pidOfA);
        transaction.commit();
    } catch (...) {
        failureOfB = std::current_exception();
        try {
            bHasChanged.set_value(); // A must not wait for a change that never comes
        } catch (const std::future_error &) {
        }
    }
    a.join();
    if (failureOfB)
        std::rethrow_exception(failureOfB);
    if (failureOfA)
        std::rethrow_exception(failureOfA);
    EXPECT_TRUE(waited) << "A's write did not wait for B's open transaction";
}
