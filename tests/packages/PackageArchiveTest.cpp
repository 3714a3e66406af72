// The archiver: what it packs comes back byte for byte; archives it did not
// make, or that were damaged, are refused before anything is kept.
#include "CraftedArchive.h"

#include "packages/PackageArchive.h"
#include "packages/PackageError.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace packages;

namespace {

// Each test gets a fresh temporary root holding empty source and target folders, with the archive
// path data.zip beside them rather than inside either.
class PackageArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("source")));
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("target")));
    }
    QString source() const { return root.filePath(QStringLiteral("source")); }
    QString target() const { return root.filePath(QStringLiteral("target")); }
    QString archive() const { return root.filePath(QStringLiteral("data.zip")); }

    // Extracts and expects a refusal whose message contains expected, with
    // nothing written into the target folder or beside it.
    void expectRefused(const QString &expected, const char *what)
    {
        // The snapshot covers the whole root, so a partial or temporary file left beside the
        // target, or a changed archive, also fails the check.
        const QStringList before = FolderState(root.path());
        try {
            TPackageArchive::Extract(archive(), target());
            ADD_FAILURE() << what << ": extracted";
        } catch (const TPackageError &e) {
            EXPECT_TRUE(e.message().contains(expected)) << what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(FolderState(root.path()), before) << what;
        EXPECT_TRUE(QDir(target()).isEmpty()) << what;
    }

    QTemporaryDir root;
};

TEST_F(PackageArchiveTest, PackedFilesComeBackByteForByte)
{
    QByteArray large;
    // The largest product, 199999 * 7919 = 1583792081, still fits in an int.
    for (int i = 0; i < 200000; ++i)
        large += QByteArray::number(i * 7919 % 1000003) + ',';
    WriteBytes(QDir(source()).filePath(QStringLiteral("A01.xml")), large);
    // An empty file with a non-ASCII name must come back as well. note.txt is expected to be
    // skipped, since only the .xml files are listed as extracted.
    WriteBytes(QDir(source()).filePath(QStringLiteral("空.xml")), QByteArray());
    WriteBytes(QDir(source()).filePath(QStringLiteral("note.txt")), QByteArrayLiteral("not packed"));
    TPackageArchive::Create(archive(), source());

    // The names are visible in a zip, the contents are not.
    const QByteArray packed = ReadBytes(archive());
    // Had the data been stored unencrypted, its first 64 plain bytes would appear in the zip.
    EXPECT_FALSE(packed.contains(large.left(64)));
    EXPECT_EQ(TPackageArchive::Extract(archive(), target()),
        (QStringList{QStringLiteral("A01.xml"), QStringLiteral("空.xml")}));
    // filter keeps the state lines that contain .xml, which drops note.txt from the source's side.
    EXPECT_EQ(FolderState(target()), FolderState(source()).filter(QStringLiteral(".xml")));
}

