/*
 * Applies one update package. Every SqlText is first scanned for transaction-control statements,
 * and one hit stops the whole package. Files are then copied. If the package has a DataBase
 * element, the installed version is compared with the package's, and the data items run inside one
 * db::Transaction. Each item handler opens a db::Transaction of its own and catches its errors, so
 * a failed item is logged and counted while the others go on. The version row is written only when
 * no database item failed. Tables loaded from record sets are vacuumed after the commit.
 */
#include "updater/UpdateRun.h"

#include "packages/PackageError.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"
#include "updater/FileReplace.h"
#include "updater/ScriptCheck.h"
#include "updater/UpdateError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace updater {

namespace {

// One line per item in the log: the server's first line says what failed
// (its "LINE 1:" and caret lines follow).
QString reasonOf(const std::exception &e)
{
    const auto *app = dynamic_cast<const svc::TAppError *>(&e);
    const QString message = app ? app->message() : QString::fromUtf8(e.what());
    // Keeps only the first line, trimmed, of a TAppError's message or of what() for any other
    // exception.
    return message.section(u'\n', 0, 0).trimmed();
}

// Doubles each embedded quote before wrapping: my"t becomes "my""t".
QString quotedName(QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; }

QString orDefault(const QString &value, const QString &fallback) { return value.isEmpty() ? fallback : value; }

// Reads the whole record-set file once just to count its rows. This gives the total for the
// progress percentages before LoadRecordSet reads the file again.
qint64 countRows(const QString &path)
{
    packages::TRecordSetReader reader(path);
    qint64 rows = 0;
    while (reader.Next())
        ++rows;
    return rows;
}

} // namespace

TUpdateRun::TUpdateRun(const TUpdateDescription &description, const TUpdateFolders &folders, IUpdateReport &report)
    : m_description(description), m_folders(folders), m_report(report)
{ }

QString TUpdateRun::FailedLine(int failures)
{
    return QStringLiteral("升级结束，有%1项失败，请查看以上记录后点击“关闭”关闭升级程序。").arg(failures);
}

// "$InstallDir$\bin" with InstallDir "D:/app" and file "x.dll" becomes "D:/app/bin/x.dll". A
// relative "bin" is taken from base instead. cleanPath then folds "." and ".." parts.
QString TUpdateRun::localPath(const QString &folder, const QString &base, const QString &file) const
{
    // The macro is replaced once, here only: a value holding two kinds
    // keeps the second as text, on disk as in the log.
    QString path = m_folders.Expand(folder).replace(u'\\', u'/');
    if (QDir::isRelativePath(path))
        path = QDir(base).filePath(path);
    if (!file.isEmpty())
        path += u'/' + file;
    return QDir::cleanPath(path);
}

QString TUpdateRun::installFolder() const
{
    // Without a known installation folder, destinations resolve against the updater's own folder.
    return m_folders.InstallDir.isEmpty() ? m_folders.ExeDir : m_folders.InstallDir;
}

QString TUpdateRun::sourcePath(const TUpdateItem &item, const QString &fileName) const
{
    return localPath(item.Param(QStringLiteral("SourceDir")), m_folders.ExeDir, fileName);
}

// Every failure both counts and logs; Run's closing line reports the total.
void TUpdateRun::fail(const QString &line)
{
    ++m_result.Failures;
    m_report.Log(line);
}

bool TUpdateRun::refuseTransactionControl()
{
    // Every offending item is logged and counted, not just the first, so the user sees all of
    // them.
    for (const TUpdateItem &item : m_description.DataItems)
        if (const auto statement = TransactionControlIn(item.Param(QStringLiteral("SqlText"))))
            fail(orDefault(item.Param(QStringLiteral("Remarks")), item.Kind)
                + QStringLiteral(" 失败：脚本中不能有事务控制语句（%1），升级包没有执行").arg(*statement));
    return m_result.Failures > 0;
}

