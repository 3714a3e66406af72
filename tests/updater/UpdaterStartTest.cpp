// Reading update.xml, the folder macros, the registry stand-in and the
// command-line modes of the updater.
#include "platform/RegistryStore.h"
#include "updater/UpdateDescription.h"
#include "updater/UpdaterStart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace updater;

namespace {

// A failed open stops only this helper, because gtest's ASSERT macros return from the function
// they are in, so the calling test goes on and later fails on what it reads back.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The fixed folders use forward slashes, so in an expanded value the replaced macro and the
// backslash tail kept after it are easy to tell apart.
TUpdateFolders folders()
{
    TUpdateFolders f;
    f.ExeDir = QStringLiteral("/pkg");
    f.InstallDir = QStringLiteral("/opt/tessaly");
    f.MyDocDir = QStringLiteral("/home/u/Documents");
    return f;
}

} // namespace

// Macro names match in any case, and a value holding several kinds has only one kind replaced:
// $ExeDir$ is checked before $InstallDir$, and $InstallDir$ before $MyDocDir$. Every occurrence of
// that kind is replaced, so "$InstallDir$\$ExeDir$\$exedir$" keeps its $InstallDir$. A macro
// without its closing dollar, such as "$ExeDir", is left as written.
TEST(UpdateFoldersTest, ReplacesOneKindOfMacroInAnyCase)
{
    const struct {
        const char *value;
        const char *expanded;
    } cases[] = {
        {"$ExeDir$\\data", "/pkg\\data"},
        {"$EXEDIR$\\data", "/pkg\\data"},
        {"$exedir$", "/pkg"},
        {"$InstallDir$\\bin", "/opt/tessaly\\bin"},
        {"$INSTALLDIR$", "/opt/tessaly"},
        {"$MyDocDir$\\out", "/home/u/Documents\\out"},
        {"$mydocdir$", "/home/u/Documents"},
        // Both kinds: only $ExeDir$ is replaced, every occurrence of it.
        {"$InstallDir$\\$ExeDir$\\$exedir$", "$InstallDir$\\/pkg\\/pkg"},
        {"$InstallDir$\\$MydocDir$", "/opt/tessaly\\$MydocDir$"},
        {"/plain/folder", "/plain/folder"},
        {"$ExeDir", "$ExeDir"},
    };
    // Each case builds a fresh TUpdateFolders, so no expansion can leak into the next case.
    for (const auto &c : cases)
        EXPECT_EQ(folders().Expand(QString::fromUtf8(c.value)), QString::fromUtf8(c.expanded)) << c.value;
}

// The root and item element names are never checked, only their position under Copy or DataBase.
// Items One and Two list the same columns in opposite order and differently cased ColType values,
// so equal lookups show that parameters are found by name in any order and any case.
TEST(UpdateDescriptionTest, ReadsParametersByNameInAnyOrderAndCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("update.xml"));
    writeFile(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<Whatever>
  <Information>
    <ExeTitle>Tessaly 升级</ExeTitle><Bmp>a.bmp</Bmp><Ico>a.ico</Ico>
    <Remarks>三月更新</Remarks><DatabaseVersion>20070315</DatabaseVersion><SelfVersion>2</SelfVersion>
  </Information>
  <Path><RegRoot>HKLM</RegRoot><RegPath>SOFTWARE\Tessaly</RegPath><RegKey>InstallDir</RegKey></Path>
  <Copy>
    <One Type="File"><Col ColType="SourceDir">$ExeDir$</Col><Col ColType="FileName">a.txt</Col><Col ColType="DestinationDir">$InstallDir$</Col></One>
    <Two Type="File"><Col ColType="DESTINATIONDIR">$InstallDir$</Col><Col ColType="filename">a.txt</Col><Col ColType="sourcedir">$ExeDir$</Col></Two>
    <Three><Col ColType="FileName">first</Col><Col ColType="FILENAME">second</Col></Three>
  </Copy>
  <DataBase>
    <A Type="SqlData"><Col ColType="sqltext">UPDATE x SET y = 1</Col></A>
    <B Kind="XmlData"><Col ColType="CpName">A01</Col></B>
  </DataBase>
</Whatever>)");
    const TUpdateDescription d = TUpdateDescription::Read(path);
    ASSERT_TRUE(d.Loaded);
    EXPECT_EQ(d.ExeTitle, QStringLiteral("Tessaly 升级"));
    EXPECT_EQ(d.DatabaseVersion, QStringLiteral("20070315"));
    EXPECT_EQ(d.RegPath, QStringLiteral("SOFTWARE\\Tessaly"));
    ASSERT_EQ(d.CopyItems.size(), 3);
    // "fileNAME" is not written in the file at all, so this also checks that the lookup name is
    // matched without regard to case.
    for (const char *name : {"SourceDir", "FileName", "DestinationDir", "fileNAME"})
        EXPECT_EQ(d.CopyItems[0].Param(QLatin1String(name)), d.CopyItems[1].Param(QLatin1String(name))) << name;
    EXPECT_EQ(d.CopyItems[1].Param(QStringLiteral("SourceDir")), QStringLiteral("$ExeDir$"));
    // Item Three names FileName twice, and the expected "first" shows that the first duplicate
    // wins.
    EXPECT_EQ(d.CopyItems[2].Param(QStringLiteral("FileName")), QStringLiteral("first"));
    // A parameter the item never names reads as a null QString rather than failing.
    EXPECT_EQ(d.CopyItems[2].Param(QStringLiteral("DestinationDir")), QString());
    EXPECT_TRUE(d.HasDataBase);
    ASSERT_EQ(d.DataItems.size(), 2);
    EXPECT_EQ(d.DataItems[0].Kind, QStringLiteral("SqlData"));
    EXPECT_EQ(d.DataItems[0].Param(QStringLiteral("SqlText")), QStringLiteral("UPDATE x SET y = 1"));
    // Item B carries its kind in an attribute called Kind, not Type, yet it is still read.
    EXPECT_EQ(d.DataItems[1].Kind, QStringLiteral("XmlData")); // the first attribute, whatever its name
    // The expected 5 equals the three copy items plus the two data items read above.
    EXPECT_EQ(d.ProgressTotal(), 5);
}

