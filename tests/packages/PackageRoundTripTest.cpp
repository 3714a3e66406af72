// Whole packages against the server: three real tables packed, reopened and
// loaded into a second database, and packages that must change nothing.
#include "CraftedArchive.h"

#include "packages/Package.h"
#include "packages/PackageArchive.h"
#include "packages/PackageError.h"
#include "packages/PackageHelper.h"
#include "packages/RecordSetFile.h"
#include "platform/Database.h"
#include "support/ScopedGuards.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace packages;

namespace {

// Rows with what a package must keep apart or intact: NULL and '', line
// breaks and tabs, Chinese, markup characters, a numeric and a date-like
// column, an integer.
void fillTables(db::Connection &c)
{
    // D01's two rows swap NULL and '' between D0191 and D0192. They also carry an escaped line
    // break, a tab, markup characters and double quotes. The second row's D0127 equals the first
    // row's D0107.
    c.exec(QStringLiteral(
        "INSERT INTO D01 (D0107, D0101, D0121, D0123, D0144, D0178, D0191, D0192, D0127, SORTID) VALUES "
        "('901', '中共测试委员会', '611', '1', '19990701', 50, NULL, '', NULL, 1),"
        "('901.001', E'第一\\n支部', '631', '1', '20010101', NULL, E'路 <1> & \"2\"\\t号', NULL, '901', 2)"));
    // A01 rows hold CR LF and a tab, a quote doubled for SQL in O'Brien, leading and trailing
    // spaces, 12.50 and 0.05 in A0193, an empty A0107A and one NULL SORTID. All three keys start
    // with P-, which the tests select by.
    c.exec(QStringLiteral(
        "INSERT INTO A01 (A0000, A0101, A0104, A0107A, A0121, A0124, A0193, A0159, A0160, SORTID) VALUES "
        "('P-1', '张三', '1', '19800101', E'第一行\\r\\n第二行\\t制表', '', 12.50, '5', '901.001', 1),"
        "('P-2', '欧阳 娜娜', '2', '', NULL, NULL, NULL, '4', '901.001', 2),"
        "('P-3', 'O''Brien', '1', '19991231', '  前后空格  ', '010-1234', 0.05, '1', '901.001', NULL)"));
    // A08 has two rows for P-1 and one for P-2, again mixing NULL and ''.
    c.exec(QStringLiteral("INSERT INTO A08 (A0000, A0801, A0804, A0807) VALUES "
                          "('P-1', '21', '19980901', '20020701'), ('P-1', '11', '', NULL), ('P-2', NULL, '2005', '')"));
}

// Each row as the server writes a composite value, in which NULL and ''
// differ; sorted.
QStringList rowsOf(db::Connection &c, const QString &table, const QString &where = {})
{
    // The composite text of a row prints a NULL field as nothing and an empty string as "", so the
    // two stay apart; ORDER BY 1 sorts by that text.
    QStringList rows;
    for (const QStringList &row :
        db::rowsAsText(c, QStringLiteral("SELECT t::text FROM %1 t %2 ORDER BY 1").arg(table, where)))
        rows.append(row.value(0));
    return rows;
}

// The rows of a data file in the same form, by the local table's column order.
QStringList rowsOfFile(db::Connection &c, const QString &table, const QString &path)
{
    // Each value is wrapped in single quotes without escaping, or written NULL, then joined by
    // commas in the local table's column order. rowsAsValues builds the same form from the
    // database, so O'Brien appears as 'O'Brien' on both sides.
    const TLocalTable local = LocalTable(c, table);
    TRecordSetReader reader(path);
    QStringList rows;
    while (reader.Next()) {
        QStringList values;
        for (const QString &column : local.Columns)
            values.append(reader.Value(column).isNull()
                    ? QStringLiteral("NULL")
                    : QStringLiteral("'") + reader.Value(column).toString() + u'\'');
        rows.append(values.join(u','));
    }
    // Sorted with QStringList::sort, as rowsAsValues is, so both sides share one order.
    rows.sort();
    return rows;
}

QStringList rowsAsValues(db::Connection &c, const QString &table, const QString &where = {})
{
    const TLocalTable local = LocalTable(c, table);
    QStringList parts;
    for (const QString &column : local.Columns)
        parts.append(QStringLiteral("COALESCE('''' || %1::text || '''', 'NULL')").arg(column));
    QStringList rows;
    for (const QStringList &row :
        db::rowsAsText(c, QStringLiteral("SELECT concat_ws(',', %1) FROM %2 %3").arg(parts.join(u','), table, where)))
        rows.append(row.value(0));
    rows.sort();
    return rows;
}

// Members are built in declaration order, so temporary exists before tmpdir points TMPDIR at its
// path.
class PackageRoundTripTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(temporary.isValid());
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    // The person and unit tables as text, to see that nothing changed.
    QStringList databaseState()
    {
        // Concatenates the rows of D01, A01 and A08 in that order, with each table's rows sorted.
        QStringList state;
        for (const char *table : {"D01", "A01", "A08"})
            state += rowsOf(db(), QString::fromLatin1(table));
        return state;
    }

