/*
 * Runs backup and restore for the user interface. folder and prepareFolder give the owner-only
 * output folder under the program folder, and proposedName and chosen build the file name and
 * path. backupTo and restoreFrom first ask the user, then run DatabaseDump under a progress
 * display, and report either success or the error's own message. After a restore, moveToTopUnit
 * points the user at the first top unit of the restored data.
 */
#include "exchange/BackupRestore.h"

#include "context/User.h"
#include "exchange/DatabaseDump.h"
#include "platform/Database.h"
#include "platform/GridExport.h"
#include "platform/UiService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

namespace backup {

namespace {
const QString OutputFolder = QStringLiteral("信息输出");
const QString BackupFolder = QStringLiteral("备份信息");

void makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw svc::TExportError(QStringLiteral("无法创建文件夹%1").arg(path));
    // mkpath also succeeds when the folder already exists, so the owner-only permissions are set
    // again on every call.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The tool's or the server's own words.
QString reason(const std::exception &e)
{
    // An application error carries a message for the user; any other exception falls back to its
    // what() text read as UTF-8.
    if (const auto *known = dynamic_cast<const svc::TAppError *>(&e))
        return known->message();
    return QString::fromUtf8(e.what());
}
} // namespace

QString folder(const QString &programFolder)
{
    return QDir(programFolder).filePath(OutputFolder + QLatin1Char('/') + BackupFolder);
}

QString prepareFolder(const QString &programFolder)
{
    // The parent folder is created first so that it also gets owner-only permissions instead of
    // the defaults mkpath would give it.
    makePrivateFolder(QDir(programFolder).filePath(OutputFolder));
    makePrivateFolder(folder(programFolder));
    return folder(programFolder);
}

QString proposedName(const QString &orgName, const QDateTime &now)
{
    return orgName + QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("信息备份V10");
}

TChosenBackup chosen(const QString &path)
{
    const QString ext = QLatin1String(Extension);
    TChosenBackup result;
    // A path that already ends in the extension, in any letter case, is kept as it is. name is the
    // file name with the extension removed.
    result.path = path.endsWith(ext, Qt::CaseInsensitive) ? path : path + ext;
    const QString file = QFileInfo(result.path).fileName();
    result.name = file.left(file.size() - ext.size());
    return result;
}

Outcome backupTo(IUiService &ui, const DatabaseDump &dump, const QString &path)
{
    // The question is asked only when the file exists; declining leaves the file and the database
    // untouched.
    if (QFileInfo::exists(path) && !ui.askYesNo(QStringLiteral("文件已经存在,是否删除？")))
        return Outcome::Declined;
    try {
        {
            // The old file goes only when the new dump is complete (DatabaseDump
            // renames over it), so a failed dump loses no earlier backup.
            const auto progress = ui.progress(QStringLiteral("正在进行信息备份，请稍候…"), 0, 0);
            dump.backup(path);
        }
        ui.information(QStringLiteral("信息备份成功！\n备份文件：%1").arg(QDir::toNativeSeparators(path)));
        return Outcome::Done;
    } catch (const std::exception &e) {
        ui.warning(QStringLiteral("信息备份失败!\n") + reason(e));
        return Outcome::Failed;
    }
}

void moveToTopUnit(db::Connection &connection, TUser &user)
{
    db::Query top(connection,
        QStringLiteral("SELECT D0107, D0101 FROM D01 WHERE (D0127 IS NULL) OR (D0127 = '') ORDER BY D0107"));
    top.exec();
    const bool found = top.next();
    // With no top unit, the unit fields are emptied rather than left pointing at data that was
    // replaced.
    user.PartyOrgID = found ? top.text(0) : QString();
    user.OrgName = found ? top.text(1) : QString();
    user.ParentOrgCode.clear();
}

Outcome restoreFrom(
    IUiService &ui, const DatabaseDump &dump, db::Connection &connection, TUser &user, const QString &path)
{
    if (!ui.askOkCancel(QStringLiteral("此操作会覆盖原有的组织人员信息,确定要恢复吗?\n恢复过程中请不要进行其他操作")))
        return Outcome::Declined;
    try {
        {
            const auto progress = ui.progress(QStringLiteral("正在进行信息恢复，请稍候…"), 0, 0);
            dump.restore(path);
            // This runs inside the same try as the restore, so a failing query here is reported as
            // a failed restore.
            moveToTopUnit(connection, user);
        }
        ui.information(QStringLiteral("信息恢复成功！"));
        return Outcome::Done;
    } catch (const std::exception &e) {
        ui.warning(QStringLiteral("信息恢复失败!\n") + reason(e));
        return Outcome::Failed;
    }
}

} // namespace backup
