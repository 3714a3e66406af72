#include "exchange/DatabaseDump.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

TConfiguration configurationFor(const QString &database)
{
    TConfiguration c;
    c.Provider = QStringLiteral("MSDASQL.1");
    c.ServerName = QStringLiteral("localhost");
    c.Port = QString::number(TestCluster::instance().port());
    c.Database = database;
    c.LogId = TestCluster::instance().settings(database).user;
    c.LogPassword = TestCluster::instance().password();
    return c;
}

class DatabaseDumpTest : public DatabaseTest { };

TEST_F(DatabaseDumpTest, BackupAndRestoreBringBackTheData)
{
    db().exec(QStringLiteral("CREATE TABLE kept (name VARCHAR(20)); INSERT INTO kept VALUES ('张三'), ('李四')"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("备份 1.bf"));
    const DatabaseDump dump(configurationFor(databaseName()));
    // Whatever the umask lets others read, the dump is its owner's only.
    const mode_t umaskBefore = ::umask(022);
    dump.backup(file);
    ::umask(umaskBefore);
    EXPECT_GT(QFile(file).size(), 0);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    db().exec(QStringLiteral("DELETE FROM kept WHERE name = '张三'; CREATE TABLE added_later (x INT)"));
    dump.restore(file);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(name, ',' ORDER BY name) FROM kept")).toString(),
        QStringLiteral("张三,李四"));
}

TEST_F(DatabaseDumpTest, FailedDumpLeavesNoFileAndKeepsTheOldOne)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.bf"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous backup");
    }
    const DatabaseDump missing(configurationFor(QStringLiteral("no_such_database")));
    EXPECT_THROWN_MESSAGE(missing.backup(file), "database \"no_such_database\" does not exist");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.bf")});
    EXPECT_THROWN_MESSAGE(missing.restore(dir.filePath(QStringLiteral("absent.bf"))), "absent.bf不存在");
}

} // namespace