// A missing file and a malformed file both leave Loaded false and fill the optional error string.
TEST(UpdateDescriptionTest, MissingOrBrokenFileLeavesEverythingEmptyWithTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("update.xml"));
    QString error;
    TUpdateDescription missing = TUpdateDescription::Read(path, &error);
    EXPECT_FALSE(missing.Loaded);
    EXPECT_FALSE(error.isEmpty());
    writeFile(path, "<Root><Copy><A><Col ColType=\"FileName\">x</Col></A></Copy>");
    error.clear();
    const TUpdateDescription broken = TUpdateDescription::Read(path, &error);
    EXPECT_FALSE(broken.Loaded);
    // A progress total of 0 shows that no items are kept from a file that failed to parse part way
    // through.
    EXPECT_EQ(broken.ProgressTotal(), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("第1行"))) << error.toStdString();
}

// The title and the SQL hold &, <, > and a newline, so reading the file back unchanged shows that
// Write escapes markup characters and keeps line breaks.
TEST(UpdateDescriptionTest, WrittenFileReadsBackTheSame)
{
    QTemporaryDir dir;
    TUpdateDescription d;
    d.ExeTitle = QStringLiteral("标题 & <更新>");
    d.DatabaseVersion = QStringLiteral("20070315");
    d.RegRoot = QStringLiteral("HKCU");
    d.RegPath = QStringLiteral("SOFTWARE\\Tessaly");
    d.RegKey = QStringLiteral("InstallDir");
    TUpdateItem copy;
    copy.Kind = QStringLiteral("file");
    copy.SetParam(QStringLiteral("FileName"), QStringLiteral("a.txt"));
    copy.SetParam(QStringLiteral("DestinationDir"), QStringLiteral("$InstallDir$"));
    d.CopyItems.append(copy);
    TUpdateItem sql;
    sql.Kind = QStringLiteral("SqlData");
    sql.SetParam(QStringLiteral("SqlText"), QStringLiteral("UPDATE t SET a = '<x>'\nWHERE b = 1"));
    d.DataItems.append(sql);
    const QString path = dir.filePath(QStringLiteral("update.xml"));
    d.Write(path);
    const TUpdateDescription back = TUpdateDescription::Read(path);
    EXPECT_EQ(back.ExeTitle, d.ExeTitle);
    EXPECT_EQ(back.RegRoot, d.RegRoot);
    ASSERT_EQ(back.CopyItems.size(), 1);
    // Cols is compared whole, so column order and spelling have to survive the round trip, not
    // just the lookups.
    EXPECT_EQ(back.CopyItems[0].Cols, copy.Cols);
    ASSERT_EQ(back.DataItems.size(), 1);
    EXPECT_EQ(back.DataItems[0].Kind, QStringLiteral("SqlData"));
    EXPECT_EQ(back.DataItems[0].Param(QStringLiteral("sqltext")), sql.Param(QStringLiteral("SqlText")));
}