TUpdateResult TUpdateRun::Run(db::Connection *connection)
{
    // Reset on each call: the failures that Run returns and reports are this run's only.
    m_result = {};
    // A package with a script that would end the items' transaction runs
    // not at all: not a file copied, not an item applied.
    if (refuseTransactionControl()) {
        m_report.Log(FailedLine(m_result.Failures));
        return m_result;
    }
    for (const TUpdateItem &item : m_description.CopyItems) {
        copyFile(item);
        // Step follows every copy item, even a skipped one, so progress reaches ProgressTotal.
        m_report.Step();
    }
    if (m_description.HasDataBase)
        applyDatabase(connection);
    if (m_description.ProgressTotal() == 0)
        m_report.Log(EmptyLine());
    else if (m_result.Failures > 0)
        m_report.Log(FailedLine(m_result.Failures));
    else
        m_report.Log(FinishedLine());
    return m_result;
}

void TUpdateRun::copyFile(const TUpdateItem &item)
{
    const QString fileName = item.Param(QStringLiteral("FileName"));
    const QString destination = m_folders.Expand(item.Param(QStringLiteral("DestinationDir")));
    // An item without FileName or DestinationDir is skipped silently, with no log line and no
    // failure.
    if (fileName.isEmpty() || destination.isEmpty())
        return;
    const QString line = QStringLiteral("文件[%1]移动到[%2]").arg(fileName, destination);
    // A name with a separator or equal to ".." is refused, so the target is a single entry
    // directly inside targetDir.
    if (fileName.contains(u'/') || fileName.contains(u'\\') || fileName == QLatin1String("..")) {
        fail(line + QStringLiteral(" 失败：文件名不能含有路径"));
        return;
    }
    const QString source = sourcePath(item, fileName);
    const QString targetDir = localPath(item.Param(QStringLiteral("DestinationDir")), installFolder());
    const QString target = targetDir + u'/' + fileName;
    // The destination folder is created before the source is checked, so it exists even when the
    // file is then not found.
    if (!QDir().mkpath(targetDir)) {
        fail(line + QStringLiteral(" 失败：无法创建文件夹“%1”").arg(targetDir));
        return;
    }
    // A missing source is logged but is not counted as a failure.
    if (!QFileInfo(source).isFile()) {
        m_report.Log(QStringLiteral("未找到文件[%1]").arg(fileName));
        return;
    }
    // Asks again for as long as the target stays in use. The loop ends when the file is free or
    // the answer is no.
    while (FileInUse(target))
        if (!m_report.AskRetry(QStringLiteral("文件【%1】正在被使用，无法复制。").arg(target))) {
            fail(line + QStringLiteral(" 失败"));
            return;
        }
    try {
        ReplaceFile(source, target);
        m_report.Log(line);
    } catch (const TUpdateError &e) {
        fail(line + QStringLiteral(" 失败：") + e.message());
    }
}

