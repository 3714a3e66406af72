// The container: its length field, attaching a descriptor in place, and the
// descriptors it refuses to read.
#include "CraftedArchive.h"

#include "packages/PackageError.h"
#include "packages/PackageHelper.h"
#include "packages/PackageInfo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace packages;

namespace {

// Gives the four bytes of a qint32 in little-endian order; for example, 1000 gives e8 03 00 00 and
// -1 gives ff ff ff ff.
QByteArray lengthField(qint32 length)
{
    char head[4];
    qToLittleEndian<qint32>(length, head);
    return QByteArray(head, 4);
}

// A descriptor with three values and two tables, reused as the known content that a refused read
// must leave in place.
TPackageInfo sampleInfo()
{
    TPackageInfo info;
    info.SetValue(TPackageValue::OrgName, QStringLiteral("第一党支部"));
    info.SetValue(TPackageValue::OrgCode, QStringLiteral("001.001"));
    info.SetValue(TPackageValue::DataType, QStringLiteral("信息上报"));
    info.SetTableList({QStringLiteral("A01"), QStringLiteral("D01")});
    return info;
}

TEST(PackageHelperTest, TheLengthComesFirstLittleEndian)
{
    QTemporaryDir dir;
    const QByteArray descriptor(1000, 'x');
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    WriteBytes(archive, QByteArrayLiteral("ARCHIVE"));
    const QString container = dir.filePath(QStringLiteral("pkg.rar"));
    TPackageHelper::WriteContainer(container, descriptor, archive);
    const QByteArray bytes = ReadBytes(container);
    // 1000 is 0x3e8, so the little-endian field reads e8 03 00 00. The descriptor follows at
    // offset 4, and the archive starts at 4 + 1000 = 1004.
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("e8030000"));
    EXPECT_EQ(bytes.mid(4, 1000), descriptor);
    EXPECT_EQ(bytes.mid(1004), QByteArrayLiteral("ARCHIVE"));

    const QString extracted = dir.filePath(QStringLiteral("out.zip"));
    // ExtractArchive is expected to give back exactly the bytes after the descriptor.
    TPackageHelper::ExtractArchive(container, extracted);
    EXPECT_EQ(ReadBytes(extracted), QByteArrayLiteral("ARCHIVE"));
}

TEST(PackageHelperTest, AttachingLeavesOnlyTheContainerAndSparesNeighbours)
{
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("pkg.xml"));
    const QString rar = dir.filePath(QStringLiteral("pkg.rar"));
    // pkg1.rar shares the prefix pkg, so it shows that only the file with exactly the descriptor's
    // base name is taken.
    const QString neighbour = dir.filePath(QStringLiteral("pkg1.rar"));
    sampleInfo().SaveToFile(xml);
    const QByteArray descriptor = ReadBytes(xml);
    WriteBytes(rar, QByteArrayLiteral("the plain archive"));
    WriteBytes(neighbour, QByteArrayLiteral("someone else's file"));

    TPackageHelper::AttachDescriptor(xml);

    // Hidden files are listed too, so a left-over temporary file would fail the check; pkg.xml is
    // expected to be gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList{QStringLiteral("pkg.rar"), QStringLiteral("pkg1.rar")}));
    EXPECT_EQ(ReadBytes(neighbour), QByteArrayLiteral("someone else's file"));
    EXPECT_EQ(ReadBytes(rar), lengthField(descriptor.size()) + descriptor + QByteArrayLiteral("the plain archive"));
    TPackageInfo read;
    ASSERT_TRUE(TPackageHelper::ReadDescriptor(rar, read));
    EXPECT_EQ(read.Value(TPackageValue::OrgName), QStringLiteral("第一党支部"));
    EXPECT_EQ(read.TableList(), (QStringList{QStringLiteral("A01"), QStringLiteral("D01")}));
}

TEST(PackageHelperTest, AttachingWithoutAnArchiveChangesNothing)
{
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("pkg.xml"));
    sampleInfo().SaveToFile(xml);
    const QStringList before = FolderState(dir.path());
    try {
        TPackageHelper::AttachDescriptor(xml);
        FAIL() << "attached";
    } catch (const TPackageError &e) {
        // With no pkg.rar beside it, the error names the archive path that the descriptor's name
        // leads to, and pkg.xml stays where it was.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法读取%1").arg(dir.filePath(QStringLiteral("pkg.rar")))))
            << e.message().toStdString();
    }
    EXPECT_EQ(FolderState(dir.path()), before);
}

TEST(PackageHelperTest, AFullDiskKeepsTheEarlierContainer)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    // Random bytes do not compress, so a container carrying 512 KiB cannot be written under the 64
    // KiB limit.
    WriteBytes(archive, RandomBytes(512 * 1024));
    const QString container = dir.filePath(QStringLiteral("pkg.rar"));
    WriteBytes(container, QByteArrayLiteral("the earlier package"));
    const QStringList before = FolderState(dir.path());
    QString message;
    try {
        const FileSizeLimit limit(64 * 1024);
        TPackageHelper::WriteContainer(container, sampleInfo().ToBytes(), archive);
    } catch (const TPackageError &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("无法写入%1：").arg(container))) << message.toStdString();
    // The earlier container must be kept whole, and no temporary file may remain beside it.
    EXPECT_EQ(FolderState(dir.path()), before);
}

TEST(PackageHelperTest, ContainersThatFrameNoDescriptorAreRefused)
{
    // good is the descriptor's bytes. The cases frame it with a length that is negative, one past
    // the end, or above the 1 MiB cap. In the cap case the file carries 1048586 bytes after the
    // field, so only the cap of 1048576 can refuse 1048577.
    const QByteArray good = sampleInfo().ToBytes();
    const struct {
        const char *what;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"shorter than the length", QByteArrayLiteral("\x01\x00"), QStringLiteral("文件不足4个字节")},
        {"negative length", lengthField(-1) + good, QStringLiteral("描述长度为负数（-1）")},
        {"length beyond the file", lengthField(good.size() + 1) + good,
            QStringLiteral("描述长度%1超出文件末尾").arg(good.size() + 1)},
        {"length above 1 MiB", lengthField(1024 * 1024 + 1) + QByteArray(1024 * 1024 + 10, ' '),
            QStringLiteral("描述长度1048577超过上限1048576")},
        {"no XML", lengthField(5) + QByteArrayLiteral("hello") + QByteArrayLiteral("PK"),
            QStringLiteral("错误：描述文件不是有效的XML")},
    };
    // Each case reads into a descriptor already holding sampleInfo and expects it unchanged, with
    // nothing written into its own folder.
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pkg.rar"));
        WriteBytes(path, c.bytes);
        const QStringList before = FolderState(dir.path());
        TPackageInfo info = sampleInfo();
        QString why;
        EXPECT_FALSE(TPackageHelper::ReadDescriptor(path, info, &why)) << c.what;
        EXPECT_TRUE(why.contains(c.reason)) << c.what << ": " << why.toStdString();
        EXPECT_EQ(info, sampleInfo()) << c.what;
        EXPECT_EQ(FolderState(dir.path()), before) << c.what;
    }
    TPackageInfo info;
    QString why;
    // A path that cannot be opened also returns false, with a reason that starts with the path.
    EXPECT_FALSE(TPackageHelper::ReadDescriptor(QStringLiteral("/nonexistent/pkg.rar"), info, &why));
    EXPECT_TRUE(why.startsWith(QStringLiteral("无法读取/nonexistent/pkg.rar"))) << why.toStdString();
}

} // namespace
