// A program that takes a server's TCP port on the loopback interface and
// plays PostgreSQL only as far as asking for a clear-text password: what a
// hostile local user would run while the installation's server is down.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <atomic>
#include <mutex>
#include <thread>

class StandInServer {
public:
    // Listens on 127.0.0.1:port; listening() is false when the port is taken.
    explicit StandInServer(int port);
    ~StandInServer();
    StandInServer(const StandInServer &) = delete;
    StandInServer &operator=(const StandInServer &) = delete;

    bool listening() const { return m_fd >= 0; }
    // The bodies of the password messages ('p') received so far.
    QByteArrayList passwords() const;

private:
    void serve();
    void answer(int client);

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QByteArrayList m_passwords;
    std::thread m_thread;
};
