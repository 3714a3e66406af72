/*
 * FileInUse probes a file with a non-blocking exclusive flock to see whether another process holds
 * a lock. ReplaceFile copies the source into a hidden temporary file in the target's own
 * directory, flushes it to disk, then renames it over the target. Staying in one directory keeps
 * the rename within one filesystem, where it replaces the name in a single step.
 */
#include "updater/FileReplace.h"

#include "updater/UpdateError.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace updater {

bool FileInUse(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK counts as in use; any other flock failure gives false. The probe's own
    // lock, if it got one, is dropped by close.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

void ReplaceFile(const QString &source, const QString &target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw TUpdateError(QStringLiteral("无法读取“%1”：%2").arg(source, input.errorString()));
    const QFileInfo targetInfo(target);
    QTemporaryFile temporary(
        targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw TUpdateError(QStringLiteral("无法写入“%1”：%2").arg(targetInfo.absolutePath(), temporary.errorString()));
    while (!input.atEnd()) {
        // Copies in blocks of 1 << 20 = 1,048,576 bytes, so large files are never held in memory
        // whole.
        const QByteArray block = input.read(1 << 20);
        if (block.isEmpty() && input.error() != QFileDevice::NoError)
            throw TUpdateError(QStringLiteral("无法读取“%1”：%2").arg(source, input.errorString()));
        if (temporary.write(block) != block.size())
            throw TUpdateError(QStringLiteral("无法写入“%1”：%2").arg(target, temporary.errorString()));
    }
    // fsync puts the new bytes on disk before the rename, so a crash cannot leave the target name
    // pointing at an incomplete file.
    if (!temporary.flush() || ::fsync(temporary.handle()) != 0)
        throw TUpdateError(QStringLiteral("无法写入“%1”：%2").arg(target, temporary.errorString()));
    temporary.setPermissions(input.permissions());
    temporary.close();
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw TUpdateError(
            QStringLiteral("无法替换“%1”：%2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    // Until this line, auto-removal deletes the temporary file on every throw above, leaving the
    // target untouched. After the rename, the temporary name refers to the target, which must
    // stay.
    temporary.setAutoRemove(false); // it is the target now
}

} // namespace updater
