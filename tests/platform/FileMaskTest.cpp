// Deleting the files of a folder by mask.
#include "platform/FileMask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace svc;

namespace {

// Each test gets a fresh temporary folder with five files that match *.xml in different ways, some
// non-matching files, and a folder.
class FileMaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names cover a Chinese name with an upper-case extension, a hidden dot file, another
        // extension, and .xml inside a longer name.
        for (const QString &name : {u"a.xml"_s, u"数据.XML"_s, u".hidden.xml"_s,
                                    u"c.txt"_s, u"a.xml.bak"_s})
            touch(m_dir.filePath(name));
        // A folder named like the mask, holding its own .xml file, checks that the deletion
        // neither removes folders nor descends into them.
        QDir(m_dir.path()).mkpath(u"folder.xml/inner"_s);
        touch(m_dir.filePath(u"folder.xml/inner.xml"_s));
        touch(m_dir.filePath(u"readonly.xml"_s));
        // This file can only be read by its owner, yet it must still be deleted.
        QFile::setPermissions(m_dir.filePath(u"readonly.xml"_s), QFile::ReadOwner);
    }

    static void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    // Lists hidden entries too, sorted by name, so a .hidden.xml left behind would show up.
    QStringList remaining() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
};

// The 4 deleted files are a.xml, 数据.XML, .hidden.xml and readonly.xml, so matching ignores case
// and takes hidden files and files without write permission.
TEST_F(FileMaskTest, DeletesEveryMatchingFileOfTheFolderOnly)
{
    EXPECT_EQ(DeleteFilesByMask(m_dir.filePath(u"*.xml"_s)), 4);
    EXPECT_EQ(remaining(), (QStringList{u"a.xml.bak"_s, u"c.txt"_s, u"folder.xml"_s}));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(u"folder.xml/inner.xml"_s)));
}

// Four masks must each delete nothing and return 0: one that matches no file, one with no folder,
// one in a folder that does not exist, and one with no name part.
TEST_F(FileMaskTest, AMaskThatMatchesNothingOrHasNoFolderDeletesNothing)
{
    const QStringList before = remaining();
    for (const QString &mask : {m_dir.filePath(u"*.rar"_s), u"*.xml"_s,
                                m_dir.filePath(u"missing/*.xml"_s), m_dir.path() + QLatin1Char('/')})
        EXPECT_EQ(DeleteFilesByMask(mask), 0) << mask.toStdString();
    EXPECT_EQ(remaining(), before);
}

} // namespace
