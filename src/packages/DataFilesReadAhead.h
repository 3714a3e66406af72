// Data files read into COPY text on a thread of their own, in order and a
// bounded amount ahead, while the caller's connection does other work
// (clearing what the files replace, loading the files read before).
#pragma once

#include "packages/RecordSetFile.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace packages {

class DataFilesReadAhead {
public:
    struct File {
        TLocalTable Local; // the table whose columns the rows are made for
        QString Path;
    };
    // Files larger than largestFile bytes are left to the caller.
    explicit DataFilesReadAhead(std::vector<File> files, qint64 largestFile = qint64(96) << 20);
    // Stops the reading and waits for the file being read.
    ~DataFilesReadAhead();
    DataFilesReadAhead(const DataFilesReadAhead &) = delete;
    DataFilesReadAhead &operator=(const DataFilesReadAhead &) = delete;

    // The rows of file `index`, once read (each is taken once, in order).
    // Nothing for a file too large to hold in memory: the caller streams it
    // (LoadRecordSet). A file that could not be read throws its TPackageError.
    std::optional<TCopyRows> Take(size_t index);

private:
    void run();

    std::vector<File> m_files;
    qint64 m_largestFile;
    std::vector<std::optional<TCopyRows>> m_rows;
    std::vector<bool> m_done;
    std::exception_ptr m_error;
    size_t m_failedAt = 0;
    qsizetype m_waitingBytes = 0;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_reader;
};

} // namespace packages
