// The separate statistical report program "sumora", started by name from the
// installation folder (or else the PATH) with one argument, never through a
// shell. A running report program is left alone, never killed by name.
#pragma once

#include "context/SystemInfo.h"

#include <QString>

class IUiService;

class TReportProgram {
public:
    static constexpr const char *Name = "sumora";

    TReportProgram(const QString &programFolder, IUiService &ui) : m_folder(programFolder), m_ui(ui) {}

    // True when it was started; otherwise the reason has been shown.
    bool start(const TUser &user, TVersionType kind);

    // organisation code + "&&" + kind name + "&&" + login name.
    static QString argument(const TUser &user, TVersionType kind);
    // The program to start, or empty when there is none.
    QString executable() const;
    // True when a process of that name runs (read from /proc).
    static bool isRunning();

private:
    QString m_folder;
    IUiService &m_ui;
};
