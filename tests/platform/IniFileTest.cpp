/*
 * Checks IniFile, which loads a key file, answers case-insensitive section and key lookups through
 * value, and writes changes made with setValue back through save. Each test writes raw bytes into
 * a temporary folder, loads them, changes keys and compares the saved file byte for byte with the
 * expected bytes. Together the tests require that lines nobody changed keep their exact bytes,
 * including comments, blank lines, CRLF endings and the file's encoding. A missing file reads as
 * empty, and setValue and save also work on a file that was never loaded. A value GBK cannot
 * encode makes save throw gbk::EncodingError and leaves the file untouched.
 */
#include "platform/Gbk.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// instead of failing inside the helper.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(IniFileTest, WritingOneKeyKeepsEveryOtherLineAndTheGbkBytes)
{
    // Each test gets its own folder, removed when the QTemporaryDir leaves scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statistics.ini"));
    // The text has a comment line, a blank line and a second section with its own ServerName, so
    // the expected bytes can show that only the ValidDataBase key changes and that nothing else is
    // rewritten.
    const QByteArray original = gbk::encode(QStringLiteral("; 党员管理系统配置\r\n[ValidDataBase]\r\nUserName=管理员\r\n"
                                                          "ServerName=(local)\r\n\r\n[Other]\r\nServerName=keep\r\n"));
    {
        // The QFile closes at the end of this block, so the bytes are on disk before IniFile reads
        // them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    IniFile ini(path);
    ini.load();
    // Lower-case section and upper-case key both find ValidDataBase/UserName, so lookups ignore
    // letter case.
    EXPECT_EQ(ini.value(QStringLiteral("validdatabase"), QStringLiteral("USERNAME")), QStringLiteral("管理员"));
    ini.setValue(QStringLiteral("ValidDataBase"), QStringLiteral("ServerName"), QStringLiteral("10.0.0.1"));
    ini.setValue(QStringLiteral("ValidDataBase"), QStringLiteral("PORT"), QStringLiteral("5432"));
    ini.save();

    QByteArray expected = original;
    // The new PORT key lands directly after the section's last key line, before the blank line
    // that ends the section.
    expected.replace("ServerName=(local)\r\n", "ServerName=10.0.0.1\r\nPORT=5432\r\n");
    EXPECT_EQ(readAll(path), expected);
}

TEST(IniFileTest, MissingFileReadsEmptyAndSectionIsCreatedOnWrite)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("none.ini")));
    // Loading a file that does not exist is not an error; it leaves nothing to look up.
    ini.load();
    EXPECT_FALSE(ini.value(QStringLiteral("S"), QStringLiteral("k")).has_value());
    EXPECT_EQ(ini.value(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    ini.save();
    // A new section is written with CRLF endings and no blank line after it.
    EXPECT_EQ(readAll(ini.path()), QByteArray("[S]\r\nk=v\r\n"));
}

TEST(IniFileTest, ValueGbkCannotHoldIsRefusedAndTheFileStaysAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    IniFile ini(path);
    // No load here: the file does not exist yet, and save creates it.
    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("旧值"));
    ini.save();
    const QByteArray before = readAll(path);

    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("emoji 😀"));
    // The emoji is outside GBK, so save throws; the next check shows the earlier bytes are still
    // on disk.
    EXPECT_THROW(ini.save(), gbk::EncodingError);
    EXPECT_EQ(readAll(path), before);
}

// A file saved as UTF-8, with or without its mark, is written back the way it
// came: writing one key changes only that key's bytes.
TEST(IniFileTest, WritingOneKeyKeepsTheFilesOwnEncoding)
{
    const QString text = QStringLiteral("[ValidDataBase]\r\nUserName=管理员\r\nPORT=6000\r\n");
    struct Case {
        const char *name;
        // A plain function pointer, which the captureless lambdas below convert to.
        QByteArray (*encode)(const QString &);
        IniFile::Encoding encoding;
    };
    const std::vector<Case> cases = {
        {"GBK", [](const QString &t) { return gbk::encode(t); }, IniFile::Encoding::Gbk},
        {"UTF-8", [](const QString &t) { return t.toUtf8(); }, IniFile::Encoding::Utf8},
        {"UTF-8 with BOM", [](const QString &t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); },
            IniFile::Encoding::Utf8WithBom},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("statistics.ini"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.encode(text));
        }
        IniFile ini(path);
        ini.load();
        // load detects the encoding from the bytes, including the UTF-8 byte-order mark.
        EXPECT_EQ(ini.encoding(), c.encoding);
        EXPECT_EQ(ini.value(QStringLiteral("ValidDataBase"), QStringLiteral("UserName")), QStringLiteral("管理员"));
        ini.setValue(QStringLiteral("ValidDataBase"), QStringLiteral("PORT"), QStringLiteral("6001"));
        ini.save();
        // The saved file must be the same text in the same encoding, with only 6000 turned into
        // 6001.
        EXPECT_EQ(readAll(path), c.encode(QString(text).replace(QStringLiteral("6000"), QStringLiteral("6001"))));
    }
}

// A section written twice is read whole: a key of its second block is found,
// and writing it changes it there rather than adding a copy to the first.
TEST(IniFileTest, ASectionWrittenTwiceIsReadWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statistics.ini"));
    // The second block spells the section in lower case; because section names match
    // case-insensitively, both blocks belong to one section.
    const QByteArray original("[ValidDataBase]\r\nServerName=a\r\n[Other]\r\nPORT=1\r\n[validdatabase]\r\nPORT=6000\r\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    IniFile ini(path);
    ini.load();
    EXPECT_EQ(ini.value(QStringLiteral("ValidDataBase"), QStringLiteral("ServerName")), QStringLiteral("a"));
    EXPECT_EQ(ini.value(QStringLiteral("ValidDataBase"), QStringLiteral("PORT")), QStringLiteral("6000"));
    ini.setValue(QStringLiteral("ValidDataBase"), QStringLiteral("PORT"), QStringLiteral("6001"));
    ini.save();
    // Only the PORT line in the second block changes; no PORT key is added to the first block.
    EXPECT_EQ(readAll(path), QByteArray(original).replace("PORT=6000", "PORT=6001"));
}

} // namespace
