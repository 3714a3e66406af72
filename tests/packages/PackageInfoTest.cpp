// The descriptor: values by position, the table list, GBK both ways, and
// documents it refuses without changing what it held.
#include "CraftedArchive.h"

#include "packages/PackageError.h"
#include "packages/PackageInfo.h"
#include "platform/Gbk.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace packages;

namespace {

// The declaration names GBK, and the body is encoded with gbk::encode to match.
QByteArray gbkDocument(const QString &body)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") + gbk::encode(body);
}

// Seventeen children with the given names and values "v0".."v16".
QString children(const QStringList &names)
{
    QString body = QStringLiteral("<Root>");
    for (int k = 0; k < names.size(); ++k)
        body += QStringLiteral("<%1>v%2</%1>").arg(names[k]).arg(k);
    return body + QStringLiteral("</Root>");
}

// The element names the descriptor writes, one per value, in the order of TPackageValue.
QStringList standardNames()
{
    QStringList names;
    for (int k = 0; k < TPackageInfo::ValueCount; ++k)
        names << TPackageInfo::ElementName(static_cast<TPackageValue>(k));
    return names;
}

// E0..E16 share no name with the standard elements, and swapped puts OrgCode's element where
// OrgName belongs. Both are expected to yield v0..v16 in order, so names play no part in which
// value a child fills.
TEST(PackageInfoTest, ValuesAreReadByPositionWhateverTheElementsAreCalled)
{
    QStringList other;
    for (int k = 0; k < TPackageInfo::ValueCount; ++k)
        other << QStringLiteral("E%1").arg(k);
    QStringList swapped = standardNames();
    swapped.swapItemsAt(0, 1); // OrgCode first, then OrgName

    TPackageInfo byOther;
    byOther.FromBytes(gbkDocument(children(other)));
    TPackageInfo bySwapped;
    bySwapped.FromBytes(gbkDocument(children(swapped)));
    for (int k = 0; k < TPackageInfo::ValueCount; ++k) {
        const auto which = static_cast<TPackageValue>(k);
        EXPECT_EQ(byOther.Value(which), QStringLiteral("v%1").arg(k));
        // The element called OrgCode stood first, so its value is read as OrgName.
        EXPECT_EQ(bySwapped.Value(which), QStringLiteral("v%1").arg(k));
    }
    EXPECT_EQ(bySwapped.Value(TPackageValue::OrgName), QStringLiteral("v0"));

    // Children beyond the seventeenth are ignored; fewer leave the rest empty.
    TPackageInfo longer;
    // With eighteen children, the last one, Extra, is dropped and relationid keeps the seventeenth
    // value, v16.
    longer.FromBytes(gbkDocument(children(other + QStringList{QStringLiteral("Extra")})));
    EXPECT_EQ(longer.Value(TPackageValue::relationid), QStringLiteral("v16"));
    TPackageInfo shorter;
    // Three children fill the first three values, DataType being the third; TableNames, further
    // on, stays empty.
    shorter.FromBytes(gbkDocument(children(other.mid(0, 3))));
    EXPECT_EQ(shorter.Value(TPackageValue::DataType), QStringLiteral("v2"));
    EXPECT_EQ(shorter.Value(TPackageValue::TableNames), QString());
}

// Each TableNames value is written and read back. An empty one gives an empty list rather than one
// empty name, and the value itself returns unchanged.
TEST(PackageInfoTest, TableNamesSplitAtPlus)
{
    const struct {
        QString tableNames;
        QStringList list;
    } cases[] = {
        {QStringLiteral("A01"), {QStringLiteral("A01")}},
        {QString(), {}},
        {QStringLiteral("A01+A02+D01"), {QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("D01")}},
    };
    for (const auto &c : cases) {
        TPackageInfo written;
        written.SetValue(TPackageValue::TableNames, c.tableNames);
        TPackageInfo read;
        read.FromBytes(written.ToBytes());
        EXPECT_EQ(read.TableList(), c.list) << c.tableNames.toStdString();
        EXPECT_EQ(read.Value(TPackageValue::TableNames), c.tableNames);
    }
}

// With TableNames empty, the list A01, A08, D01 is written as A01+A08+D01. Once TableNames is set
// to A01, it wins over the list, and TableList then follows it.
TEST(PackageInfoTest, AnEmptyTableNamesIsMadeFromTheList)
{
    TPackageInfo written;
    written.SetTableList({QStringLiteral("A01"), QStringLiteral("A08"), QStringLiteral("D01")});
    TPackageInfo read;
    read.FromBytes(written.ToBytes());
    EXPECT_EQ(read.Value(TPackageValue::TableNames), QStringLiteral("A01+A08+D01"));

    written.SetValue(TPackageValue::TableNames, QStringLiteral("A01"));
    read.FromBytes(written.ToBytes());
    EXPECT_EQ(read.Value(TPackageValue::TableNames), QStringLiteral("A01"));
    EXPECT_EQ(read.TableList(), QStringList{QStringLiteral("A01")});
}

