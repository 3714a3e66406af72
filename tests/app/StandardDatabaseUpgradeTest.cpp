// The standard database installs into an empty database and upgrades an
// installation of any earlier version in place, keeping its data.
#include "platform/SchemaInstaller.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Fixture that gives each test an empty database, a connection to it and a temporary folder for
// copied scripts; tests that loop over cases call TearDown and then SetUp themselves, so each case
// starts again from an empty database.
class StandardDatabaseUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestCluster &cluster = TestCluster::instance();
        // The name carries the run's random seed, so every test in one run uses the same database
        // name and each test's SetUp replaces the previous one's database.
        name = QStringLiteral("upgrade_%1").arg(::testing::UnitTest::GetInstance()->random_seed());
        // Dropping before creating clears a database left under this name by a run that stopped
        // before its TearDown.
        cluster.dropDatabase(name);
        cluster.createEmptyDatabase(name);
        connection = std::make_unique<db::Connection>(cluster.settings(name));
    }
    void TearDown() override
    {
        // The connection is released before the drop, so no session of this fixture is still open
        // on the database being dropped.
        connection.reset();
        TestCluster::instance().dropDatabase(name);
    }

    // The scripts up to a version, copied out of the program into a folder.
    QString scriptsUpTo(int version)
    {
        // Only scripts at or below the given version are copied, under their own file names, so an
        // upgrade pointed at the folder cannot go further; scriptsUpTo(30) leaves an installation
        // at version 30. QFile::copy does not overwrite an existing file, which is why the loops
        // below empty the folder between cases.
        for (const SchemaInstaller::Script &script : SchemaInstaller::scripts())
            if (script.version <= version)
                QFile::copy(script.path, folder.filePath(QFileInfo(script.path).fileName()));
        return folder.path();
    }

    // The folder lives as long as the fixture, across the TearDown and SetUp calls made inside a
    // test, so its files have to be removed by hand between cases.
    QTemporaryDir folder;
    QString name;
    std::unique_ptr<db::Connection> connection;
};