void TUpdateRun::applyDatabase(db::Connection *connection)
{
    // Used on each early return, so the progress bar still moves past every database item that was
    // skipped.
    const auto stepAll = [this] {
        for (qsizetype i = 0; i < m_description.DataItems.size(); ++i)
            m_report.Step();
    };
    if (!connection) {
        // With no connection, every database item counts as failed and nothing is applied.
        m_result.Failures += m_description.DataItems.size();
        m_report.Log(QStringLiteral("未连接到数据库，数据库更新失败。"));
        stepAll();
        return;
    }
    QString installed;
    try {
        // A failure to read the version table leaves installed empty.
        installed = connection->scalar(QStringLiteral("SELECT MAX(MODIFYDATE) as MDate FROM VERSIONINFO")).toString();
    } catch (const db::Error &) {
        // No version table reads as no version.
    }
    const QString &version = m_description.DatabaseVersion;
    // Compared as text. Equal means the package is already in; greater means the database is past
    // it. Both skip every data item.
    if (installed >= version) {
        m_report.Log(installed == version ? SameVersionLine() : OlderPackageLine());
        stepAll();
        return;
    }
    db::LongRunning longRunning(*connection);
    QStringList vacuum;
    // Failures from copying files are set aside, so only database items decide whether the version
    // is recorded.
    const int failedBefore = m_result.Failures;
    try {
        // Only the version statements and the commit can throw out of this block, because each
        // item handler catches its own errors. Any such error lands in the catch below, which
        // reports the whole database update as undone.
        db::Transaction transaction(*connection);
        for (const TUpdateItem &item : m_description.DataItems) {
            if (item.Kind == QLatin1String("SqlData"))
                sqlData(*connection, item);
            else if (item.Kind == QLatin1String("XmlData"))
                xmlData(*connection, item, vacuum);
            else if (item.Kind == QLatin1String("BlobData"))
                blobData(*connection, item);
            m_report.Step();
        }
        // The version is the package's only when all of it is in: after a
        // failed item the good ones stay, and the package can run again.
        const bool complete = m_result.Failures == failedBefore;
        if (complete) {
            // The delete runs before the insert, so the version appears once even if a row with it
            // was already there.
            db::Query(*connection, QStringLiteral("DELETE FROM VERSIONINFO WHERE MODIFYDATE = :V"))
                .bind(QStringLiteral(":V"), version)
                .exec();
            db::Query(*connection, QStringLiteral("INSERT INTO VERSIONINFO VALUES(:V, '', '')"))
                .bind(QStringLiteral(":V"), version)
                .exec();
        }
        transaction.commit();
        m_result.DatabaseApplied = complete;
        if (!complete)
            m_report.Log(VersionNotRecordedLine(version));
    } catch (const db::Error &e) {
        ++m_result.Failures;
        m_report.Log(QStringLiteral("数据库版本%1无法记录：%2，数据库更新已全部撤销。").arg(version, reasonOf(e)));
        return;
    }
    // VACUUM cannot run inside a transaction; a failure changes nothing.
    for (const QString &table : vacuum)
        try {
            connection->exec(QStringLiteral("VACUUM ") + quotedName(table));
        } catch (const db::Error &) { }
}

void TUpdateRun::sqlData(db::Connection &connection, const TUpdateItem &item)
{
    const QString sql = item.Param(QStringLiteral("SqlText"));
    // Empty SqlText is skipped with no log line and no failure.
    if (sql.isEmpty())
        return;
    const QString remarks = orDefault(item.Param(QStringLiteral("Remarks")), QStringLiteral("修改数据库记录"));
    try {
        db::Transaction savepoint(connection);
        // The whole script runs as one exec. If it throws, the savepoint is left without commit
        // and the error becomes this item's failure.
        connection.exec(sql);
        savepoint.commit();
        m_report.Log(remarks + QStringLiteral(" 成功"));
    } catch (const db::Error &e) {
        fail(remarks + QStringLiteral(" 失败：") + reasonOf(e));
    }
}

void TUpdateRun::xmlData(db::Connection &connection, const TUpdateItem &item, QStringList &vacuum)
{
    const QString table = item.Param(QStringLiteral("CpName"));
    const QString fileName = item.Param(QStringLiteral("FileName"));
    const QString sql = item.Param(QStringLiteral("SqlText"));
    const QString remarks = orDefault(item.Param(QStringLiteral("Remarks")), table + QStringLiteral("表的更新"));
    m_report.Log(remarks + QStringLiteral(" 开始..."));
    try {
        db::Transaction savepoint(connection);
        // The optional statement runs first, inside the same savepoint as the load. A failure in
        // either one fails the item.
        if (!sql.isEmpty())
            connection.exec(sql);
        if (!table.isEmpty() && !fileName.isEmpty()) {
            // The local name is what later goes to VACUUM.
            const QString local = packages::LocalTable(connection, table).Name;
            const QString path = sourcePath(item, fileName);
            const qint64 total = countRows(path);
            const QString countLine = QStringLiteral("    总记录%1条").arg(total);
            m_report.Log(countLine);
            packages::LoadRecordSet(connection, table, path, [&](qint64 rows) {
                // Updates the same log line every 200 rows. With total 1000, row 200 shows 20%.
                // When total is 0, rows < total never holds, so there is no division by zero.
                if (rows % 200 == 0 && rows < total)
                    m_report.Log(countLine + QStringLiteral(" 完成了%1%").arg(rows * 100 / total), true);
            });
            m_report.Log(countLine + QStringLiteral(" 完成了100%"), true);
            // Queued here but vacuumed only after the outer commit.
            vacuum.append(local);
        }
        savepoint.commit();
        m_report.Log(remarks + QStringLiteral(" 成功！"));
    } catch (const std::exception &e) {
        fail(remarks + QStringLiteral(" 失败！") + reasonOf(e));
    }
}