// The store lives in a subfolder that does not exist yet, so the first write has to create it.
TEST(RegistryStoreTest, UnknownRootsReadTheClassesRoot)
{
    QTemporaryDir dir;
    const RegistryStore store(dir.filePath(QStringLiteral("sub/registry.ini")));
    // Reading before anything has been written gives nullopt, not an empty string.
    EXPECT_EQ(store.readString(QStringLiteral("HKCR"), QStringLiteral("A"), QStringLiteral("K")), std::nullopt);
    store.writeString(
        QStringLiteral("HKCR"), QStringLiteral("SOFTWARE\\T"), QStringLiteral("Dir"), QStringLiteral("/cr"));
    store.writeString(
        QStringLiteral("hklm"), QStringLiteral("SOFTWARE\\T"), QStringLiteral("Dir"), QStringLiteral("/lm"));
    // The trailing backslash on this path has to be ignored, because the reads below use
    // "software\t" without one.
    store.writeString(
        QStringLiteral("HKCU"), QStringLiteral("SOFTWARE\\T\\"), QStringLiteral("Dir"), QStringLiteral("/cu"));
    // Only the short names HKLM and HKCU, in any case, reach their own roots. An unknown, empty or
    // long-form name such as HKEY_LOCAL_MACHINE reads what was written under HKCR.
    const struct {
        const char *root;
        const char *expected;
    } cases[] = {
        {"HKCR", "/cr"},
        {"xyz", "/cr"},
        {"", "/cr"},
        {"HKEY_LOCAL_MACHINE", "/cr"},
        {"HKLM", "/lm"},
        {"hklm", "/lm"},
        {"HKCU", "/cu"},
    };
    // The lower-case path and key used here show that both are matched without regard to case.
    for (const auto &c : cases)
        EXPECT_EQ(store.readString(QLatin1String(c.root), QStringLiteral("software\\t"), QStringLiteral("dir")),
            QString::fromUtf8(c.expected))
            << c.root;
    // HKU is expected to find nothing, so it is not folded into the classes root the way "xyz" is.
    EXPECT_EQ(
        store.readString(QStringLiteral("HKU"), QStringLiteral("SOFTWARE\\T"), QStringLiteral("Dir")), std::nullopt);
    // The backing file must carry no group or other read permission bits.
    EXPECT_EQ(QFile::permissions(store.path()) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(UpdaterStartTest, ArgumentChoosesModeAndInstallationFolder)
{
    QTemporaryDir exe;
    QTemporaryDir home;
    const RegistryStore store(exe.filePath(QStringLiteral("registry.ini")));
    // This rewrites update.xml in the exe folder with the given RegRoot. PrepareStart reads it on
    // every call, so each change applies to the calls that follow it.
    const auto description = [&](const char *root) {
        writeFile(exe.filePath(QStringLiteral("update.xml")),
            QStringLiteral(
                "<R><Path><RegRoot>%1</RegRoot><RegPath>SOFTWARE\\Tessaly</RegPath>"
                "<RegKey>InstallDir</RegKey></Path><Copy><F><Col ColType=\"FileName\">a</Col></F></Copy></R>")
                .arg(QLatin1String(root))
                .toUtf8());
    };
    description("xyz");
    // No entry yet: no argument finds nothing, "-edit" falls back to its own folder.
    EXPECT_EQ(PrepareStart({}, exe.path(), store).Folders.InstallDir, QString());
    // With no registry entry, "-edit" falls back to the exe folder while a plain start gets an
    // empty folder.
    TUpdaterStart edit = PrepareStart(QStringLiteral("-edit"), exe.path(), store);
    EXPECT_EQ(edit.Mode, TUpdaterMode::Edit);
    EXPECT_EQ(edit.Folders.InstallDir, exe.path());

    store.writeString(
        QStringLiteral("HKCR"), QStringLiteral("SOFTWARE\\Tessaly"), QStringLiteral("InstallDir"), home.path() + u'/');
    // Both the exe path and the stored folder end in '/', and both are expected back without it.
    // The description's root "xyz" resolves to the HKCR entry just written.
    const TUpdaterStart update = PrepareStart({}, exe.path() + u'/', store);
    EXPECT_EQ(update.Mode, TUpdaterMode::Update);
    EXPECT_EQ(update.Folders.ExeDir, exe.path());
    EXPECT_EQ(update.Folders.InstallDir, home.path());
    EXPECT_EQ(update.Description.CopyItems.size(), 1);
    EXPECT_EQ(PrepareStart(QStringLiteral("-edit"), exe.path(), store).Folders.InstallDir, home.path());

    // A folder argument: that folder, and the items are read all the same.
    const TUpdaterStart folder = PrepareStart(QStringLiteral("/somewhere/else/"), exe.path(), store);
    EXPECT_EQ(folder.Mode, TUpdaterMode::Folder);
    EXPECT_EQ(folder.Folders.InstallDir, QStringLiteral("/somewhere/else"));
    EXPECT_EQ(folder.Description.CopyItems.size(), 1);

    // With RegRoot HKLM the lookup goes to a root that holds no entry, so the folder is empty
    // again even though HKCR has one.
    description("HKLM"); // another root, no entry there
    EXPECT_EQ(PrepareStart({}, exe.path(), store).Folders.InstallDir, QString());
}
