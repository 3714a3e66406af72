// Running programs and waiting for their real exit codes, and finding and
// ending programs by name through /proc.
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace svc;

namespace {

// A program that reads standard input finds it empty rather than waiting,
// and gets the variables given on top of the inherited ones.
TEST(RunAndWait, ReadsNothingAndGetsTheGivenEnvironment)
{
    // The empty third argument is the working folder, as in RunsInTheGivenWorkingFolder. cat reads
    // standard input to its end and read x gets nothing, so the output begins with [] instead of
    // blocking. $HOME shows that the inherited variables are kept next to the given one.
    const TRunResult result = RunAndWait(u"sh"_s, {u"-c"_s, u"cat; read x; echo \"[$x] $TESSALY_GIVEN $HOME\""_s}, {},
        {{u"TESSALY_GIVEN"_s, u"秘密"_s}});
    ASSERT_TRUE(result.Succeeded()) << result.ErrorText.toStdString();
    // trimmed drops the newline that echo adds.
    EXPECT_EQ(QString::fromUtf8(result.Output).trimmed(), u"[] 秘密 "_s + qEnvironmentVariable("HOME"));
}

TEST(RunAndWait, ReportsHowTheProgramEnded)
{
    // In the crash case the shell sends itself SIGSEGV, so it ends by a signal: Crashed is set and
    // ExitCode is -1, like a program that never started.
    const struct {
        const char *what;
        QString program;
        QStringList arguments;
        bool started;
        bool crashed;
        int exitCode;
    } cases[] = {
        {"exit 0", u"sh"_s, {u"-c"_s, u"exit 0"_s}, true, false, 0},
        {"exit 3", u"sh"_s, {u"-c"_s, u"exit 3"_s}, true, false, 3},
        {"crash", u"sh"_s, {u"-c"_s, u"kill -SEGV $$"_s}, true, true, -1},
        {"missing program", u"tessaly-no-such-program"_s, {}, false, false, -1},
        {"not a program", QDir::tempPath(), {}, false, false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TRunResult result = RunAndWait(c.program, c.arguments);
        EXPECT_EQ(result.Started, c.started);
        EXPECT_EQ(result.Crashed, c.crashed);
        EXPECT_EQ(result.ExitCode, c.exitCode);
        EXPECT_EQ(result.Succeeded(), c.started && !c.crashed && c.exitCode == 0);
        // ErrorText is empty exactly when the program started and did not crash; a nonzero exit
        // code on its own leaves it empty.
        EXPECT_EQ(result.ErrorText.isEmpty(), c.started && !c.crashed);
        // RunHiddenAndWait returns 0 for a successful run and -1 for every other outcome in the
        // table.
        EXPECT_EQ(RunHiddenAndWait(c.program, c.arguments), result.Succeeded() ? 0 : -1);
    }
}

TEST(RunAndWait, PassesEachArgumentAsItIsWithoutAShell)
{
    // The arguments hold blanks, quotes, an empty string, shell characters and Chinese. printf
    // repeats its format for each argument, so each one appears in its own brackets, and the empty
    // QString gives [].
    const QStringList arguments{u"a b"_s, u"\"quoted\""_s, u"it's"_s,
                                QString(), u"$HOME;*"_s, u"信息输出"_s};
    const TRunResult result = RunAndWait(u"printf"_s, QStringList{u"[%s]"_s} + arguments);
    ASSERT_TRUE(result.Succeeded()) << result.ErrorText.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.Output), u"[a b][\"quoted\"][it's][][$HOME;*][信息输出]"_s);
}

TEST(RunAndWait, ProgramPathsHaveNoLengthLimit)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    // Nested folder names with blanks and Chinese are added until the path exceeds 700 characters.
    while (folder.size() < 700)
        folder += u"/一个很长的文件夹名称 with blanks"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + u"/exit three"_s;
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 3\n");
    script.close();
    // Owner execute permission is set so the script runs through its #! line.
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    const TRunResult result = RunAndWait(program, {});
    EXPECT_TRUE(result.Started) << result.ErrorText.toStdString();
    // Exit code 3 proves that the script itself ran.
    EXPECT_EQ(result.ExitCode, 3);
}

