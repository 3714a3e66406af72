/*
 * Contains the administration tool's two command-line jobs. PackUpdate checks every input and
 * reads every script before it creates anything. It then creates the folder, copies the files and
 * writes update.xml last. RunUpdate finds the package and installation through PrepareStart and
 * the registry. It connects only when the package has a DataBase element, runs TUpdateRun with a
 * ConsoleReport, and returns the failure count.
 */
#include "updater/UpdateJob.h"

#include "platform/RegistryStore.h"
#include "updater/UpdateDescription.h"
#include "updater/UpdateError.h"
#include "updater/UpdateRun.h"
#include "updater/UpdaterConnection.h"
#include "updater/UpdaterStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace updater {

namespace {

QString readScript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TUpdateError(QStringLiteral("无法读取“%1”：%2").arg(path, file.errorString()));
    // Decodes strictly. A single byte sequence that is not valid UTF-8 rejects the whole script
    // rather than leaving a replacement character in the SQL.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(file.readAll());
    if (utf8.hasError())
        throw TUpdateError(QStringLiteral("“%1”不是UTF-8编码的文本").arg(path));
    // A script of only whitespace is refused, just as a missing one is.
    if (text.trimmed().isEmpty())
        throw TUpdateError(QStringLiteral("“%1”中没有语句").arg(path));
    return text;
}

// Prints each log line with the share of items done; a replaced line is
// printed anew, the console cannot take it back.
class ConsoleReport : public IUpdateReport {
public:
    ConsoleReport(int total, const TReport &out) : m_total(total), m_out(out) { }
    void Log(const QString &text, bool) override
    {
        // The share counts the items finished before this line, right-aligned to three places: 2
        // of 8 done prints "[ 25%]". A package with no items shows 100.
        const int percent = m_total > 0 ? m_done * 100 / m_total : 100;
        m_out(QStringLiteral("[%1%] %2").arg(percent, 3).arg(text));
    }
    void Step() override { ++m_done; }
    bool AskRetry(const QString &text) override
    {
        m_out(text);
        // Returning false makes copyFile give up a file in use and count it as a failure.
        return false; // no one to wait for
    }

private:
    int m_total;
    int m_done = 0;
    // A reference only, so the TReport must outlive the report. In RunUpdate it is the caller's
    // out, which does.
    const TReport &m_out;
};

} // namespace

void PackUpdate(const TPackRequest &request, const TReport &out)
{
    if (request.Files.isEmpty() && request.SqlScripts.isEmpty())
        throw TUpdateError(QStringLiteral("升级包中没有文件也没有语句"));
    QDir folder(request.Folder);
    // The folder may be missing, or it may exist with no entries. Hidden files count as entries.
    if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        throw TUpdateError(QStringLiteral("文件夹“%1”不是空的").arg(request.Folder));
    TUpdateDescription description;
    description.ExeTitle = request.Title;
    description.Remarks = request.Title;
    description.DatabaseVersion = request.Version;
    description.RegRoot = registry::InstallRoot;
    description.RegPath = registry::InstallPath;
    description.RegKey = registry::InstallKey;
    QStringList names;
    for (const QString &file : request.Files) {
        const QString name = QFileInfo(file).fileName();
        // Files are checked before anything is created, so a missing one throws with the target
        // folder untouched.
        if (!QFileInfo(file).isFile())
            throw TUpdateError(QStringLiteral("找不到文件“%1”").arg(file));
        // Every file lands directly in the one folder under its bare name, so a/x.dll and b/x.dll
        // would collide.
        if (names.contains(name))
            throw TUpdateError(QStringLiteral("文件名“%1”重复").arg(name));
        names.append(name);
        TUpdateItem item;
        item.Element = QStringLiteral("File");
        item.Kind = QStringLiteral("file");
        // The source folder is the $ExeDir$ macro, expanded when the update runs.
        item.Cols = {{QStringLiteral("SourceDir"), QStringLiteral("$ExeDir$")}, {QStringLiteral("FileName"), name},
            {QStringLiteral("DestinationDir"), request.Destination}};
        description.CopyItems.append(item);
    }
    for (const QString &script : request.SqlScripts) {
        TUpdateItem item;
        item.Element = QStringLiteral("Sql");
        item.Kind = QStringLiteral("SqlData");
        item.Cols = {
            {QStringLiteral("Remarks"), QFileInfo(script).fileName()}, {QStringLiteral("SqlText"), readScript(script)}};
        description.DataItems.append(item);
    }
    description.HasDataBase = !description.DataItems.isEmpty();
    // An empty version would never let the scripts run: TUpdateRun skips the database when the
    // installed version compares as >= the package's, and every string is >= "".
    if (description.HasDataBase && request.Version.isEmpty())
        throw TUpdateError(QStringLiteral("有数据库语句的升级包需要数据库版本"));
    if (!folder.mkpath(QStringLiteral(".")))
        throw TUpdateError(QStringLiteral("无法创建文件夹“%1”").arg(request.Folder));
    for (const QString &file : request.Files) {
        const QString target = folder.filePath(QFileInfo(file).fileName());
        // QFile::copy does not overwrite. The folder was checked empty and the names unique, so
        // the target is new.
        if (!QFile::copy(file, target))
            throw TUpdateError(QStringLiteral("无法复制“%1”到“%2”").arg(file, target));
        out(QStringLiteral("file %1").arg(QFileInfo(file).fileName()));
    }
    for (const QString &script : request.SqlScripts)
        out(QStringLiteral("statement %1").arg(QFileInfo(script).fileName()));
    // update.xml is written only after every file has been copied.
    description.Write(folder.filePath(QLatin1String(TUpdateDescription::FileName)));
    out(QStringLiteral("update folder %1 ready: %2 file(s), %3 statement(s), database version %4")
            .arg(request.Folder)
            .arg(description.CopyItems.size())
            .arg(description.DataItems.size())
            .arg(request.Version.isEmpty() ? QStringLiteral("-") : request.Version));
}

int RunUpdate(const TRunRequest &request, const TReport &out)
{
    const QString argument = request.Home.isEmpty() ? QString() : request.Home;
    const TUpdaterStart start = PrepareStart(argument, request.Folder, RegistryStore());
    if (!start.Description.Loaded)
        throw TUpdateError(QStringLiteral("无法读取“%1”：%2")
                               .arg(QDir(request.Folder).filePath(QLatin1String(TUpdateDescription::FileName)),
                                   start.DescriptionError));
    // Without an installation folder no destination could be resolved, so the run stops before
    // anything is copied.
    if (start.Folders.InstallDir.isEmpty())
        throw TUpdateError(QStringLiteral("找不到软件安装文件夹，请用 --home 指定"));
    out(QStringLiteral("installation %1").arg(start.Folders.InstallDir));
    std::unique_ptr<db::Connection> connection;
    if (start.Description.HasDataBase) {
        // A null connection is only reported. The run still copies files, and every database item
        // counts as failed.
        connection = ConnectUpdater(start.Folders.InstallDir);
        if (!connection)
            out(QStringLiteral("提示：未连接到数据库。"));
    }
    ConsoleReport report(start.Description.ProgressTotal(), out);
    return TUpdateRun(start.Description, start.Folders, report).Run(connection.get()).Failures;
}

} // namespace updater
