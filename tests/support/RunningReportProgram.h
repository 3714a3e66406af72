// A real process that the system takes for the separate report program: a
// copy of sleep named "sumora", ended when the object goes.
#pragma once

#include <QProcess>
#include <QTemporaryDir>

class RunningReportProgram {
public:
    RunningReportProgram();
    ~RunningReportProgram();
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};
