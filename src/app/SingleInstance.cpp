/*
 * Implements the lock as flock on a hidden ".<name>.lock" file: acquire opens or creates it, locks
 * it, and keeps the descriptor until destruction, when closing it releases the lock.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstance::SingleInstance(const QString &installFolder, const QString &name)
    : m_path(QDir(installFolder).filePath(QStringLiteral(".%1.lock").arg(name)))
{
}

SingleInstance::~SingleInstance()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SingleInstance::acquire()
{
    // Calling acquire again while holding the lock returns true.
    if (m_fd >= 0)
        return true;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // LOCK_NB makes a second instance fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
