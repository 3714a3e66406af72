// The user's backup and restore of the whole database: file naming, the
// overwrite question, the messages, and after a restore the current user's
// move to the restored top unit. The dump itself is DatabaseDump's.
#pragma once

#include <QDateTime>
#include <QString>

class DatabaseDump;
class IUiService;
struct TUser;
namespace db {
class Connection;
}

namespace backup {

inline constexpr const char *Extension = ".bf";

// "<program folder>/信息输出/备份信息"; created with "信息输出" (owner only).
QString folder(const QString &programFolder);
QString prepareFolder(const QString &programFolder);
// Unit name + "_" + yyyymmddhhmmss + "信息备份V10".
QString proposedName(const QString &orgName, const QDateTime &now);

// A path chosen in the save dialog, completed to end in ".bf", and the name
// shown for it (the file name without ".bf").
struct TChosenBackup {
    QString path;
    QString name;
};
TChosenBackup chosen(const QString &path);

enum class Outcome { Done, Declined, Failed };

// Writes the backup to path. An existing file is replaced only after "Yes"
// to the overwrite question, and only once the new dump is complete; "No"
// leaves everything as it was. A failure shows "信息备份失败!" with the tool's
// message and keeps any old file.
Outcome backupTo(IUiService &ui, const DatabaseDump &dump, const QString &path);

// Restores path after the confirmation. pg_restore runs in one transaction,
// so a failed or truncated restore leaves the old data as it was; only
// after success does the current user move to the restored top unit.
Outcome restoreFrom(
    IUiService &ui, const DatabaseDump &dump, db::Connection &connection, TUser &user, const QString &path);

// The restored data's top unit: code, name ("" superior); empty when none.
void moveToTopUnit(db::Connection &connection, TUser &user);

} // namespace backup