void TUpdateRun::blobData(db::Connection &connection, const TUpdateItem &item)
{
    QString sql = item.Param(QStringLiteral("SqlText"));
    const QString fileName = item.Param(QStringLiteral("FileName"));
    if (sql.isEmpty() || fileName.isEmpty())
        return;
    const QString remarks = orDefault(item.Param(QStringLiteral("Remarks")), QStringLiteral("大对象的更新"));
    const QString field = item.Param(QStringLiteral("CpName"));
    // Trailing semicolons, spaces and line breaks are stripped, so the query can follow DECLARE
    // ... FOR as a single statement.
    while (sql.endsWith(u';') || sql.endsWith(u' ') || sql.endsWith(u'\n') || sql.endsWith(u'\r'))
        sql.chop(1);
    try {
        db::Transaction savepoint(connection);
        if (!packages::IsPlainTableName(field))
            throw TUpdateError(QStringLiteral("字段名“%1”不合法").arg(field));
        QFile file(sourcePath(item, fileName));
        if (!file.open(QIODevice::ReadOnly))
            throw TUpdateError(QStringLiteral("无法读取“%1”：%2").arg(file.fileName(), file.errorString()));
        const QByteArray bytes = file.readAll();
        // The row is the query's first; it is changed through the cursor, so
        // any query over one table finds its row without a key.
        connection.exec(QStringLiteral("DECLARE tessaly_blob NO SCROLL CURSOR FOR ") + sql);
        QSqlQuery fetch(connection.handle());
        // FETCH goes through a QSqlQuery so the returned record shows each column's source table.
        if (!fetch.exec(QStringLiteral("FETCH NEXT FROM tessaly_blob")))
            throw db::errorFrom(fetch.lastError(), fetch.lastQuery());
        if (!fetch.next())
            throw TUpdateError(QStringLiteral("查询没有返回记录"));
        const QSqlRecord record = fetch.record();
        QString column;
        QString table;
        // Takes the first column matching CpName without regard to case, and keeps the server's
        // spelling of it for the UPDATE.
        for (int i = 0; i < record.count(); ++i)
            if (record.fieldName(i).compare(field, Qt::CaseInsensitive) == 0) {
                column = record.fieldName(i);
                table = record.field(i).tableName();
                break;
            }
        if (column.isEmpty())
            throw TUpdateError(QStringLiteral("查询结果中没有字段“%1”").arg(field));
        // A computed column has no source table and cannot be written through the cursor.
        if (table.isEmpty())
            throw TUpdateError(QStringLiteral("字段“%1”不是表中的列").arg(field));
        // The file's bytes go in as a bound parameter. Table and column names can only be quoted,
        // not bound.
        db::Query(connection,
            QStringLiteral("UPDATE %1 SET %2 = :B WHERE CURRENT OF tessaly_blob")
                .arg(quotedName(table), quotedName(column)))
            .bind(QStringLiteral(":B"), bytes)
            .exec();
        connection.exec(QStringLiteral("CLOSE tessaly_blob"));
        savepoint.commit();
        m_report.Log(remarks + QStringLiteral("  成功!"));
    } catch (const std::exception &e) {
        fail(remarks + QStringLiteral("  失败!") + reasonOf(e));
    }
}

} // namespace updater
