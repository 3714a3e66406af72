/*
 * Builds the backup paths from the program folder and the given day, and offers once a day.
 * shouldAsk looks for today's backup or today's marker, decline writes the empty marker, and run
 * clears "*.tmp" files, prunes and then has the dump write today's file. Prune runs before the
 * dump, so the new file is never among those counted. The marker name ends in ".bf.declined",
 * which the "*.bf" filter and the name pattern both leave out.
 */
#include "app/AutoBackup.h"

#include "exchange/DatabaseDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {
const QString kPrefix = QStringLiteral("DataBak_");

// A backup the administrator protected keeps its owner's write bit cleared.
// The mode bits decide, not access(): root may write any file, so asking
// "may I write it" would prune protected backups when run as root.
bool isProtected(const QFileInfo &file)
{
    return !file.permissions().testFlag(QFileDevice::WriteOwner) || !file.isWritable();
}
} // namespace

AutoBackup::AutoBackup(const QString &programFolder, const QDate &today)
    : m_folder(QDir(programFolder).absolutePath()), m_today(today)
{
}

QString AutoBackup::folder() const { return m_folder + QStringLiteral("/信息输出/自动备份信息"); }

QString AutoBackup::todaysBackup() const
{
    // The name is "DataBak_" plus the day as eight digits yyyyMMdd plus ".bf", the form prune's
    // pattern matches.
    return folder() + QLatin1Char('/') + kPrefix + m_today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bf");
}

QString AutoBackup::todaysMarker() const { return todaysBackup() + QStringLiteral(".declined"); }

void AutoBackup::prepareFolders() const
{
    // Backups hold every person's data: both folders are the owner's only.
    const QFileDevice::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // The parent folder comes first; mkpath makes both levels, then each level loses group and
    // other access.
    for (const QString &path : {QFileInfo(folder()).path(), folder()}) {
        QDir().mkpath(path);
        QFile::setPermissions(path, owner);
    }
}

bool AutoBackup::shouldAsk() const { return !QFile::exists(todaysBackup()) && !QFile::exists(todaysMarker()); }

void AutoBackup::decline() const
{
    // The folders are made first because opening the marker for writing fails in a missing folder.
    prepareFolders();
    QFile marker(todaysMarker());
    // Opening for writing is enough to create the empty file; its content is never read.
    marker.open(QIODevice::WriteOnly);
}

QStringList AutoBackup::prune(int keep) const
{
    static const QRegularExpression name(QStringLiteral("^DataBak_(\\d{8})\\.bf$"));
    const QDir dir(folder());
    QStringList dates;
    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.bf")}, QDir::Files)) {
        const auto match = name.match(file.fileName());
        // Protected backups never enter the list, so they neither count toward `keep` nor get
        // removed.
        if (match.hasMatch() && !isProtected(file))
            dates << match.captured(1);
    }
    // yyyyMMdd strings sort as text in date order, so descending puts the newest first; with keep
    // 3 and five dates, indices 3 and 4 (the two oldest) are removed.
    std::sort(dates.begin(), dates.end(), std::greater<>());
    QStringList removed;
    for (qsizetype i = keep; i < dates.size(); ++i) {
        const QString file = dir.filePath(kPrefix + dates[i] + QStringLiteral(".bf"));
        // A file that cannot be removed is left out of the result and nothing is raised.
        if (QFile::remove(file))
            removed << file;
    }
    return removed;
}

void AutoBackup::run(const DatabaseDump &dump) const
{
    prepareFolders();
    const QDir dir(folder());
    for (const QString &file : dir.entryList({QStringLiteral("*.tmp")}, QDir::Files))
        QFile::remove(dir.filePath(file));
    prune();
    dump.backup(todaysBackup());
}
