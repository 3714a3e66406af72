// Outside programs: starting one by name with its arguments (never through a
// shell) and waiting for it, and finding or ending running programs by name.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace svc {

// How a program run ended. A program that could not start, crashed or ended
// with a non-zero code is a failure; only a clean exit with 0 succeeds.
struct TRunResult {
    bool Started = false;
    bool Crashed = false;
    int ExitCode = -1;    // meaningful when it started and did not crash
    QString ErrorText;    // why it did not start or did not end normally
    QByteArray Output;    // standard output and error, merged

    bool Succeeded() const { return Started && !Crashed && ExitCode == 0; }
};

// Starts the program (a path, or a name looked up in PATH) with the
// arguments passed as they are, and waits without a time limit. The
// program reads nothing: its standard input is the null device, so a tool
// that falls back to reading it ends instead of waiting. environment adds
// variables to the inherited ones (a password, never on the command line).
TRunResult RunAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder = {},
    const QMap<QString, QString> &environment = {});

// Starts the program and leaves it running on its own, reading nothing
// (standard input is the null device). False when it could not start.
bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder = {});

// 0 when the program ran and succeeded, otherwise -1.
int RunHiddenAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder = {});

// True when a process of this executable file name runs (trimmed, letter
// case counts). Read from /proc: the executable's file name where it can be
// read, otherwise the process's command name.
bool IsProcessRunning(const QString &executableName);

// Asks every other process of the current user whose executable file name,
// or whole executable path, equals the argument (letter case ignored) to
// end (SIGTERM). Never the calling process, never another user's. True when
// the last of them was signalled; false when none matched.
bool KillProcesses(const QString &executableName);

} // namespace svc
