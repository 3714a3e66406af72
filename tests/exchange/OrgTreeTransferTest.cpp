// The organisation tree as a package of kind "OrgExport": written whole,
// read back only into a database without units, all or nothing.
#include "ExchangeFixture.h"

#include "exchange/OrgTreeTransfer.h"
#include "exchange/StructureSend.h"
#include "packages/Package.h"
#include "packages/PackageInfo.h"

using namespace exchange;

namespace {

// Each D01 row as its whole-row text, ordered by code and joined with newlines, so two
// installations' unit tables compare as one string.
QString Units(db::Connection &connection)
{
    QStringList rows;
    for (const QStringList &row : db::rowsAsText(connection, "SELECT d::text FROM D01 d ORDER BY D0107"))
        rows << row.first();
    return rows.join('\n');
}

} // namespace

class OrgTreeTransferTest : public ExchangeTest { };

TEST_F(OrgTreeTransferTest, TheTreeArrivesWholeInADatabaseWithoutUnits)
{
    // The returned count is every D01 row in HIGH, and D01 is the package's only table.
    const qint64 units = ExportOrgTree(high(), root, "中共测试委员会", path("tree.rar"));
    EXPECT_EQ(units, high().scalar("SELECT count(*) FROM D01").toLongLong());
    const packages::TOpenedPackage package(path("tree.rar"));
    EXPECT_EQ(package.Info().Value(packages::TPackageValue::DataType), "OrgExport");
    EXPECT_EQ(package.Tables(), QStringList{"D01"});

    // LOW starts without units; the import reports the same count and root as top code, and LOW's
    // rows then match HIGH's exactly.
    const TOrgTreeImport imported = ImportOrgTree(low(), path("tree.rar"));
    EXPECT_EQ(imported.Units, units);
    EXPECT_EQ(imported.TopCode, root);
    EXPECT_EQ(Units(low()).toStdString(), Units(high()).toStdString());

    // A second import finds units here and changes nothing.
    EXPECT_EQ(RefusalOf([&] { ImportOrgTree(low(), path("tree.rar")); }), "已经存在组织信息，您不能使用组织树导入功能");
    EXPECT_EQ(Units(low()).toStdString(), Units(high()).toStdString());
}

TEST_F(OrgTreeTransferTest, BadTreePackagesAreRefusedAndLeaveNoUnit)
{
    // Writes a one-table D01 package of the given kind, so each bad case differs from a good
    // package in one way.
    const auto craft = [&](const QString &file, const QString &kind, const QString &sql) {
        packages::TPackageWriter writer;
        writer.AddStatement(high(), "D01", sql);
        packages::TPackageInfo info;
        info.SetValue(packages::TPackageValue::DataType, kind);
        writer.Save(info, path(file));
    };
    // The kind of a structure package.
    craft("kind.rar", StructureKindText(), "SELECT * FROM D01");
    // An extra column that LOW's D01 does not have.
    craft("column.rar", "OrgExport", "SELECT *, 1 AS D01XX FROM D01");
    // The same unit twice: the load fails after its first rows went in.
    craft("twice.rar", "OrgExport", "SELECT * FROM D01 UNION ALL SELECT * FROM D01 ORDER BY D0107");
    // A package of the right kind (the kind is refused before extracting).
    QFile::copy(path("column.rar"), path("flipped.rar"));
    {
        QFile file(path("flipped.rar"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Flips one bit of the byte twenty from the end of the copy of column.rar.
        bytes[bytes.size() - 20] = char(bytes[bytes.size() - 20] ^ 0x01);
        file.seek(0);
        file.write(bytes);
    }
    const struct {
        const char *file;
        const char *message;
    } cases[] = {
        {"kind.rar", "不是组织树导出包，请重选！"},
        {"column.rar", "数据包中D01的列D01XX在本地数据库中不存在，导入失败"},
        {"twice.rar", "导入失败\n"},
        {"flipped.rar", "解压文件失败，请重试！\n"},
    };
    // Each case must fail with its message prefix and leave LOW's D01 empty, twice.rar included,
    // whose first rows were already loaded.
    for (const auto &c : cases) {
        const QString message = RefusalOf([&] { ImportOrgTree(low(), path(c.file)); });
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << c.file << ": " << message.toStdString();
        EXPECT_EQ(low().scalar("SELECT count(*) FROM D01").toInt(), 0) << c.file;
    }
}
