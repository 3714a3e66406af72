/*
 * Builds the fixture every update test runs on: SetUp gives the base database test a test
 * installation, an installed version row, three empty tables and a package folder with a readme, a
 * binary file and a 450-row record-set file exported from the same database. standardPackage
 * describes copy and data items that point at those files and tables, including some whose source
 * file, table or row does not exist. completePackage trims two of them, and writeDescription
 * round-trips any description through update.xml so tests start from what the updater parses.
 * RecordingReport stands in for the run's report and keeps both the raw log calls and the log as
 * it would be displayed.
 */
#include "updater/UpdateTestPackage.h"

#include "packages/RecordSetFile.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>

using namespace updater;

void RecordingReport::Log(const QString &text, bool replaceLast)
{
    // Every call is kept raw; lines mimics the shown log, where replaceLast overwrites the
    // previous line, e.g. Log("10%", false) then Log("20%", true) leaves one line "20%".
    calls.append({text, replaceLast});
    // With no line yet there is nothing to replace, so the text is appended.
    if (replaceLast && !lines.isEmpty())
        lines.last() = text;
    else
        lines.append(text);
}

TUpdateItem Item(const QString &kind, const QList<QPair<QString, QString>> &cols)
{
    // The columns keep the order given, which is the order they are written to update.xml.
    TUpdateItem item;
    item.Kind = kind;
    item.Cols = cols;
    return item;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // An unreadable or missing file gives an empty array, so a comparison with expected content
    // fails instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void UpdatePackageTest::SetUp()
{
    // The base SetUp must run first so db() is connected before the tables below are created.
    DatabaseTest::SetUp();
    installation = std::make_unique<TestInstallation>(databaseName(), TVersionType::vtSingle);
    // 20070101 is the installed version that installedVersion reports until a run adds a newer
    // row.
    db().exec(QStringLiteral("INSERT INTO versioninfo VALUES ('20070101', '', '')"));
    db().exec(QStringLiteral("CREATE TABLE upd_log (id integer)"));
    db().exec(QStringLiteral("CREATE TABLE upd_target (id integer, name varchar(40), note text)"));
    db().exec(QStringLiteral("CREATE TABLE upd_blob (id integer PRIMARY KEY, body bytea)"));
    // Two rows with empty bodies: the BlobData item fills id 2, while the other blob item asks for
    // id 99, which has no row.
    db().exec(QStringLiteral("INSERT INTO upd_blob VALUES (1, NULL), (2, NULL)"));
    // The data subfolder is what the $EXEDIR$\data source directory of the data items points at.
    QDir(package.path()).mkpath(QStringLiteral("data"));
    // A fatal ASSERT inside this lambda only returns from the lambda, so the remaining files are
    // still attempted.
    const auto write = [this](const QString &name, const QByteArray &bytes) {
        QFile file(package.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("readme.txt"), "new readme\n");
    // The length 9 is passed because the bytes begin with a NUL; without it the array would stop
    // at the first byte.
    write(QStringLiteral("data/logo.bin"), QByteArray("\x00\x01\xff\xfe blob", 9));
    // 450 rows whose names hold a non-ASCII character and whose notes hold a line break, exported
    // to the file the XmlData item loads into upd_target.
    packages::WriteRecordSet(db(), QStringLiteral("upd_target"),
        QStringLiteral("SELECT g AS id, '名' || g AS name, 'line\nbreak' AS note FROM generate_series(1, 450) g"), {},
        package.filePath(QStringLiteral("data/upd_target.xml")));
}

TUpdateFolders UpdatePackageTest::folders() const
{
    // The package folder plays the program folder; the install folder is then pointed at the test
    // installation.
    TUpdateFolders f = TUpdateFolders::ForProgram(package.path());
    f.InstallDir = installation->path();
    return f;
}

QString UpdatePackageTest::installPath(const QString &relative) const
{
    return QDir(installation->path()).filePath(relative);
}

TUpdateDescription UpdatePackageTest::writeDescription(const TUpdateDescription &description) const
{
    const QString path = package.filePath(QLatin1String(TUpdateDescription::FileName));
    description.Write(path);
    return TUpdateDescription::Read(path);
}

// Three copy items (readme to $InstallDir$\doc, a missing.txt that SetUp never writes, readme with
// no destination) and six data items in a fixed order that completePackage and the editor test
// index into.
TUpdateDescription UpdatePackageTest::standardPackage() const
{
    TUpdateDescription d;
    d.ExeTitle = QStringLiteral("Tessaly 升级包");
    d.Remarks = QStringLiteral("2007年3月的更新");
    d.DatabaseVersion = QStringLiteral("20070315");
    const QString exe = QStringLiteral("$ExeDir$");
    const QString data = QStringLiteral("$EXEDIR$\\data");
    d.CopyItems = {
        Item(QStringLiteral("file"),
            {{QStringLiteral("SourceDir"), exe}, {QStringLiteral("FileName"), QStringLiteral("readme.txt")},
                {QStringLiteral("DestinationDir"), QStringLiteral("$InstallDir$\\doc")}}),
        Item(QStringLiteral("file"),
            {{QStringLiteral("FileName"), QStringLiteral("missing.txt")}, {QStringLiteral("SourceDir"), exe},
                {QStringLiteral("DestinationDir"), QStringLiteral("$InstallDir$")}}),
        Item(QStringLiteral("file"),
            {{QStringLiteral("SourceDir"), exe}, {QStringLiteral("FileName"), QStringLiteral("readme.txt")}}),
    };
    d.HasDataBase = true;
    d.DataItems = {
        Item(QStringLiteral("SqlData"),
            {{QStringLiteral("Remarks"), QStringLiteral("记录日志")},
                {QStringLiteral("SqlText"), QStringLiteral("INSERT INTO upd_log VALUES (1)")}}),
        Item(QStringLiteral("SqlData"),
            {{QStringLiteral("SqlText"), QStringLiteral("INSERT INTO no_such_table VALUES (1)")}}),
        Item(QStringLiteral("XmlData"),
            {{QStringLiteral("cpname"), QStringLiteral("upd_target")}, {QStringLiteral("SourceDir"), data},
                {QStringLiteral("FileName"), QStringLiteral("upd_target.xml")}}),
        Item(QStringLiteral("BlobData"),
            {{QStringLiteral("SqlText"), QStringLiteral("SELECT id, body FROM upd_blob WHERE id = 2;")},
                {QStringLiteral("SourceDir"), data}, {QStringLiteral("FileName"), QStringLiteral("logo.bin")},
                {QStringLiteral("CpName"), QStringLiteral("BODY")}}),
        Item(QStringLiteral("BlobData"),
            {{QStringLiteral("Remarks"), QStringLiteral("无记录的大对象")},
                {QStringLiteral("SqlText"), QStringLiteral("SELECT * FROM upd_blob WHERE id = 99")},
                {QStringLiteral("SourceDir"), data}, {QStringLiteral("FileName"), QStringLiteral("logo.bin")},
                {QStringLiteral("CpName"), QStringLiteral("body")}}),
        Item(QStringLiteral("Other"), {{QStringLiteral("SqlText"), QStringLiteral("DROP TABLE upd_log")}}),
    };
    return d;
}

TUpdateDescription UpdatePackageTest::completePackage() const
{
    TUpdateDescription complete = standardPackage();
    // Index 4 is removed before index 1 so index 1 still names the missing-table statement; in the
    // other order the shift would remove the id 2 blob instead.
    complete.DataItems.removeAt(4); // the blob without a row
    complete.DataItems.removeAt(1); // the missing table
    return complete;
}

QString UpdatePackageTest::installedVersion()
{
    // MAX picks the newest modifydate, so a version row added by a run replaces 20070101 here.
    return db().scalar(QStringLiteral("SELECT MAX(modifydate) FROM versioninfo")).toString();
}

qint64 UpdatePackageTest::count(const QString &table)
{
    return db().scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
}

int UpdatePackageTest::lockInstalledReadme() const
{
    QDir().mkpath(installPath(QStringLiteral("doc")));
    const QString target = installPath(QStringLiteral("doc/readme.txt"));
    QFile old(target);
    EXPECT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // A separate POSIX descriptor holds an exclusive flock on the file until the caller closes it.
    const int lock = ::open(QFile::encodeName(target).constData(), O_RDONLY);
    // EXPECT rather than ASSERT because a fatal assertion cannot return from a function returning
    // int.
    EXPECT_EQ(::flock(lock, LOCK_EX), 0);
    return lock;
}
