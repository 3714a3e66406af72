/*
 * Starts a copy of sleep under the name "sumora" for 120 seconds, and kills and reaps it on
 * destruction.
 */
#include "support/RunningReportProgram.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

RunningReportProgram::RunningReportProgram()
{
    const QString program = m_dir.filePath(QStringLiteral("sumora"));
    EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
    // The copy must be executable by its owner for start() to run it.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    m_process.start(program, {QStringLiteral("120")});
    EXPECT_TRUE(m_process.waitForStarted());
}

RunningReportProgram::~RunningReportProgram()
{
    m_process.kill();
    // Waiting reaps the killed process before the temporary folder holding its program is removed.
    m_process.waitForFinished();
}
