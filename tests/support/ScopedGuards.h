// Guards that undo what a test changed in the process, also when an
// assertion ends the test early.
#pragma once

#include <QByteArray>
#include <functional>

// Sets an environment variable for the guard's life; the old value (or its
// absence) comes back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Runs a clean-up when it goes out of scope.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> cleanUp) : m_cleanUp(std::move(cleanUp)) {}
    ~ScopeExit() { m_cleanUp(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    std::function<void()> m_cleanUp;
};
