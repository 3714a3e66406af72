/*
 * A background thread turns each data file, in order, into COPY rows and keeps them in a per-file
 * slot until Take collects them. One mutex and condition variable guard the slots, the done flags,
 * the stored error and the count of text bytes waiting. The reader pauses while that count is at
 * the cap, and Take's subtraction is what wakes it. A read failure ends the thread.
 */
#include "packages/DataFilesReadAhead.h"

#include <QFileInfo>

namespace packages {

namespace {

// Read text waiting to be taken, at most. Larger files than the largest
// read ahead are streamed by the caller, never held whole.
constexpr qsizetype kWaitingBytes = qsizetype(128) << 20;

} // namespace

DataFilesReadAhead::DataFilesReadAhead(std::vector<File> files, qint64 largestFile)
    : m_files(std::move(files)), m_largestFile(largestFile), m_rows(m_files.size()), m_done(m_files.size(), false)
{
    m_reader = std::thread([this] { run(); });
}

DataFilesReadAhead::~DataFilesReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_reader.join();
}

void DataFilesReadAhead::run()
{
    for (size_t i = 0; i < m_files.size(); ++i) {
        {
            std::unique_lock lock(m_mutex);
            // The cap is checked before a file is read, so one large file can push the waiting
            // text past 128 MiB.
            m_changed.wait(lock, [this] { return m_stop || m_waitingBytes < kWaitingBytes; });
            if (m_stop)
                return;
        }
        std::optional<TCopyRows> rows;
        try {
            // A file over largestFile is still marked done, with an empty slot, so Take returns
            // nothing for it instead of blocking.
            if (QFileInfo(m_files[i].Path).size() <= m_largestFile)
                rows = CopyRowsOf(m_files[i].Local, m_files[i].Path);
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
            m_failedAt = i;
            m_changed.notify_all();
            return;
        }
        const std::lock_guard lock(m_mutex);
        if (rows)
            m_waitingBytes += rows->Text.size();
        m_rows[i] = std::move(rows);
        m_done[i] = true;
        m_changed.notify_all();
    }
}

std::optional<TCopyRows> DataFilesReadAhead::Take(size_t index)
{
    std::unique_lock lock(m_mutex);
    // Files before the failed one are still handed over normally; the failed index and every later
    // one rethrow the stored error, because the reader stopped there.
    m_changed.wait(lock, [&] { return m_done[index] || (m_error && m_failedAt <= index); });
    if (!m_done[index])
        std::rethrow_exception(m_error);
    std::optional<TCopyRows> rows = std::move(m_rows[index]);
    m_rows[index].reset();
    if (rows)
        m_waitingBytes -= rows->Text.size();
    lock.unlock();
    m_changed.notify_all();
    return rows;
}

} // namespace packages