// The digest is expected back after writing, without disturbing the seventeenth value.
TEST(PackageInfoTest, TheArchiveDigestFollowsTheSeventeenValues)
{
    TPackageInfo written;
    written.SetValue(TPackageValue::relationid, QStringLiteral("r1"));
    written.SetArchiveDigest(QStringLiteral("ab12"));
    TPackageInfo read;
    read.FromBytes(written.ToBytes());
    EXPECT_EQ(read.ArchiveDigest(), QStringLiteral("ab12"));
    EXPECT_EQ(read.Value(TPackageValue::relationid), QStringLiteral("r1"));

    // An eighteenth element of another name is ignored, as is the digest's
    // name among the seventeen.
    QStringList names = standardNames();
    // Index 16 is relationid's place, the seventeenth child, so the name ArchiveDigest there still
    // fills relationid with v16.
    names[16] = QStringLiteral("ArchiveDigest");
    read.FromBytes(gbkDocument(children(names + QStringList{QStringLiteral("Other")})));
    EXPECT_EQ(read.ArchiveDigest(), QString());
    EXPECT_EQ(read.Value(TPackageValue::relationid), QStringLiteral("v16"));
}

TEST(PackageInfoTest, ChineseValuesComeBackThroughAGbkFile)
{
    QTemporaryDir dir;
    // A non-ASCII file name, markup characters, quotes, spaces and a line break test both the path
    // and the escaping through the GBK file.
    const QString path = dir.filePath(QStringLiteral("描述.xml"));
    TPackageInfo written;
    written.SetValue(TPackageValue::OrgName, QStringLiteral("中共某某市委组织部第一党支部"));
    written.SetValue(TPackageValue::DataType, QStringLiteral("整建制转出"));
    written.SetValue(TPackageValue::PartyMemberName, QStringLiteral("欧阳 小明 <&\"'>"));
    written.SetValue(TPackageValue::Native, QStringLiteral("两行\n籍贯"));
    written.SaveToFile(path);

    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GBK\"?>"));
    EXPECT_TRUE(bytes.contains(gbk::encode(QStringLiteral("中共某某市委组织部第一党支部"))));
    // The UTF-8 bytes of the same text must be absent, so the file is truly GBK and not UTF-8
    // under a GBK declaration.
    EXPECT_FALSE(bytes.contains(QStringLiteral("中共").toUtf8()));

    TPackageInfo read;
    read.LoadFromFile(path);
    EXPECT_EQ(read, written);
}

// In the first case the euro sign at position 2 passes, and the no-break space at position 3 is
// named, with positions counted from 1. The emoji lies outside the basic plane, and U+0001 cannot
// appear in XML text. Each refusal must leave the folder empty.
TEST(PackageInfoTest, ValuesTheDocumentCannotHoldAreRefusedAndNoFileIsWritten)
{
    const struct {
        const char *what;
        TPackageValue which;
        QString value;
        QString message;
    } cases[] = {
        {"beyond GBK", TPackageValue::PartyMemberName, QStringLiteral("张\u20AC\u00A0"),
            QStringLiteral("错误：PartyMemberName的第3个字符“\u00A0”（U+00A0）无法以GBK编码保存")},
        {"beyond the basic plane", TPackageValue::OrgName, QStringLiteral("支部\U0001F600"),
            QStringLiteral("错误：OrgName的第3个字符“\U0001F600”（U+1F600）无法以GBK编码保存")},
        {"a control character", TPackageValue::LookupString, QStringLiteral("a\u0001b"),
            QStringLiteral("错误：LookupString含有XML无法保存的控制字符")},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        TPackageInfo written;
        written.SetValue(c.which, c.value);
        try {
            written.SaveToFile(dir.filePath(QStringLiteral("pkg.xml")));
            ADD_FAILURE() << c.what << ": saved";
        } catch (const TPackageError &e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << c.what;
    }
}

// Each document is read into a descriptor already holding OrgName and a table list, which must
// compare equal to its copy afterwards. Messages are matched by their start, so more detail may
// follow.
TEST(PackageInfoTest, DocumentsThatAreNoDescriptorLeaveTheValuesAsTheyWere)
{
    const struct {
        const char *what;
        QByteArray document;
        QString message;
    } cases[] = {
        {"not XML", QByteArrayLiteral("this is no XML"), QStringLiteral("错误：描述文件不是有效的XML")},
        {"cut short", gbkDocument(QStringLiteral("<Root><OrgName>甲</OrgName><OrgCode>")),
            QStringLiteral("错误：描述文件不是有效的XML")},
        {"empty", QByteArray(), QStringLiteral("错误：描述文件不是有效的XML")},
        {"declaration only", QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>"),
            QStringLiteral("错误：描述文件不是有效的XML")},
        {"bytes that are no GBK",
            QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><Root><A>\xB0\x7F</A></Root>"),
            QStringLiteral("错误：文字不是有效的GBK编码")},
        {"another encoding", QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"EBCDIC\"?><Root/>"),
            QStringLiteral("错误：不支持的编码“EBCDIC”")},
    };
    // An empty document and a bare declaration both count as invalid XML, and an encoding other
    // than GBK is refused by its name.
    for (const auto &c : cases) {
        TPackageInfo info;
        info.SetValue(TPackageValue::OrgName, QStringLiteral("原来的"));
        info.SetTableList({QStringLiteral("A01")});
        const TPackageInfo before = info;
        try {
            info.FromBytes(c.document);
            ADD_FAILURE() << c.what << ": read";
        } catch (const TPackageError &e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << c.what << ": " << e.message().toStdString();
        }
        EXPECT_EQ(info, before) << c.what;
    }
}

} // namespace