    QTemporaryDir folder; // where the user's packages lie
    QTemporaryDir temporary; // the process's temporary folder during the test
    QTemporaryDir scratch; // the test's own files
    ScopedEnvironment tmpdir{"TMPDIR", QFile::encodeName(temporary.path())};
};

TEST_F(PackageRoundTripTest, ThreeTablesComeBackRowByRow)
{
    fillTables(db());
    // Matches the three A01 rows and all three A08 rows inserted by fillTables.
    const QString where = QStringLiteral("WHERE A0000 LIKE 'P-%'");
    TPackageWriter writer;
    // AddTable and AddStatement return the number of rows written, and AddStatement binds :K to
    // P-%.
    EXPECT_EQ(writer.AddTable(db(), QStringLiteral("D01")), db().scalar("SELECT COUNT(*) FROM D01").toLongLong());
    EXPECT_EQ(writer.AddStatement(db(), QStringLiteral("A01"), QStringLiteral("SELECT * FROM A01 WHERE A0000 LIKE :K"),
                  {{":K", "P-%"}}),
        3);
    EXPECT_EQ(writer.AddStatement(db(), QStringLiteral("A08"), QStringLiteral("SELECT * FROM A08 ") + where), 3);
    TPackageInfo info;
    info.SetValue(TPackageValue::OrgName, QStringLiteral("中共测试委员会"));
    info.SetValue(TPackageValue::DataType, QStringLiteral("信息上报"));
    writer.Save(info, path(QStringLiteral("上报.rar")));

    const TOpenedPackage package(path(QStringLiteral("上报.rar")));
    EXPECT_EQ(package.Info().Value(TPackageValue::OrgName), QStringLiteral("中共测试委员会"));
    // TableNames keeps the order in which tables were added, D01+A01+A08, while Files comes back
    // sorted by name.
    EXPECT_EQ(package.Info().Value(TPackageValue::TableNames), QStringLiteral("D01+A01+A08"));
    EXPECT_EQ(package.Files(), (QStringList{"A01.xml", "A08.xml", "D01.xml"}));
    EXPECT_EQ(rowsOfFile(db(), "D01", package.DataFile("D01")), rowsAsValues(db(), "D01"));
    EXPECT_EQ(rowsOfFile(db(), "A01", package.DataFile("A01")), rowsAsValues(db(), "A01", where));
    EXPECT_EQ(rowsOfFile(db(), "A08", package.DataFile("A08")), rowsAsValues(db(), "A08", where));

    // Loaded into a database without these rows, the tables hold the same rows.
    const QString second = TestCluster::instance().createDatabase();
    // The inner block closes other before drop runs, since the server refuses to drop a database
    // that still has a connection open.
    ScopeExit drop([&] { TestCluster::instance().dropDatabase(second); });
    {
        db::Connection other(TestCluster::instance().settings(second));
        // LoadAll returns the row count of each table, in the package's table order.
        EXPECT_EQ(package.LoadAll(other), (QList<qint64>{rowsOf(db(), "D01").size(), 3, 3}));
        EXPECT_EQ(rowsOf(other, "D01"), rowsOf(db(), "D01"));
        EXPECT_EQ(rowsOf(other, "A01", where), rowsOf(db(), "A01", where));
        EXPECT_EQ(rowsOf(other, "A08", where), rowsOf(db(), "A08", where));
    }
}

