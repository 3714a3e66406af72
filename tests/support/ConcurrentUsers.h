// Two users on two connections, to show what happens when one writes while
// the other's transaction is still open: B changes rows and keeps its
// transaction open; A's write must wait for B's locks; then B commits and A
// goes on. A runs on a thread of its own (a connection belongs to the thread
// that made it, and A blocks), B on the caller's.
#pragma once

#include "platform/Database.h"

#include <functional>

struct TConcurrentUsers {
    using Step = std::function<void(db::Connection &)>;

    // readA: A reads what it will change, before B changes anything.
    // changeB: B's change, inside B's transaction.
    // writeA: A's write, which must wait for B (a failure of the test when it
    // did not). An exception of A's steps is thrown here after B committed.
    // observer watches A's wait and must not be A's or B's connection.
    static void Race(const db::ConnectionSettings &settings, db::Connection &observer, const Step &readA,
                     const Step &changeB, const Step &writeA);
};
