#include "rosters/RosterFile.h"

#include "platform/AppError.h"
#include "platform/GridExport.h"
#include "sheet/WorkbookExport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

namespace rosters {

void WriteRosterFile(const QString &fileName, const std::function<bool(const QString &partName)> &write)
{
    const QFileInfo target(fileName);
    if (!QDir().mkpath(target.absolutePath()))
        throw svc::TExportError(QStringLiteral("导出失败：无法建立文件夹%1").arg(target.absolutePath()));
    QString partName;
    {
        // Only its name is taken; the writer makes the file itself.
        QTemporaryFile part(target.absolutePath() + QStringLiteral("/.roster-XXXXXX.") + target.suffix());
        if (!part.open())
            throw svc::TExportError(QStringLiteral("导出失败：无法在%1写入文件").arg(target.absolutePath()));
        partName = part.fileName();
    }
    const auto removePart = [&] { QFile::remove(partName); };
    try {
        if (!write(partName)) {
            removePart();
            throw svc::TExportError(QStringLiteral("导出失败：无法写入文件%1").arg(fileName));
        }
    } catch (const svc::TAppError &) {
        removePart();
        throw;
    }
    if (QFileInfo(partName).size() <= 0) {
        removePart();
        throw svc::TExportError(QStringLiteral("导出失败：文件%1是空的").arg(fileName));
    }
    QFile::setPermissions(partName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Replaces an earlier file in one step.
    if (std::rename(QFile::encodeName(partName).constData(), QFile::encodeName(fileName).constData()) != 0) {
        removePart();
        throw svc::TExportError(QStringLiteral("导出失败：无法写入文件%1").arg(fileName));
    }
}

void ExportRosterExcel(const sheet::Workbook &book, const QString &fileName)
{
    WriteRosterFile(fileName, [&](const QString &partName) {
        sheet::ExportExcel(book, partName);
        return true;
    });
}

} // namespace rosters
