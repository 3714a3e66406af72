/*
 * Gives the process a private work folder under the installation folder. UseWorkFolder creates it,
 * removes subfolders left by processes that no longer run, and keeps the new folder alive in a
 * static owner. WorkFolder and WorkTemplate fall back to the system temporary folder when the work
 * folder was never set up or could not be made.
 */
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace svc {

namespace {

const QFileDevice::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

std::unique_ptr<QTemporaryDir> &ownFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

// Signal 0 only probes for the process. EPERM means the process exists but belongs to another
// user, so its folder is kept.
bool processRuns(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

} // namespace

QString WorkFolderOf(const QString &installationFolder)
{
    return QDir(installationFolder).filePath(QStringLiteral("临时文件"));
}

void UseWorkFolder(const QString &installationFolder)
{
    if (installationFolder.isEmpty() || !QFileInfo(installationFolder).isDir())
        return;
    const QString root = WorkFolderOf(installationFolder);
    if (!QDir().mkpath(root))
        return;
    QFile::setPermissions(root, OwnerOnly);
    // "<pid>-XXXXXX": a subfolder whose process has ended is left over.
    const QDir dir(root);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        bool ok = false;
        // An entry such as "4127-aB3xYz" yields pid 4127. An entry without a numeric prefix fails
        // the parse and is never removed.
        const qint64 pid = entry.section(u'-', 0, 0).toLongLong(&ok);
        if (ok && !processRuns(pid))
            QDir(dir.filePath(entry)).removeRecursively();
    }
    auto own = std::make_unique<QTemporaryDir>(dir.filePath(QStringLiteral("%1-XXXXXX").arg(::getpid())));
    if (!own->isValid())
        return;
    QFile::setPermissions(own->path(), OwnerOnly);
    ownFolder() = std::move(own);
}

QString WorkFolder() { return ownFolder() ? ownFolder()->path() : QDir::tempPath(); }

QString WorkTemplate(const QString &name) { return QDir(WorkFolder()).filePath(name + QStringLiteral("-XXXXXX")); }

} // namespace svc