TEST_F(StandardDatabaseUpgradeTest, EveryEarlierVersionUpgradesAndKeepsItsData)
{
    const auto scripts = SchemaInstaller::scripts();
    // At least two scripts are needed, so that at least one version lies below the latest and can
    // be upgraded from.
    ASSERT_GE(scripts.size(), 2);
    // The last script's version is the target that every upgrade below must reach.
    const int latest = scripts.last().version;
    // The first version that holds the unit table, and each one after it.
    for (const SchemaInstaller::Script &from : scripts) {
        // Starting from the latest version would leave no script to run.
        if (from.version == latest)
            continue;
        // Each starting version gets a database of its own, created empty.
        TearDown();
        SetUp();
        // Installs only the copied scripts, so the installation stops at from.version, and the
        // assertion checks that it stopped there.
        SchemaInstaller::upgrade(*connection, {}, scriptsUpTo(from.version));
        ASSERT_EQ(SchemaInstaller::installedVersion(*connection), from.version);
        // The unit table exists only from some version on; older starting points check the version
        // only. Unquoted names fold to lower case in SQL, so the d01 looked up here and the D01
        // written below are the same table.
        const bool hasUnits = connection->tableExists(QStringLiteral("d01"));
        if (hasUnits)
            connection->exec(QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001', '中共测试委员会', '')"));

        // Without a folder the upgrade runs every later script, up to the latest version.
        SchemaInstaller::upgrade(*connection);
        EXPECT_EQ(SchemaInstaller::installedVersion(*connection), latest) << from.name.toStdString();
        // The unit row written at the old version must read back with the same name, which shows
        // that the later scripts kept existing data.
        if (hasUnits)
            EXPECT_EQ(connection->scalar(QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = '001'")).toString(),
                      QStringLiteral("中共测试委员会"))
                << from.name.toStdString();
        // Emptied so that the next iteration's folder holds only the scripts copied for it.
        for (const QString &folderFile : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(folderFile));
    }
}

TEST_F(StandardDatabaseUpgradeTest, CodesCarryTheirSpellingInitials)
{
    // Installs the whole standard database into the empty database.
    SchemaInstaller::upgrade(*connection);
    EXPECT_EQ(connection->scalar(QStringLiteral("SELECT tessaly_spelling('中国共产党党员')")).toString(),
              QStringLiteral("ZGGCDDY"));
    // The letter A and the middle dot give no initial, so only the three Han characters yield
    // letters: JDY.
    EXPECT_EQ(connection->scalar(QStringLiteral("SELECT tessaly_spelling('A级·党员')")).toString(), QStringLiteral("JDY"));
    // COALESCE counts a NULL spelling as empty, so no gb3304 row may lack its initials in either
    // form.
    EXPECT_EQ(connection->scalar(QStringLiteral("SELECT COUNT(*) FROM gb3304 WHERE COALESCE(code_spelling, '') = ''"))
                  .toInt(),
              0);
}

// An installation made before the surname readings: AKKY is widened to the
// name's width and every stored person's initials are made again.
TEST_F(StandardDatabaseUpgradeTest, StoredNameInitialsAreWidenedAndReadTheSurname)
{
    // Stops the installation at version 30, before the scripts that rebuild the initials.
    SchemaInstaller::upgrade(*connection, {}, scriptsUpTo(30));
    // The cases: a surname whose reading differs from the stored initial (P1), a two-character
    // surname with blanks around the name (P2), initials that are already right (P3), and NULL and
    // empty names (P4, P5), which must stay as they are.
    connection->exec(QStringLiteral("INSERT INTO A01 (A0000, A0101, AKKY) VALUES ('P1', '曾国藩', 'CGF'), "
                                    "('P2', ' 尉迟恭 ', 'WCG'), ('P3', '王五', 'WW'), ('P4', NULL, NULL), ('P5', '', '')"));
    SchemaInstaller::upgrade(*connection);
    // Writing NULL as the word null keeps P4's NULL apart from P5's empty string in one comparable
    // text.
    EXPECT_EQ(connection->scalar(QStringLiteral("SELECT string_agg(A0000 || '=' || COALESCE(AKKY, 'null'), ',' "
                                                "ORDER BY A0000) FROM A01"))
                  .toString(),
              QStringLiteral("P1=ZGF,P2=YCG,P3=WW,P4=null,P5="));
    // For a varchar column, atttypmod is the declared length plus 4, so subtracting 4 gives the
    // width of 30.
    EXPECT_EQ(connection->scalar(QStringLiteral("SELECT atttypmod - 4 FROM pg_attribute WHERE attrelid = 'a01'::regclass "
                                                "AND attname = 'akky'"))
                  .toInt(),
              30);
    // The metadata's recorded field size must match the widened column.
    EXPECT_EQ(connection->scalar(QStringLiteral("SELECT fieldsize FROM os_field WHERE tablename = 'A01' AND "
                                                "fieldname = 'AKKY'"))
                  .toInt(),
              30);
}

} // namespace

namespace {

// Unit codes that differ only by blanks are one code once the unit codes are
// unique: such an installation is not upgraded (which unit keeps the code is
// the administrator's choice), and is told which codes clash.
TEST_F(StandardDatabaseUpgradeTest, UnitCodesThatDifferOnlyByBlanksStopTheUpgradeUnchanged)
{
    // Version of the script just before the one named org_codes, that is, the last version seen
    // before reaching it; it is 0 when org_codes comes first, and the assertion rejects that.
    const auto before = [] {
        int version = 0;
        for (const SchemaInstaller::Script &script : SchemaInstaller::scripts())
            if (script.name == QLatin1String("org_codes"))
                return version;
            else
                version = script.version;
        return version;
    }();
    ASSERT_GT(before, 0);
    // Each case inserts its codes in order as units named 单位1, 单位2 and so on; named lists the
    // pieces the error message must contain, such as "'001.001'" and "'001.001 '" for the two
    // spellings of one trimmed code.
    const struct Case {
        const char *what;
        QStringList codes;
        QStringList named; // the codes the message names; empty: upgraded
    } cases[] = {
        {"trailing blank", {"001", "001.001", "001.001 "}, {"001.001 (", "'001.001'", "'001.001 '"}},
        {"leading and trailing blanks", {"001", " 001 ", "002", "002  "}, {"001 (", "'001'", "' 001 '", "002 (", "'002'", "'002  '"}},
        {"distinct codes", {"001", "001.001", "001.0011", "0010"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        SchemaInstaller::upgrade(*connection, {}, scriptsUpTo(before));
        // Numbering keeps the unit names distinct and in insertion order for the dump's ORDER BY.
        int n = 0;
        // Codes are bound as parameters, so their leading and trailing blanks reach the table
        // unchanged.
        for (const QString &code : c.codes)
            db::Query(*connection, QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES (:C, :N, '')"))
                .bind({{QStringLiteral(":C"), code}, {QStringLiteral(":N"), QStringLiteral("单位%1").arg(++n)}})
                .exec();
        // The square brackets make blanks around each code visible, so the dump taken before the
        // upgrade can be compared byte for byte with the one taken after it.
        const QString dump = QStringLiteral("SELECT string_agg('[' || D0107 || ']' || D0101, ',' ORDER BY D0101) FROM D01");
        const QString stored = connection->scalar(dump).toString();

        if (c.named.isEmpty()) {
            // '0010' and '001.0011' differ in their characters, not in blanks, so this set
            // upgrades.
            SchemaInstaller::upgrade(*connection);
            EXPECT_GT(SchemaInstaller::installedVersion(*connection), before);
            // From now on the index keeps them apart.
            EXPECT_THROW(connection->exec(QStringLiteral("INSERT INTO D01 (D0107, D0101, D0127) VALUES ('0010 ', 'x', '')")),
                         db::Error);
        } else {
            try {
                // An upgrade that returns instead of throwing is a failure.
                SchemaInstaller::upgrade(*connection);
                ADD_FAILURE() << "upgraded";
            } catch (const db::Error &e) {
                // Every clashing code must be named in the message, the trimmed code followed by
                // each stored spelling in quotes.
                EXPECT_TRUE(e.message().contains(QStringLiteral("differs only by blanks"))) << e.message().toStdString();
                for (const QString &named : c.named)
                    EXPECT_TRUE(e.message().contains(named)) << named.toStdString() << " in " << e.message().toStdString();
            }
            // The failing script must leave the version where it was and must not create the
            // trimmed-code index; to_regclass gives NULL for a name that does not exist.
            EXPECT_EQ(SchemaInstaller::installedVersion(*connection), before);
            EXPECT_FALSE(connection->scalar(QStringLiteral("SELECT to_regclass('d01_d0107_trimmed') IS NOT NULL")).toBool());
        }
        // In both branches the unit rows themselves, blanks included, are unchanged.
        EXPECT_EQ(connection->scalar(dump).toString(), stored);
        for (const QString &folderFile : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(folderFile));
    }
}

} // namespace
