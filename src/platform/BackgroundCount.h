// A count statement run on a connection of its own, in a thread, so a list
// can show its first page while the server is still counting.
#pragma once

#include "platform/Database.h"

#include <QObject>
#include <mutex>
#include <optional>
#include <thread>

struct pg_cancel;

namespace db {

class BackgroundCount : public QObject {
    Q_OBJECT
public:
    // Starts counting at once: the first column of the statement's first
    // row, read on a new connection with the settings.
    BackgroundCount(const ConnectionSettings &settings, const QString &statement, QObject *parent = nullptr);
    // Asks the server to stop a count still running and waits for the thread.
    ~BackgroundCount() override;
    BackgroundCount(const BackgroundCount &) = delete;
    BackgroundCount &operator=(const BackgroundCount &) = delete;

    // Waits for the count and delivers it now, in the calling thread, if
    // it was not delivered yet (a job or a test that needs it).
    void Wait();

signals:
    // Once, in the object's thread, when the count has arrived.
    void Counted(qint64 count);
    // Once, instead, when the server refused the count.
    void Failed(const QString &message);

private:
    void Run(ConnectionSettings settings, QString statement);
    void Deliver();

    std::mutex m_mutex;
    pg_cancel *m_cancel = nullptr; // while the count is on the server
    std::optional<qint64> m_count;
    QString m_error;
    bool m_delivered = false;
    std::thread m_thread;
};

} // namespace db
