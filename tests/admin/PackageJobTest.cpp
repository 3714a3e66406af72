// The administration tool's package job: its arguments, and each action on
// a real package and database.
#include "query/QueryFixture.h"

#include "main/admin/commands/PackageCommand.h"
#include "packages/PackageError.h"
#include "packages/PackageJob.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Unlike the unit-card test, each refusal's message must match exactly, and it must be thrown as
// admin::UsageError.
TEST(PackageArgumentsTest, WrongArgumentsAreRefusedByName)
{
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{}, "package needs show, list, pack or unpack"},
        {{"open", "x.rar"}, "package needs show, list, pack or unpack"},
        {{"show"}, "package show needs the package file"},
        {{"pack", "x.rar", "--home", "/h"}, "package pack needs at least one --table"},
        {{"show", "x.rar", "--table", "A01"}, "--table, --type and --org are for package pack"},
        {{"list", "x.rar", "--to", "/d"}, "--to is for package unpack"},
        {{"unpack", "x.rar"}, "package unpack needs either --to NEWDIR or --home DIR"},
        {{"unpack", "x.rar", "--to", "/d", "--home", "/h"}, "package unpack needs either --to NEWDIR or --home DIR"},
        {{"show", "x.rar", "y.rar"}, "package: unexpected argument y.rar"},
    };
    for (const auto &c : cases) {
        try {
            admin::ParsePackage(c.args);
            ADD_FAILURE() << c.args.join(' ').toStdString() << ": parsed";
        } catch (const admin::UsageError &e) {
            EXPECT_EQ(QString::fromStdString(e.what()), c.message) << c.args.join(' ').toStdString();
        }
    }
    // A --table may join several names with '+'. The parts and the repeated options end up in one
    // list in the order given: A01, A08, D01.
    const packages::TPackageRequest pack = admin::ParsePackage(
        {"pack", "x.rar", "--home", "/h", "--table", "A01+A08", "--table", "D01", "--type", "信息上报"});
    EXPECT_EQ(pack.Action, packages::TPackageAction::Pack);
    EXPECT_EQ(pack.Tables, (QStringList{"A01", "A08", "D01"}));
    EXPECT_EQ(pack.DataType, QStringLiteral("信息上报"));
    EXPECT_EQ(pack.Home, QStringLiteral("/h"));
}

class PackageJobTest : public QueryDatabaseTest {
protected:
    // Runs a package job in the test process and collects the lines it prints. The database is
    // handed over only when NeedsDatabase asks for it, and any exception reaches the calling test.
    QStringList run(const QStringList &args)
    {
        QStringList lines;
        const packages::TPackageRequest request = admin::ParsePackage(args);
        packages::RunPackage(request, packages::NeedsDatabase(request) ? &db() : nullptr,
            [&](const QString &line) { lines.append(line); });
        return lines;
    }
    // The table name is joined into the SQL as it stands, so only literal names are passed.
    QString count(const char *table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toString(); }

    // Holds every package and unpacked folder. QTemporaryDir removes it with its contents when the
    // fixture ends.
    QTemporaryDir folder;
};

TEST_F(PackageJobTest, PackShowListAndUnpack)
{
    const QString file = folder.filePath(QStringLiteral("pkg.rar"));
    const QString persons = count("A01");
    const QString education = count("A08");
    // The parser demands --home for pack, but the rows come from the fixture's database. Pack
    // prints one row count per table, then the file it wrote.
    EXPECT_EQ(run({"pack", file, "--home", "unused", "--table", "A01+A08", "--type", "信息上报", "--org", "001"}),
        (QStringList{"A01: " + persons + " rows", "A08: " + education + " rows", "package written: " + file}));
    const QString unitName = db().scalar("SELECT D0101 FROM D01 WHERE D0107 = '001'").toString();

    const QStringList shown = run({"show", file});
    // show prints 18 lines. Only the header fields at the start and the table list at the end are
    // checked.
    ASSERT_EQ(shown.size(), 18);
    EXPECT_EQ(shown[0], "OrgName: " + unitName);
    EXPECT_EQ(shown[1], QStringLiteral("OrgCode: 001"));
    EXPECT_EQ(shown[2], QStringLiteral("DataType: 信息上报"));
    EXPECT_EQ(shown[3], QStringLiteral("TableNames: A01+A08"));
    // The last line separates table names with spaces, where TableNames joins them with '+'.
    EXPECT_EQ(shown[17], QStringLiteral("tables: A01 A08"));

    const QStringList listed = run({"list", file});
    ASSERT_EQ(listed.size(), 2);
    // Each listed entry is the table's XML file, a tab, its row count, then a second tab followed
    // by text that is not checked.
    EXPECT_TRUE(listed[0].startsWith("A01.xml\t" + persons + " rows\t")) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].startsWith("A08.xml\t" + education + " rows\t")) << listed[1].toStdString();

    const QString to = folder.filePath(QStringLiteral("files"));
    EXPECT_EQ(run({"unpack", file, "--to", to}), (QStringList{"A01.xml", "A08.xml"}));
    EXPECT_EQ(QDir(to).entryList(QDir::Files), (QStringList{"A01.xml", "A08.xml"}));
    // Unpacking into a folder that already exists is refused with a runtime_error instead of
    // writing into it.
    try {
        run({"unpack", file, "--to", to});
        FAIL() << "unpacked over an existing folder";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), to + " exists already; name a new folder");
    }

    const QString onlyEducation = folder.filePath(QStringLiteral("a08.rar"));
    // A package with A08 alone, unpacked with --home after the table was emptied, puts the same
    // number of rows back as the count taken at the start.
    run({"pack", onlyEducation, "--home", "unused", "--table", "A08"});
    db().exec("DELETE FROM A08");
    EXPECT_EQ(run({"unpack", onlyEducation, "--home", "unused"}), QStringList{"A08: " + education + " rows added"});
    EXPECT_EQ(count("A08"), education);
}

TEST_F(PackageJobTest, AFailedUnpackAddsNothing)
{
    const QString file = folder.filePath(QStringLiteral("pkg.rar"));
    // A01 is not emptied, so its packed rows collide with those still in the table.
    run({"pack", file, "--home", "unused", "--table", "A08", "--table", "A01"});
    db().exec("DELETE FROM A08");
    // A08 goes in, then every A01 key is there already.
    try {
        run({"unpack", file, "--home", "unused"});
        FAIL() << "unpacked";
    } catch (const db::Error &e) {
        // 23505 is PostgreSQL's unique_violation.
        EXPECT_EQ(e.sqlState(), QStringLiteral("23505"));
    }
    // A08's rows, added before the clash, are gone too, so the unpack adds all of its rows or
    // none.
    EXPECT_EQ(count("A08"), QStringLiteral("0"));

    try {
        // A missing file raises TPackageError rather than a runtime_error, and its message begins
        // with a fixed prefix followed by the path.
        run({"show", folder.filePath(QStringLiteral("absent.rar"))});
        FAIL() << "shown";
    } catch (const packages::TPackageError &e) {
        EXPECT_TRUE(e.message().startsWith("无法读取" + folder.filePath(QStringLiteral("absent.rar"))));
    }
}

} // namespace
