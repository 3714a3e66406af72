/*
 * Runs one count statement on a private connection in a worker thread, then hands the result back
 * by a queued call to Deliver in the object's thread. The worker and the destructor share the
 * cancel handle, count and error under the mutex; Deliver joins the thread and emits at most once.
 */
#include "platform/BackgroundCount.h"

#include <libpq-fe.h>

namespace db {

BackgroundCount::BackgroundCount(const ConnectionSettings &settings, const QString &statement, QObject *parent)
    : QObject(parent)
{
    m_thread = std::thread(&BackgroundCount::Run, this, settings, statement);
}

BackgroundCount::~BackgroundCount()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set only while the worker holds a connection, so a running count is asked to stop before
        // the join below.
        if (m_cancel) {
            char message[256];
            PQcancel(m_cancel, message, sizeof message);
        }
    }
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundCount::Run(ConnectionSettings settings, QString statement)
{
    try {
        // The connection belongs to this thread from start to end.
        Connection connection(settings);
        if (PGconn *native = connection.native()) {
            const std::lock_guard lock(m_mutex);
            m_cancel = PQgetCancel(native);
        }
        const qint64 count = connection.scalar(statement).toLongLong();
        const std::lock_guard lock(m_mutex);
        m_count = count;
    } catch (const std::exception &error) {
        const std::lock_guard lock(m_mutex);
        const auto *appError = dynamic_cast<const svc::TAppError *>(&error);
        m_error = appError ? appError->message() : QString::fromUtf8(error.what());
    }
    {
        const std::lock_guard lock(m_mutex);
        // Freed and cleared under the lock, so the destructor never cancels through a freed
        // handle.
        if (m_cancel)
            PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    QMetaObject::invokeMethod(this, &BackgroundCount::Deliver, Qt::QueuedConnection);
}

void BackgroundCount::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
    Deliver();
}

void BackgroundCount::Deliver()
{
    if (m_delivered)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_delivered = true;
    // Empty only after a failure, so a count of 0 still emits Counted(0).
    if (m_count)
        emit Counted(*m_count);
    else
        emit Failed(m_error);
}

} // namespace db