TEST(RunAndWait, RunsInTheGivenWorkingFolder)
{
    QTemporaryDir dir;
    const TRunResult result = RunAndWait(u"pwd"_s, {}, dir.path());
    // The result is compared with the canonical path because the temporary folder may be reached
    // through a symbolic link.
    EXPECT_EQ(QString::fromLocal8Bit(result.Output).trimmed(), QDir(dir.path()).canonicalPath());
}

// A running program of a name no other process has: a copy of sleep.
class ProcessByName : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps parallel runs of the suite from seeing each other's
        // copies.
        m_name = u"tessaly-nap-%1"_s.arg(QCoreApplication::applicationPid());
        const QString program = m_dir.filePath(m_name);
        // A copy of sleep under this name makes m_name the process's own name.
        ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, program));
        m_process.start(program, {u"120"_s});
        ASSERT_TRUE(m_process.waitForStarted());
    }
    void TearDown() override
    {
        // TearDown kills the process even when a test has already ended it; waitForFinished then
        // collects it.
        m_process.kill();
        m_process.waitForFinished();
    }

    QTemporaryDir m_dir;
    QString m_name;
    QProcess m_process;
};

TEST_F(ProcessByName, IsFoundByItsExactTrimmedName)
{
    // Matching trims blanks but is otherwise exact: a different letter case, a shorter prefix or
    // an empty name never matches.
    EXPECT_TRUE(IsProcessRunning(m_name));
    EXPECT_TRUE(IsProcessRunning(u"  "_s + m_name + u" "_s));
    EXPECT_FALSE(IsProcessRunning(m_name.toUpper()));
    EXPECT_FALSE(IsProcessRunning(m_name.left(m_name.size() - 1)));
    EXPECT_FALSE(IsProcessRunning(QString()));
}

TEST_F(ProcessByName, IsEndedByNameInAnyLetterCase)
{
    // KillProcesses ignores letter case, unlike IsProcessRunning, and returns true when it ended
    // something.
    EXPECT_TRUE(KillProcesses(m_name.toUpper()));
    ASSERT_TRUE(m_process.waitForFinished(30000));
    // The process was ended by a signal, so Qt reports CrashExit.
    EXPECT_EQ(m_process.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(IsProcessRunning(m_name));
    // Nothing of that name is left, so the second call returns false.
    EXPECT_FALSE(KillProcesses(m_name));
}

TEST_F(ProcessByName, IsEndedByItsWholePath)
{
    // A whole path is also accepted as the name.
    EXPECT_TRUE(KillProcesses(m_dir.filePath(m_name)));
    EXPECT_TRUE(m_process.waitForFinished(30000));
}

// Ending the caller's own name ends every other process of that name, so
// the check runs in a copy of this test program under a name of its own:
// a parallel run of the suite is never touched.
TEST(KillProcesses, NeverEndsTheCallingProcess)
{
    const QString self = QCoreApplication::applicationFilePath();
    // Only the copy started below has this variable; in it, the test just checks that it survives
    // ending its own name.
    if (qEnvironmentVariableIsSet("TESSALY_KILL_PROBE")) {
        EXPECT_FALSE(KillProcesses(self));
        EXPECT_TRUE(IsProcessRunning(QFileInfo(self).fileName()));
        return;
    }
    QTemporaryDir dir;
    // The process id keeps the copy's name apart from any other run.
    const QString probe = dir.filePath(u"tessaly-probe-%1"_s.arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(QFile::copy(self, probe));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TESSALY_KILL_PROBE"_s, u"1"_s);
    environment.insert(u"LD_LIBRARY_PATH"_s, QFileInfo(self).absolutePath()); // libdbhost beside the original
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The filter makes the copy run this test alone.
    run.start(probe, {u"--gtest_filter=KillProcesses.NeverEndsTheCallingProcess"_s});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // Requiring exactly one passed test means a filter that matched nothing does not count as
    // success.
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
}

} // namespace