TEST_F(PackageRoundTripTest, NothingIsLeftInTheTemporaryFolder)
{
    fillTables(db());
    {
        TPackageWriter writer;
        writer.AddTable(db(), QStringLiteral("A01"));
        writer.Save(TPackageInfo(), path(QStringLiteral("pkg.rar")));
        const TOpenedPackage package(path(QStringLiteral("pkg.rar")));
        // While the package is open, its extracted files sit in the temporary folder. Once both
        // objects are destroyed, that folder must be empty, and only pkg.rar remains among the
        // user's packages.
        EXPECT_FALSE(QDir(temporary.path()).isEmpty());
    }
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("pkg.rar")});
}

TEST_F(PackageRoundTripTest, AFailingTableKeepsNoRowOfTheOthers)
{
    fillTables(db());
    TPackageWriter writer;
    // A08 is exported whole and D01 only for unit 901. Deleting A08 afterwards lets A08's rows go
    // in, so the failure can only come from D01's row 901, which still exists.
    writer.AddStatement(db(), QStringLiteral("A08"), QStringLiteral("SELECT * FROM A08"));
    writer.AddStatement(db(), QStringLiteral("D01"), QStringLiteral("SELECT * FROM D01 WHERE D0107 = '901'"));
    writer.Save(TPackageInfo(), path(QStringLiteral("pkg.rar")));
    db().exec(QStringLiteral("DELETE FROM A08"));
    const QStringList before = databaseState();

    // A08's rows go in first; D01's unit is here already.
    const TOpenedPackage package(path(QStringLiteral("pkg.rar")));
    try {
        package.LoadAll(db());
        FAIL() << "loaded";
    } catch (const db::Error &e) {
        // 23505 is the SQLSTATE for a unique violation.
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505")) << e.message().toStdString();
    }
    // A08's rows went in before the failure, so equality here means the whole load was undone.
    EXPECT_EQ(databaseState(), before);
}

