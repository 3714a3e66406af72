// What an update run tells the one who watches it: log lines, progress steps
// and the question about a file in use. The window forwards them to its own
// thread; the administration tool prints them.
#pragma once

#include <QString>

namespace updater {

class IUpdateReport {
public:
    virtual ~IUpdateReport() = default;
    // A new log line, or the last line replaced.
    virtual void Log(const QString &text, bool replaceLast = false) = 0;
    // One item done.
    virtual void Step() = 0;
    // The file is in use: true to check again, false to give it up.
    virtual bool AskRetry(const QString &text) = 0;
};

} // namespace updater
