#include "app/AutoBackup.h"

#include "exchange/DatabaseDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {
const QString kPrefix = QStringLiteral("DataBak_");
}

AutoBackup::AutoBackup(const QString &programFolder, const QDate &today)
    : m_folder(QDir(programFolder).absolutePath()), m_today(today)
{
}

QString AutoBackup::folder() const { return m_folder + QStringLiteral("/信息输出/自动备份信息"); }

QString AutoBackup::todaysBackup() const
{
    return folder() + QLatin1Char('/') + kPrefix + m_today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bf");
}

QString AutoBackup::todaysMarker() const { return todaysBackup() + QStringLiteral(".declined"); }

void AutoBackup::prepareFolders() const
{
    // Backups hold every person's data: both folders are the owner's only.
    const QFileDevice::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString &path : {QFileInfo(folder()).path(), folder()}) {
        QDir().mkpath(path);
        QFile::setPermissions(path, owner);
    }
}

bool AutoBackup::shouldAsk() const { return !QFile::exists(todaysBackup()) && !QFile::exists(todaysMarker()); }

void AutoBackup::decline() const
{
    prepareFolders();
    QFile marker(todaysMarker());
    marker.open(QIODevice::WriteOnly);
}

QStringList AutoBackup::prune(int keep) const
{
    static const QRegularExpression name(QStringLiteral("^DataBak_(\\d{8})\\.bf$"));
    const QDir dir(folder());
    QStringList dates;
    for (const QString &file : dir.entryList({QStringLiteral("*.bf")}, QDir::Files | QDir::Writable)) {
        const auto match = name.match(file);
        if (match.hasMatch())
            dates << match.captured(1);
    }
    std::sort(dates.begin(), dates.end(), std::greater<>());
    QStringList removed;
    for (qsizetype i = keep; i < dates.size(); ++i) {
        const QString file = dir.filePath(kPrefix + dates[i] + QStringLiteral(".bf"));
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