// Several cases use the wrong passphrase yet expect a message about a name or an entry kind. The
// link case expects its message even though a good entry comes first. So the test expects the
// names and kinds of all entries to be refused before any content is decrypted.
TEST_F(PackageArchiveTest, ArchivesThisSystemDidNotMakeAreRefused)
{
    const QByteArray wrong = QByteArrayLiteral("not-the-password");
    const QByteArray none;
    const struct {
        const char *what;
        QList<CraftedEntry> entries;
        QByteArray passphrase;
        QString message;
    } cases[] = {
        {"another password", {{QStringLiteral("A01.xml"), QByteArrayLiteral("<RecordSet/>")}}, wrong,
            QStringLiteral("数据包的密码不符，无法解压“A01.xml”")},
        {"no password", {{QStringLiteral("A01.xml"), QByteArrayLiteral("<RecordSet/>")}}, none,
            QStringLiteral("数据包中的“A01.xml”未按本系统的密码加密")},
        {"climbs out", {{QStringLiteral("../evil.xml"), QByteArrayLiteral("evil")}}, wrong,
            QStringLiteral("数据包含有不允许的文件名“../evil.xml”")},
        {"absolute", {{QStringLiteral("/tmp/evil.xml"), QByteArrayLiteral("evil")}}, wrong,
            QStringLiteral("数据包含有不允许的文件名“/tmp/evil.xml”")},
        {"in a folder", {{QStringLiteral("sub/A01.xml"), QByteArrayLiteral("evil")}}, wrong,
            QStringLiteral("数据包含有不允许的文件名“sub/A01.xml”")},
        {"symbolic link", {{QStringLiteral("A01.xml"), QByteArrayLiteral("/etc/passwd"), CraftedEntry::Symlink}}, none,
            QStringLiteral("数据包含有不是普通文件的条目“A01.xml”")},
        {"folder", {{QStringLiteral("A01"), {}, CraftedEntry::Folder}}, none,
            QStringLiteral("数据包含有不允许的文件名“A01/”")},
        {"good entry, then a link",
            {{QStringLiteral("D01.xml"), QByteArrayLiteral("<RecordSet/>")},
                {QStringLiteral("A01.xml"), QByteArrayLiteral("D01.xml"), CraftedEntry::Symlink}},
            wrong, QStringLiteral("数据包含有不是普通文件的条目“A01.xml”")},
        {"one name twice",
            {{QStringLiteral("A01.xml"), QByteArrayLiteral("1")}, {QStringLiteral("A01.xml"), QByteArrayLiteral("2")}},
            wrong, QStringLiteral("数据包中的文件“A01.xml”出现两次")},
    };
    for (const auto &c : cases) {
        // Each case writes its own archive from nothing, so no entry of the previous case can
        // remain.
        QFile::remove(archive());
        WriteCraftedZip(archive(), c.entries, c.passphrase);
        expectRefused(c.message, c.what);
    }
}

TEST_F(PackageArchiveTest, DamagedArchivesAreRefused)
{
    QByteArray content;
    for (int i = 0; i < 5000; ++i)
        content +=
            QByteArrayLiteral("<Row A0000=\"") + QByteArray::number(i) + QByteArrayLiteral("\" A0101=\"张三\"/>\n");
    WriteBytes(QDir(source()).filePath(QStringLiteral("A01.xml")), content);
    WriteBytes(QDir(source()).filePath(QStringLiteral("D01.xml")), content.left(3000));
    TPackageArchive::Create(archive(), source());
    const QByteArray good = ReadBytes(archive());
    // At least 1000 bytes keeps every offset and cut below inside the archive; for example, size -
    // 300 stays above 200.
    ASSERT_GT(good.size(), 1000);

    // One byte flipped in the middle of the first entry's data, near the
    // end of the second's, and the archive cut short in several places.
    for (const qsizetype at : {qsizetype(200), good.size() / 3, good.size() - 300}) {
        QByteArray flipped = good;
        // XOR with 0x01 changes only the lowest bit of that byte.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        WriteBytes(archive(), flipped);
        expectRefused(QStringLiteral("已损坏"), qPrintable(QStringLiteral("byte %1 flipped").arg(at)));
    }
    // The cuts leave nothing, ten bytes, half the archive, and all but the last byte.
    for (const qsizetype length : {qsizetype(0), qsizetype(10), good.size() / 2, good.size() - 1}) {
        WriteBytes(archive(), good.left(length));
        expectRefused(QStringLiteral("已损坏"), qPrintable(QStringLiteral("cut at %1").arg(length)));
    }
}

TEST_F(PackageArchiveTest, AFullDiskLeavesNoArchive)
{
    // 512 KiB of random bytes cannot compress under the 64 KiB limit, so writing the archive must
    // fail, and the earlier archive must survive unchanged.
    WriteBytes(QDir(source()).filePath(QStringLiteral("A01.xml")), RandomBytes(512 * 1024));
    WriteBytes(archive(), QByteArrayLiteral("the earlier archive"));
    const QStringList before = FolderState(root.path());
    QString message;
    try {
        // The limit lives only within the try block, so it is lifted when Create throws and before
        // the folder is inspected.
        const FileSizeLimit limit(64 * 1024);
        TPackageArchive::Create(archive(), source());
    } catch (const TPackageError &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("压缩文件%1失败").arg(archive()))) << message.toStdString();
    EXPECT_EQ(FolderState(root.path()), before);
}

} // namespace
