/*
 * Deletes the files in one folder whose names match a wildcard, splitting the path at its last
 * slash into the folder and the mask.
 */
#include "platform/FileMask.h"

#include <QDir>
#include <QFile>

namespace svc {

int DeleteFilesByMask(const QString &pathWithMask)
{
    const QString path = QDir::fromNativeSeparators(pathWithMask);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return 0;
    const QString mask = path.mid(slash + 1);
    if (mask.isEmpty())
        return 0;
    const QDir folder(slash == 0 ? QStringLiteral("/") : path.left(slash));
    int deleted = 0;
    for (const QString &name : folder.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (QFile::remove(folder.filePath(name)))
            ++deleted;
    }
    return deleted;
}

} // namespace svc
