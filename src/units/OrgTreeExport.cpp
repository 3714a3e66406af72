/*
 * Builds the export path from the installation folder, the unit name turned into a plain file
 * name, and the date.
 */
#include "units/OrgTreeExport.h"

#include <QDir>

namespace records {

QString OrgTreeExportFolder(const QString &installationFolder)
{
    return QDir(installationFolder).filePath(QStringLiteral("信息输出/组织树导出"));
}

QString SafeFileNamePart(const QString &name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    for (const QChar c : name)
        safe.append(c.category() == QChar::Other_Control || refused.contains(c) ? QChar(u'_') : c);
    // "." and ".." must not remain, and Windows drops trailing dots and blanks.
    while (!safe.isEmpty() && (safe.front() == u'.' || safe.front().isSpace()))
        safe.remove(0, 1);
    while (!safe.isEmpty() && (safe.back() == u'.' || safe.back().isSpace()))
        safe.chop(1);
    // A name of only dots or blanks ends up empty and takes the fallback.
    return safe.isEmpty() ? QStringLiteral("组织") : safe;
}

QString OrgTreeExportFile(const QString &installationFolder, const QString &unitName, const QDate &date)
{
    return QDir(OrgTreeExportFolder(installationFolder))
        .filePath(SafeFileNamePart(unitName) + QStringLiteral("_导出信息_") + date.toString(QStringLiteral("yyyy.MM.dd"))
                  + QStringLiteral(".rar"));
}

} // namespace records
