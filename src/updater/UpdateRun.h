// Carries out an update: copies the files of Copy, then applies the items of
// DataBase when the installed database version is lower than the package's.
// The database items and the version row are one transaction, the version
// row written last and only when every item succeeded; each item has a
// savepoint of its own, so a failing item is logged with its reason and the
// others still apply. A script holding transaction control (COMMIT, ...)
// refuses the whole package before anything runs.
#pragma once

#include "updater/UpdateDescription.h"
#include "updater/UpdateFolders.h"
#include "updater/UpdateReport.h"

namespace db {
class Connection;
}

namespace updater {

struct TUpdateResult {
    int Failures = 0;
    bool DatabaseApplied = false; // the items ran and the version row was written
};

class TUpdateRun {
public:
    TUpdateRun(const TUpdateDescription &description, const TUpdateFolders &folders, IUpdateReport &report);

    // connection may be null: database items then fail. Ends with the final
    // line, which tells how many items failed.
    TUpdateResult Run(db::Connection *connection);

    // The texts of the log.
    static QString FinishedLine() { return QStringLiteral("升级完成，请点击“关闭”关闭升级程序。"); }
    static QString EmptyLine() { return QStringLiteral("升级包中没有需要升级的内容，请点击“关闭”关闭升级程序。"); }
    static QString FailedLine(int failures);
    static QString OlderPackageLine() { return QStringLiteral("升级包数据库落后于当前软件，数据库更新被跳过。"); }
    static QString SameVersionLine() { return QStringLiteral("数据库已是升级包的版本，数据库更新被跳过。"); }
    static QString VersionNotRecordedLine(const QString &version)
    {
        return QStringLiteral("有数据库项目失败，数据库版本%1没有记录，改正后可再次升级。").arg(version);
    }

private:
    // Logs every database item whose script holds transaction control, as
    // failed; true when there is one.
    bool refuseTransactionControl();
    void copyFile(const TUpdateItem &item);
    void applyDatabase(db::Connection *connection);
    void sqlData(db::Connection &connection, const TUpdateItem &item);
    void xmlData(db::Connection &connection, const TUpdateItem &item, QStringList &vacuum);
    void blobData(db::Connection &connection, const TUpdateItem &item);
    // A folder value as a path: its macro replaced, "\" as "/", and a
    // relative one taken under base (never the current folder); with file
    // appended when given.
    QString localPath(const QString &folder, const QString &base, const QString &file = {}) const;
    // Where relative destinations lie: the installation (the updater's own
    // folder until one is known).
    QString installFolder() const;
    // An item's source file: relative SourceDir values lie in the package.
    QString sourcePath(const TUpdateItem &item, const QString &fileName) const;
    void fail(const QString &line);

    const TUpdateDescription &m_description;
    const TUpdateFolders &m_folders;
    IUpdateReport &m_report;
    TUpdateResult m_result;
};

} // namespace updater
