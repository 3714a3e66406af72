/*
 * Writes roster files after making the target's folder: WriteRosterFile goes through
 * svc::WriteCompleteFile and turns a false from the writer into TExportError, and
 * ExportRosterExcel goes through the workbook export.
 */
#include "rosters/RosterFile.h"

#include "platform/AppError.h"
#include "platform/CompleteFile.h"
#include "platform/GridExport.h"
#include "sheet/WorkbookExport.h"

#include <QDir>
#include <QFileInfo>

namespace rosters {

namespace {

// A roster may go into a folder that does not exist yet.
void makeFolder(const QString &fileName)
{
    // mkpath also succeeds when the folder already exists, so only a real failure throws.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QDir().mkpath(folder))
        throw svc::TExportError(QStringLiteral("导出失败：无法建立文件夹%1").arg(folder));
}

} // namespace

void WriteRosterFile(const QString &fileName, const std::function<bool(const QString &partName)> &write)
{
    makeFolder(fileName);
    svc::WriteCompleteFile(fileName, [&](const QString &partName) {
        if (!write(partName))
            throw svc::TExportError(QStringLiteral("导出失败：无法写入文件%1").arg(fileName));
    });
}

void ExportRosterExcel(const sheet::Workbook &book, const QString &fileName)
{
    makeFolder(fileName);
    sheet::ExportExcel(book, fileName);
}

} // namespace rosters