TEST_F(PackageRoundTripTest, BadPackagesChangeNothing)
{
    fillTables(db());
    {
        TPackageWriter writer;
        writer.AddStatement(db(), QStringLiteral("A01"), QStringLiteral("SELECT * FROM A01"));
        writer.AddStatement(db(), QStringLiteral("D01"), QStringLiteral("SELECT * FROM D01"));
        writer.Save(TPackageInfo(), path(QStringLiteral("good.rar")));
    }
    // Emptying A01 and D01's 901 rows means any load that went through would show in
    // databaseState.
    db().exec(QStringLiteral("DELETE FROM A01; DELETE FROM D01 WHERE D0107 LIKE '901%'"));
    const QByteArray good = ReadBytes(path(QStringLiteral("good.rar")));
    // The container starts with the descriptor's length as a little-endian qint32, so the zip
    // begins 4 + descriptorSize bytes in.
    const qint32 descriptorSize = qFromLittleEndian<qint32>(good.constData());
    const qsizetype archiveStart = 4 + descriptorSize;

    TPackageInfo a01;
    a01.SetTableList({QStringLiteral("A01")});
    const QString craftedZip = scratch.filePath(QStringLiteral("crafted.zip"));
    // Frames a crafted zip behind a descriptor listing only A01, in the same layout WriteContainer
    // produces.
    const auto crafted = [&](const QList<CraftedEntry> &entries, const QByteArray &passphrase) {
        QFile::remove(craftedZip);
        WriteCraftedZip(craftedZip, entries, passphrase);
        QByteArray bytes = a01.ToBytes();
        char head[4];
        qToLittleEndian<qint32>(static_cast<qint32>(bytes.size()), head);
        return QByteArray(head, 4) + bytes + ReadBytes(craftedZip);
    };
    TPackageInfo injected;
    // A table name carrying SQL, paired with the good archive taken from good.rar, so that only
    // the name is at fault.
    injected.SetValue(TPackageValue::TableNames, QStringLiteral("A01;DROP TABLE D01"));
    const QString goodArchive = scratch.filePath(QStringLiteral("good.zip"));
    TPackageHelper::ExtractArchive(path(QStringLiteral("good.rar")), goodArchive);
    QByteArray injectedBytes = injected.ToBytes();
    char injectedHead[4];
    qToLittleEndian<qint32>(static_cast<qint32>(injectedBytes.size()), injectedHead);

    QByteArray flipped = good;
    // A byte halfway through the archive part, with its 0x10 bit flipped.
    const qsizetype middle = archiveStart + (good.size() - archiveStart) / 2;
    flipped[middle] = static_cast<char>(flipped[middle] ^ 0x10);
    // The version byte of the first entry's header: the zip's own checks let
    // it pass, the digest in the descriptor does not.
    QByteArray flippedHeader = good;
    flippedHeader[archiveStart + 4] = static_cast<char>(flippedHeader[archiveStart + 4] ^ 0x01);
    QByteArray negative = good;
    // Overwrites the length field with -4 while the rest stays good.
    qToLittleEndian<qint32>(-4, negative.data());

    const struct {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"wrong password", crafted({{"A01.xml", "<RecordSet/>"}}, "another password"),
            QStringLiteral("数据包的密码不符，无法解压“A01.xml”")},
        {"one flipped byte", flipped, QStringLiteral("已损坏")},
        {"one flipped byte in a zip header", flippedHeader,
            QStringLiteral("数据包已损坏：压缩部分与描述中的校验值不符")},
        {"truncated", good.left(archiveStart + (good.size() - archiveStart) * 2 / 3), QStringLiteral("已损坏")},
        {"negative length", negative, QStringLiteral("描述长度为负数（-4）")},
        {"table name with SQL", QByteArray(injectedHead, 4) + injectedBytes + ReadBytes(goodArchive),
            QStringLiteral("数据包的表名“A01;DROP TABLE D01”无效")},
        {"entry climbing out", crafted({{"../evil.xml", "<RecordSet/>"}}, ""),
            QStringLiteral("数据包含有不允许的文件名“../evil.xml”")},
        {"symbolic link", crafted({{"A01.xml", "/etc/passwd", CraftedEntry::Symlink}}, ""),
            QStringLiteral("数据包含有不是普通文件的条目“A01.xml”")},
    };
    for (const auto &c : cases) {
        const QString file = path(QStringLiteral("bad.rar"));
        WriteBytes(file, c.bytes);
        const QStringList databaseBefore = databaseState();
        const QStringList folderBefore = FolderState(folder.path());
        // Where ../evil.xml would land if it were resolved against the packages' folder: evil.xml
        // in that folder's parent.
        const QString escaped = QDir(QFileInfo(folder.path()).path()).filePath(QStringLiteral("evil.xml"));
        try {
            // Construction and loading share the try, so a refusal from either counts.
            TOpenedPackage(file).LoadAll(db());
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const TPackageError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(databaseState(), databaseBefore) << c.what;
        // D01 must still exist after the case whose table name carries DROP TABLE D01.
        EXPECT_TRUE(db().tableExists(QStringLiteral("D01"))) << c.what;
        EXPECT_EQ(FolderState(folder.path()), folderBefore) << c.what;
        EXPECT_FALSE(QFile::exists(escaped)) << c.what;
        // Nothing extracted from a refused package may remain in the temporary folder.
        EXPECT_TRUE(QDir(temporary.path()).isEmpty()) << c.what;
    }
}

TEST_F(PackageRoundTripTest, TablesTheLocalDatabaseLacksAreRefused)
{
    fillTables(db());
    TPackageWriter writer;
    // A01's column A0000 is exported under the name A99, for which the local database has no
    // table.
    writer.AddStatement(db(), QStringLiteral("A99"), QStringLiteral("SELECT A0000 FROM A01"));
    writer.Save(TPackageInfo(), path(QStringLiteral("pkg.rar")));
    const QStringList before = databaseState();
    try {
        TOpenedPackage(path(QStringLiteral("pkg.rar"))).LoadAll(db());
        FAIL() << "loaded";
    } catch (const TPackageError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("本地数据库没有表A99"));
    }
    EXPECT_EQ(databaseState(), before);
}

} // namespace
