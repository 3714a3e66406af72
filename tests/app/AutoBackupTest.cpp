/*
 * Tests AutoBackup against a temporary folder. One test covers the daily question: asked once per
 * date, declining leaves no backup, and the next date asks again. The other checks which files
 * prune() keeps, using a table of file names built from short codes.
 */
#include "app/AutoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touch(const QString &path)
{
    // Writes one byte, because only each file's name and permissions matter to these tests.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST(AutoBackupTest, AsksOncePerDayAndDecliningDoesNotMakeABackup)
{
    QTemporaryDir dir;
    const AutoBackup today(dir.path(), QDate(2026, 12, 12));
    today.prepareFolders();
    EXPECT_TRUE(QDir(dir.path()).exists(QStringLiteral("信息输出/自动备份信息")));
    EXPECT_TRUE(today.shouldAsk());
    today.decline();
    EXPECT_FALSE(today.shouldAsk());
    EXPECT_FALSE(QFile::exists(today.todaysBackup()));
    EXPECT_TRUE(AutoBackup(dir.path(), QDate(2026, 12, 13)).shouldAsk());
    // The backup name carries the date as yyyyMMdd, here 20261212.
    EXPECT_TRUE(today.todaysBackup().endsWith(QStringLiteral("/信息输出/自动备份信息/DataBak_20261212.bf")));
}

TEST(AutoBackupTest, PruningKeepsTheThreeNewestRealBackups)
{
    struct Case {
        QStringList present;
        QStringList kept;
    };
    // Each code is a day digit, with "d" for a .declined marker and "r" for a read-only file. For
    // example, {1r,2,3,4,5} keeps 1r and the three newest plain backups 3, 4 and 5, so 2 goes.
    const std::vector<Case> cases = {
        {{"1", "2", "3", "4", "5"}, {"3", "4", "5"}},
        {{"1", "2", "3"}, {"1", "2", "3"}},
        // Declined days are markers, not backups: they neither count nor go.
        {{"1", "2", "3", "4", "5d", "6d", "7d"}, {"2", "3", "4", "5d", "6d", "7d"}},
        // A backup made read-only (mode 0444) is protected: it neither counts
        // nor goes, also when the tests run as root (as CI does), who may
        // write any file.
        {{"1r", "2", "3", "4", "5"}, {"1r", "3", "4", "5"}},
        {{"1", "2r", "3r", "4", "5", "6"}, {"2r", "3r", "4", "5", "6"}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        AutoBackup backup(dir.path());
        backup.prepareFolders();
        for (const QString &day : c.present) {
            // The day digit completes an eight-digit date, for example "5" gives 20261205.
            const QString date = QStringLiteral("2026120") + day.left(1);
            const QString path = backup.folder() + QStringLiteral("/DataBak_") + date
                + (day.endsWith(QLatin1Char('d')) ? QStringLiteral(".bf.declined") : QStringLiteral(".bf"));
            touch(path);
            if (day.endsWith(QLatin1Char('r')))
                ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        // A .bf file without the DataBak_ prefix is not a backup and must survive pruning.
        touch(backup.folder() + QStringLiteral("/notes.bf"));
        backup.prune();
        QStringList kept;
        // mid(15,1) reads the last date digit: "DataBak_" takes indexes 0-7 and the date 8-15, so
        // DataBak_20261205.bf gives "5".
        for (const QString &file : QDir(backup.folder()).entryList(QDir::Files))
            if (file.startsWith(QStringLiteral("DataBak_")))
                kept << file.mid(15, 1) + (file.endsWith(QStringLiteral(".declined")) ? QStringLiteral("d") : QString())
                        + (QFileInfo(QDir(backup.folder()).filePath(file)).permissions() & QFile::WriteOwner
                                ? QString()
                                : QStringLiteral("r"));
        // entryList order is not the order of the cases, so the list is sorted before it is
        // compared.
        kept.sort();
        EXPECT_EQ(kept, c.kept) << c.present.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(QFile::exists(backup.folder() + QStringLiteral("/notes.bf")));
    }
}

} // namespace
