/*
 * Runs outside programs through QProcess, and finds or signals running ones by walking the
 * numbered folders of /proc. RunAndWait is the base run; RunHiddenAndWait only reduces its result
 * to 0 or -1. IsProcessRunning and KillProcesses share the /proc helpers, which read the exe link
 * first. Only IsProcessRunning falls back to the command name.
 */
#include "platform/Processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace svc {

TRunResult RunAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder,
    const QMap<QString, QString> &environment)
{
    TRunResult result;
    QProcess process;
    // The given variables are laid over the inherited environment, replacing any of the same name.
    // With none given, the process inherits the environment unchanged.
    if (!environment.isEmpty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (auto it = environment.begin(); it != environment.end(); ++it)
            variables.insert(it.key(), it.value());
        process.setProcessEnvironment(variables);
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    // Opened read-only: nothing is written to the program, whose input is already the null device.
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        result.ErrorText = process.errorString();
        return result;
    }
    result.Started = true;
    process.waitForFinished(-1);
    // Output is read only after the program ends, with output and error merged.
    result.Output = process.readAll();
    result.Crashed = process.exitStatus() != QProcess::NormalExit;
    // A crash leaves ExitCode at -1, so Succeeded is false either way.
    if (result.Crashed)
        result.ErrorText = process.errorString();
    else
        result.ExitCode = process.exitCode();
    return result;
}

bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    return process.startDetached();
}

int RunHiddenAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return RunAndWait(program, arguments, workingFolder).Succeeded() ? 0 : -1;
}

namespace {

// The kernel keeps at most 15 characters of a command name.
constexpr int CommandNameLength = 15;

// The numbered folders of /proc, one per process.
QStringList processFolders()
{
    const QDir proc(QStringLiteral("/proc"));
    QStringList folders;
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only numbered entries are processes; named entries such as sys are skipped.
        if (entry.front().isDigit())
            folders << proc.filePath(entry);
    }
    return folders;
}

// Empty when the process is not the caller's to inspect.
QString executablePath(const QString &processFolder)
{
    return QFile::symLinkTarget(processFolder + QStringLiteral("/exe"));
}

QString commandName(const QString &processFolder)
{
    QFile comm(processFolder + QStringLiteral("/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

bool processIsNamed(const QString &processFolder, const QString &name)
{
    const QString executable = executablePath(processFolder);
    if (!executable.isEmpty())
        return QFileInfo(executable).fileName() == name;
    // When the exe link cannot be read, the name is cut to 15 characters before comparing:
    // "abcdefghijklmnopq" matches the command name "abcdefghijklmno".
    return commandName(processFolder) == name.left(CommandNameLength);
}

} // namespace

bool IsProcessRunning(const QString &executableName)
{
    const QString name = executableName.trimmed();
    if (name.isEmpty())
        return false;
    for (const QString &folder : processFolders()) {
        if (processIsNamed(folder, name))
            return true;
    }
    return false;
}

bool KillProcesses(const QString &executableName)
{
    const QString name = executableName.trimmed();
    const uid_t user = getuid();
    const pid_t self = getpid();
    bool signalled = false;
    for (const QString &folder : processFolders()) {
        const pid_t pid = QFileInfo(folder).fileName().toInt();
        struct stat owner {};
        // The folder's owner is the process's user, so other users' processes and the caller
        // itself are passed over.
        if (pid == self || stat(QFile::encodeName(folder).constData(), &owner) != 0 || owner.st_uid != user)
            continue;
        const QString executable = executablePath(folder);
        // Processes whose exe link cannot be read are never signalled, unlike the command-name
        // fallback in IsProcessRunning.
        if (executable.isEmpty())
            continue;
        if (QFileInfo(executable).fileName().compare(name, Qt::CaseInsensitive) == 0
            || executable.compare(name, Qt::CaseInsensitive) == 0)
            signalled = ::kill(pid, SIGTERM) == 0;
    }
    return signalled;
}

} // namespace svc
