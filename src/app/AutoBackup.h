// The once-a-day backup offered at login on every installation kind except
// the network client: files "DataBak_yyyymmdd.bf" under
// "信息输出/自动备份信息"; only the three newest are kept before a new one is
// written. Declining leaves a marker for the day that never counts as a
// backup, so real backups are never pruned away by declined days.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class DatabaseDump;

class AutoBackup {
public:
    AutoBackup(const QString &programFolder, const QDate &today = QDate::currentDate());

    QString folder() const;
    QString todaysBackup() const;
    QString todaysMarker() const;

    // Creates "信息输出" and the backup folder when missing.
    void prepareFolders() const;
    // True unless today's backup or today's declined marker exists.
    bool shouldAsk() const;
    void decline() const;
    // Removes "*.tmp", prunes to the three newest backups, writes today's.
    // Throws with the tool's message when the dump fails.
    void run(const DatabaseDump &dump) const;
    // Keeps the newest `keep` backups (by the date in their names); returns
    // the files deleted.
    QStringList prune(int keep = 3) const;

private:
    QString m_folder;
    QDate m_today;
};
