/*
 * Exercises unit packages end to end on two PostgreSQL databases: TUnitExport writes a Return,
 * ReportUp, TransferOut or Backup package of a unit's subtree, and TUnitReceive, built with the
 * receiving user's unit, is opened on a file in a receive mode, optionally with a new code, and
 * then asked to Receive. Successful cases compare ScopeDump or row counts between the two
 * installations; failing cases compare OrderedDump before and after, so any partial write shows.
 * Hand-made packages come from TPackageWriter statements over HIGH, usually under the descriptor
 * of a real ReportUp with its table names cleared.
 */
#include "ExchangeFixture.h"

#include "exchange/ExchangeError.h"
#include "exchange/UnitExport.h"
#include "exchange/UnitReceive.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "packages/CraftedArchive.h"
#include "packages/Package.h"
#include "packages/PackageArchive.h"
#include "packages/PackageHelper.h"
#include "packages/RecordSetFile.h"
#include "query/UnitScope.h"

#include <QDir>
#include <QFile>

using namespace exchange;
using query::InSubtree;

class UnitExchangeTest : public ExchangeTest {
protected:
    // Takes the structure explicitly, so that LOW can export with a model loaded from LOW.
    TExportResult exportUnit(
        db::Connection &from, TExportKind kind, const QString &code, const QString &file, TRunStructure &structure)
    {
        return TUnitExport(from, *structure.Views()).Run(kind, code, file);
    }
    // Open takes the file, mode and optional new code before Receive runs; the tests pass an empty
    // userOrg when receiving into the empty LOW.
    TReceiveResult receive(db::Connection &into, const QString &file, TReceiveMode mode, const QString &userOrg,
        const QString &newCode = {})
    {
        TUnitReceive receiver(into, userOrg);
        receiver.Open(file, mode, newCode);
        return receiver.Receive();
    }
    // Count binds the unit code to :CODE, so this counts persons whose A0160 lies in that unit's
    // subtree.
    QString personsOfUnit() { return "SELECT count(*) FROM A01 WHERE " + InSubtree("A0160"); }
};

TEST_F(UnitExchangeTest, ReturnDownAndReportUpBringBothInstallationsToTheSameRows)
{
    const TExportResult returned = exportUnit(high(), TExportKind::Return, unit, path("return.rar"), run);
    ASSERT_TRUE(returned.Tables.contains("A01"));
    ASSERT_TRUE(returned.Tables.contains("C03"));
    // The unit arrives in LOW without a parent.
    receive(low(), path("return.rar"), TReceiveMode::InfoReceive, QString());
    EXPECT_EQ(ScopeDump(low(), returned.Tables, unit), ScopeDump(high(), returned.Tables, unit));
    EXPECT_EQ(low().scalar("SELECT D0127 FROM D01 WHERE D0107 = :U", {{":U", unit}}).toString(), "");
    // The person outside the unit whose transfer target lies inside travelled.
    EXPECT_EQ(low().scalar("SELECT count(*) FROM A01 WHERE A0000 = :P", {{":P", outsider}}).toInt(), 1);

    // LOW works on its records, then reports up.
    const QString changed =
        low().scalar("SELECT min(A0000) FROM A01 WHERE " + InSubtree("A0160"), {{":CODE", unit}}).toString();
    // Renames the person with the smallest key in the unit, on LOW only.
    db::Query(low(), "UPDATE A01 SET A0101 = '改名后' WHERE A0000 = :P").bind(":P", changed).exec();
    TRunStructure lowRun;
    lowRun.load(low());
    const TExportResult reported = exportUnit(low(), TExportKind::ReportUp, unit, path("up.rar"), lowRun);
    // The two sides must differ before the report up is received, so the equality afterwards comes
    // from the receive.
    ASSERT_NE(ScopeDump(low(), reported.Tables, unit), ScopeDump(high(), reported.Tables, unit));
    // Every D01 row outside the unit's subtree, as whole-row text, to show that the report up
    // leaves the rest of HIGH's tree alone.
    const QStringList outsideBefore = [&] {
        QStringList rows;
        for (const QStringList &row : db::rowsAsText(high(),
                 "SELECT d::text FROM D01 d WHERE NOT " + InSubtree("D0107") + " ORDER BY D0107", {{":CODE", unit}}))
            rows << row.first();
        return rows;
    }();
    const TReceiveResult result = receive(high(), path("up.rar"), TReceiveMode::InfoReceive, parent);
    EXPECT_EQ(result.TargetCode, unit);
    EXPECT_EQ(ScopeDump(high(), reported.Tables, unit), ScopeDump(low(), reported.Tables, unit));
    EXPECT_EQ(high().scalar("SELECT A0101 FROM A01 WHERE A0000 = :P", {{":P", changed}}).toString(), "改名后");
    // The received unit is hung under the receiving user's unit, and exactly one receive-list row
    // is written.
    EXPECT_EQ(high().scalar("SELECT D0127 FROM D01 WHERE D0107 = :U", {{":U", unit}}).toString(), parent);
    QStringList outsideAfter;
    for (const QStringList &row : db::rowsAsText(high(),
             "SELECT d::text FROM D01 d WHERE NOT " + InSubtree("D0107") + " ORDER BY D0107", {{":CODE", unit}}))
        outsideAfter << row.first();
    EXPECT_EQ(outsideAfter.join("\n").toStdString(), outsideBefore.join("\n").toStdString());
    EXPECT_EQ(high().scalar("SELECT count(*) FROM SYS_DATARECEIVE_INFO").toInt(), 1);
}

TEST_F(UnitExchangeTest, OwnDefinedItemsNeverTravel)
{
    meta::TDBField *own = run.Structure()->FindField(u"A01", u"A0101");
    ASSERT_NE(own, nullptr);
    // Marks A0101 as own only in the loaded model; the export then leaves that column out of A01
    // while A0160 stays.
    own->OwnerType = meta::otSelf;
    exportUnit(high(), TExportKind::ReportUp, unit, path("up.rar"), run);
    const packages::TOpenedPackage package(path("up.rar"));
    packages::TRecordSetReader reader(package.DataFile("A01"));
    EXPECT_EQ(reader.ColumnIndex("A0101"), -1);
    EXPECT_GE(reader.ColumnIndex("A0160"), 0);
}

TEST_F(UnitExchangeTest, TransferOutLeavesNoOrphansAndTransferInRecreatesTheSubtreeRecoded)
{
    // Subtree counts and person keys taken before the transfer out, to compare after it and after
    // the transfer back in.
    const int units = Count(high(), "SELECT count(*) FROM D01 WHERE " + InSubtree("D0107"), unit);
    const int persons = Count(high(), personsOfUnit(), unit);
    const QStringList keys = [&] {
        QStringList k;
        for (const QStringList &row :
            db::rowsAsText(high(), "SELECT A0000 FROM A01 WHERE " + InSubtree("A0160"), {{":CODE", unit}}))
            k << row.first();
        return k;
    }();
    const TExportResult out = exportUnit(high(), TExportKind::TransferOut, unit, path("out.rar"), run);
    // Removed reports the persons deleted with the unit.
    EXPECT_EQ(out.Removed, persons);
    EXPECT_EQ(Count(high(), "SELECT count(*) FROM D01 WHERE " + InSubtree("D0107"), unit), 0);
    const QVariantList gone(keys.begin(), keys.end());
    // Every table of the schema with an A0000 column whose name starts with a or c must hold no
    // row of the moved persons and no row without an A01 person.
    for (const QStringList &row : db::rowsAsText(high(),
             "SELECT table_name FROM information_schema.columns WHERE table_schema = current_schema() "
             "AND lower(column_name) = 'a0000' AND (table_name LIKE 'a%' OR table_name LIKE 'c%')")) {
        const QString table = row.first();
        EXPECT_EQ(high()
                      .scalar(QString("SELECT count(*) FROM %1 WHERE A0000 = ANY(string_to_array(:K, ','))").arg(table),
                          {{":K", keys.join(',')}})
                      .toInt(),
            0)
            << table.toStdString();
        EXPECT_EQ(high()
                      .scalar(QString(
                          "SELECT count(*) FROM %1 t WHERE NOT EXISTS (SELECT 1 FROM A01 WHERE A01.A0000 = t.A0000)")
                                  .arg(table))
                      .toInt(),
            0)
            << table.toStdString();
    }
    EXPECT_EQ(high().scalar("SELECT count(*) FROM C03 WHERE " + InSubtree("C0323"), {{":CODE", unit}}).toInt(), 0);

    // In again under a unit elsewhere, as a new unit there.
    const QString newParent = high().scalar("SELECT max(D0107) FROM D01").toString();
    // The new parent is the largest unit code and ".901" below it makes the new code; a parent
    // "001.002" would give "001.002.901".
    const QString newCode = newParent + ".901";
    // InfoClassReceive recodes the subtree under newCode: the same counts, nothing left at the old
    // code, and the top hung under newParent.
    const TReceiveResult in = receive(high(), path("out.rar"), TReceiveMode::InfoClassReceive, root, newCode);
    EXPECT_EQ(in.TargetCode, newCode);
    EXPECT_EQ(Count(high(), "SELECT count(*) FROM D01 WHERE " + InSubtree("D0107"), newCode), units);
    EXPECT_EQ(Count(high(), personsOfUnit(), newCode), persons);
    EXPECT_EQ(Count(high(), "SELECT count(*) FROM D01 WHERE " + InSubtree("D0107"), unit), 0);
    EXPECT_EQ(high().scalar("SELECT D0127 FROM D01 WHERE D0107 = :N", {{":N", newCode}}).toString(), newParent);
    EXPECT_EQ(Count(high(),
                  "SELECT count(*) FROM D01 WHERE " + InSubtree("D0107")
                      + " AND D0107 <> :CODE AND D0127 IS DISTINCT FROM left(D0107, length(D0107) - 4)",
                  newCode),
        0);
}

TEST_F(UnitExchangeTest, ATransferOutWhoseDeletionFailsRemovesNothing)
{
    // The deletion fails at the units, after the persons' rows went.
    high().exec(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused here'; END $$");
    // Any D01 deletion raises, and the exception text must reach the refusal message.
    high().exec("CREATE TRIGGER refuse BEFORE DELETE ON D01 FOR EACH ROW EXECUTE FUNCTION refuse()");
    const QStringList before = OrderedDump(high());
    const QString message =
        RefusalOf([&] { exportUnit(high(), TExportKind::TransferOut, unit, path("out.rar"), run); });
    EXPECT_TRUE(message.startsWith("删除被转出组织信息时出现问题。组织没有被删除")) << message.toStdString();
    EXPECT_TRUE(message.contains("refused here"));
    // Nothing is deleted, yet the package written before the deletion stays on disk.
    EXPECT_EQ(OrderedDump(high()), before);
    EXPECT_TRUE(QFile::exists(path("out.rar")));
}

TEST_F(UnitExchangeTest, AReceiveThatFailsLateChangesNothing)
{
    exportUnit(high(), TExportKind::ReportUp, unit, path("up.rar"), run);
    high().exec(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused here'; END $$");
    // Any D01 insert raises; the receive must roll back to the dump taken here.
    high().exec("CREATE TRIGGER refuse BEFORE INSERT ON D01 FOR EACH ROW EXECUTE FUNCTION refuse()");
    const QStringList before = OrderedDump(high());
    const QString message = RefusalOf([&] { receive(high(), path("up.rar"), TReceiveMode::InfoReceive, parent); });
    EXPECT_TRUE(message.startsWith("接收失败！")) << message.toStdString();
    EXPECT_TRUE(message.contains("refused here"));
    EXPECT_EQ(OrderedDump(high()), before);
}

// Persons of the package who have meanwhile moved to another unit here:
// whose rows win depends on whether each side has them active.
TEST_F(UnitExchangeTest, ConflictsAreDecidedByBothSidesStatus)
{
    // Four persons of the unit who have C01 rows, smallest keys first.
    const QString scope = InSubtree("A0160");
    QStringList keys;
    for (const QStringList &row : db::rowsAsText(high(),
             "SELECT A01.A0000 FROM A01 JOIN C01 ON C01.A0000 = A01.A0000 WHERE " + scope
                 + " ORDER BY A01.A0000 LIMIT 4",
             {{":CODE", unit}}))
        keys << row.first();
    ASSERT_EQ(keys.size(), 4);
    const struct {
        QString key;
        const char *incoming, *local;
        // localKept is true only where the local status is "5" and the incoming one is not; the
        // other three cases take the package's rows.
        bool localKept;
    } cases[] = {
        {keys[0], "5", "5", false}, // an incoming active person replaces the local one
        {keys[1], "6", "5", true}, // a local active person keeps his rows
        {keys[2], "6", "6", false}, // neither active: the incoming rows
        {keys[3], "5", "6", false},
    };
    QVariantMap params{{":CODE", unit}};
    // Builds a CASE that gives each of the four keys its incoming status and keeps every other
    // person's A0159, as in " WHEN A0000 = :K0 THEN '5'" for the first case.
    QString incoming = "CASE";
    for (int i = 0; i < 4; ++i) {
        params.insert(QString(":K%1").arg(i), cases[i].key);
        incoming += QString(" WHEN A0000 = :K%1 THEN '%2'").arg(i).arg(cases[i].incoming);
    }
    incoming += " ELSE A0159 END";
    // A real report up, written only for its descriptor.
    exportUnit(high(), TExportKind::ReportUp, unit, path("up.rar"), run);
    {
        packages::TPackageWriter writer;
        // The package carries D01, a narrowed A01 with the overridden status, and C01.
        writer.AddStatement(high(), "D01", "SELECT * FROM D01 WHERE " + InSubtree("D0107"), {{":CODE", unit}});
        writer.AddStatement(
            high(), "A01", "SELECT A0000, A0101, " + incoming + " AS A0159, A0160 FROM A01 WHERE " + scope, params);
        writer.AddStatement(high(), "C01",
            "SELECT C01.A0000, C01.C0104 FROM C01 JOIN A01 ON A01.A0000 = C01.A0000 WHERE " + scope, {{":CODE", unit}});
        packages::TPackageInfo up;
        up.FromBytes(packages::TPackageHelper::DescriptorBytes(path("up.rar")));
        up.SetValue(packages::TPackageValue::TableNames, QString());
        writer.Save(up, path("conflicts.rar"));
    }
    const auto rowsOf = [&](const QString &key) {
        return db::rowsAsText(high(),
            "SELECT A01.A0101, A01.A0159, A01.A0160, C01.C0104 FROM A01 JOIN C01 ON C01.A0000 = A01.A0000 "
            "WHERE A01.A0000 = :K",
            {{":K", key}});
    };
    // The rows as sent are read before each person is moved to parent here with the local status
    // and a local name, C01 following.
    std::vector<std::vector<QStringList>> sent;
    for (const auto &c : cases) {
        sent.push_back(rowsOf(c.key));
        // Moved here since, to the receiving unit, with the case's status.
        db::Query(high(), "UPDATE A01 SET A0101 = '本地', A0160 = :P, A0159 = :S WHERE A0000 = :K")
            .bind({{":P", parent}, {":S", c.local}, {":K", c.key}})
            .exec();
        db::Query(high(), "UPDATE C01 SET C0104 = :P WHERE A0000 = :K").bind({{":P", parent}, {":K", c.key}}).exec();
    }
    std::vector<std::vector<QStringList>> local;
    for (const auto &c : cases)
        local.push_back(rowsOf(c.key));

    receive(high(), path("conflicts.rar"), TReceiveMode::InfoReceive, parent);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].key.toStdString());
        if (cases[i].localKept) {
            EXPECT_EQ(rowsOf(cases[i].key), local[i]);
        } else {
            // The package's rows, with the status column replaced by the incoming status the CASE
            // put into the package.
            std::vector<QStringList> expected = sent[i];
            expected[0][1] = cases[i].incoming;
            EXPECT_EQ(rowsOf(cases[i].key), expected);
        }
    }
}

TEST_F(UnitExchangeTest, AValueTheLocalColumnRefusesChangesNothing)
{
    // A report up whose last person has a sort number that is no number:
    // the local unit is already cleared and other rows loaded when the
    // value is refused.
    exportUnit(high(), TExportKind::ReportUp, unit, path("up.rar"), run);
    {
        const QString scope = InSubtree("A0160");
        packages::TPackageWriter writer;
        writer.AddStatement(high(), "D01", "SELECT * FROM D01 WHERE " + InSubtree("D0107"), {{":CODE", unit}});
        // The person with the largest key gets a SORTID that is not an integer; ordering by A0000
        // makes that row the last one loaded.
        writer.AddStatement(high(), "A01",
            "SELECT A0000, A0101, A0159, A0160, CASE WHEN A0000 = (SELECT max(A0000) FROM A01 WHERE " + scope
                + ") THEN '12x' ELSE SORTID::text END AS SORTID FROM A01 WHERE " + scope + " ORDER BY A0000",
            {{":CODE", unit}});
        packages::TPackageInfo up;
        up.FromBytes(packages::TPackageHelper::DescriptorBytes(path("up.rar")));
        up.SetValue(packages::TPackageValue::TableNames, QString());
        writer.Save(up, path("value.rar"));
    }
    const QStringList before = OrderedDump(high());
    const QString message = RefusalOf([&] { receive(high(), path("value.rar"), TReceiveMode::InfoReceive, parent); });
    EXPECT_TRUE(message.startsWith("接收失败！")) << message.toStdString();
    // The refusal carries the server's error text and the working copy's name, and the copy must
    // be gone after the rollback.
    EXPECT_TRUE(message.contains("invalid input syntax for type integer: \"12x\"")) << message.toStdString();
    EXPECT_TRUE(message.contains("a01_tmp")) << message.toStdString();
    // The working copies went with the rollback, and the connection serves on.
    EXPECT_FALSE(high().tableExists("a01_tmp"));
    EXPECT_EQ(OrderedDump(high()), before);
}

// A unit code outside the code rules does not enter through a package either.
TEST_F(UnitExchangeTest, APackagedUnitCodeOutsideTheCodeRulesChangesNothing)
{
    // A child code that does not follow the code rules is inserted, exported and deleted again, so
    // it exists only in the package.
    const QString odd = unit + ".0_1";
    high().exec(
        "INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('" + odd + "', '旧代码支部', '631', '" + unit + "')");
    exportUnit(high(), TExportKind::ReportUp, unit, path("odd.rar"), run);
    high().exec("DELETE FROM D01 WHERE D0107 = '" + odd + "'");
    const QStringList before = OrderedDump(high());
    const QString message = RefusalOf([&] { receive(high(), path("odd.rar"), TReceiveMode::InfoReceive, parent); });
    EXPECT_TRUE(message.startsWith("接收失败！")) << message.toStdString();
    EXPECT_TRUE(message.contains("数据包中的党组织代码“" + odd + "”不符合编码规则")) << message.toStdString();
    EXPECT_EQ(OrderedDump(high()), before);
}

TEST_F(UnitExchangeTest, ADataFileThatBreaksOffChangesNothing)
{
    // Its columns are sound, so the package opens; it is read while the
    // local unit is being cleared, and breaks off after its first rows.
    exportUnit(high(), TExportKind::ReportUp, unit, path("up.rar"), run);
    // Each data file of a good package is copied to a folder, C03's cut by 30 bytes, then zipped
    // and wrapped in a new container with the archive digest cleared, so the package still opens.
    const QString folder = path("cut");
    QDir().mkpath(folder);
    packages::TPackageInfo info;
    {
        const packages::TOpenedPackage good(path("up.rar"));
        info = good.Info();
        for (const QString &table : good.Tables()) {
            QByteArray bytes = ReadBytes(good.DataFile(table));
            if (table == "C03")
                bytes.chop(30);
            WriteBytes(QDir(folder).filePath(table + ".xml"), bytes);
        }
    }
    packages::TPackageArchive::Create(path("cut.zip"), folder);
    info.SetArchiveDigest(QString());
    packages::TPackageHelper::WriteContainer(path("cut.rar"), info.ToBytes(), path("cut.zip"));

    const QStringList before = OrderedDump(high());
    const QString message = RefusalOf([&] { receive(high(), path("cut.rar"), TReceiveMode::InfoReceive, parent); });
    EXPECT_TRUE(message.startsWith("接收失败！")) << message.toStdString();
    // The refusal names the broken data file.
    EXPECT_TRUE(message.contains("C03.xml")) << message.toStdString();
    EXPECT_EQ(OrderedDump(high()), before);
}

TEST_F(UnitExchangeTest, ALargeReceiveRefreshesTheStatisticsOfItsTables)
{
    exportUnit(high(), TExportKind::Return, unit, path("return.rar"), run);
    // The empty installation has never counted its tables.
    const QString counted = "SELECT reltuples::bigint FROM pg_class WHERE relname = :T AND relkind = 'r'";
    // A negative reltuples marks a table PostgreSQL has never analysed; LOW starts that way.
    ASSERT_LT(low().scalar(counted, {{":T", "a01"}}).toLongLong(), 0);
    // Tuned so that this small unit counts as a large change.
    TUnitReceive receiver(low(), QString());
    receiver.Open(path("return.rar"), TReceiveMode::InfoReceive);
    // The two tens lower the thresholds so that this unit's rows count as a large change;
    // Statistics must be set and each table's reltuples must equal its row count.
    const TReceiveResult result = receiver.Receive(10, 10);
    ASSERT_TRUE(result.Statistics);
    for (const QString table : {"a01", "d01", "c03"})
        EXPECT_EQ(low().scalar(counted, {{":T", table}}).toLongLong(),
            low().scalar(QString("SELECT count(*) FROM %1").arg(table)).toLongLong())
            << table.toStdString();
}

TEST_F(UnitExchangeTest, ABackupOfTheWholeInstallationComesBackAndAFailureChangesNothing)
{
    // Every person row goes, so the sets are emptied whole before the
    // insert fails.
    const TExportResult backup = exportUnit(high(), TExportKind::Backup, root, path("all.rar"), run);
    // A backup of the whole tree from root, with its scope dump taken before anything changes.
    const QStringList scope = ScopeDump(high(), backup.Tables, root);
    high().exec(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused here'; END $$");
    high().exec("CREATE TRIGGER refuse BEFORE INSERT ON D01 FOR EACH ROW EXECUTE FUNCTION refuse()");
    const QStringList before = OrderedDump(high());
    // InfoResume into the same installation with root as the user unit; the trigger makes it fail
    // and it must roll back completely.
    const QString message = RefusalOf([&] { receive(high(), path("all.rar"), TReceiveMode::InfoResume, root); });
    EXPECT_TRUE(message.startsWith("恢复失败！")) << message.toStdString();
    EXPECT_TRUE(message.contains("refused here")) << message.toStdString();
    EXPECT_EQ(OrderedDump(high()), before);

    // Without the trigger the resume succeeds.
    high().exec("DROP TRIGGER refuse ON D01");
    receive(high(), path("all.rar"), TReceiveMode::InfoResume, root);
    // The same rows again, but the person with a transfer target, who is
    // marked as gone to it.
    const auto withoutMover = [&](QStringList lines) {
        // Drops the outsider's A01 line from a dump before comparing, since only that row differs.
        lines.removeIf([&](const QString &line) { return line.startsWith("A01") && line.contains(outsider); });
        return lines;
    };
    EXPECT_EQ(withoutMover(ScopeDump(high(), backup.Tables, root)), withoutMover(scope));
    // After the resume the outsider has status "6" and sits in unit.
    EXPECT_EQ(db::rowsAsText(high(), "SELECT A0159, A0160 FROM A01 WHERE A0000 = :P", {{":P", outsider}}),
        (std::vector<QStringList>{{"6", unit}}));
}

TEST_F(UnitExchangeTest, ARootOfOneSectionGetsNoParent)
{
    // A return of the whole tree: the root's code has three characters.
    exportUnit(high(), TExportKind::Return, root, path("all.rar"), run);
    receive(low(), path("all.rar"), TReceiveMode::InfoReceive, QString());
    // The root gets an empty parent; every other unit's parent is its code minus four characters,
    // and LOW ends with as many units as HIGH.
    EXPECT_EQ(low().scalar("SELECT D0127 FROM D01 WHERE D0107 = :R", {{":R", root}}).toString(), "");
    EXPECT_EQ(
        Count(low(),
            "SELECT count(*) FROM D01 WHERE D0107 <> :CODE AND D0127 IS DISTINCT FROM left(D0107, length(D0107) - 4)",
            root),
        0);
    EXPECT_EQ(Count(low(), "SELECT count(*) FROM D01", root), Count(high(), "SELECT count(*) FROM D01", root));
}

// Each bad package is refused with its message and leaves the database as it was.
TEST_F(UnitExchangeTest, BadPackagesAreRefusedAndChangeNothing)
{
    // Real packages of three kinds, refused below for a mismatch of mode or user unit.
    exportUnit(high(), TExportKind::ReportUp, unit, path("up.rar"), run);
    exportUnit(high(), TExportKind::Return, unit, path("return.rar"), run);
    exportUnit(high(), TExportKind::Backup, unit, path("backup.rar"), run);

    // One flipped byte near the end of the archive.
    QFile::copy(path("up.rar"), path("flipped.rar"));
    {
        QFile f(path("flipped.rar"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Flips one bit of the byte forty from the end of a copy of the report up.
        bytes[bytes.size() - 40] = char(bytes[bytes.size() - 40] ^ 0x01);
        f.seek(0);
        f.write(bytes);
    }
    // Table names that are SQL.
    packages::TPackageInfo info;
    info.FromBytes(packages::TPackageHelper::DescriptorBytes(path("up.rar")));
    // Rewrites only the descriptor of up.rar with a table name holding an SQL statement, around
    // the same archive.
    info.SetValue(packages::TPackageValue::TableNames, "A01;DROP TABLE D01");
    info.SetTableList({"A01;DROP TABLE D01"});
    packages::TPackageHelper::ExtractArchive(path("up.rar"), path("up.zip"));
    packages::TPackageHelper::WriteContainer(path("sqlnames.rar"), info.ToBytes(), path("up.zip"));
    // A column this installation does not have.
    {
        // A01 with one column that HIGH does not have.
        packages::TPackageWriter writer;
        writer.AddStatement(high(), "D01", "SELECT * FROM D01 WHERE " + InSubtree("D0107"), {{":CODE", unit}});
        writer.AddStatement(
            high(), "A01", "SELECT A01.*, 'x' AS A01ZZ FROM A01 WHERE " + InSubtree("A0160"), {{":CODE", unit}});
        packages::TPackageInfo up;
        up.FromBytes(packages::TPackageHelper::DescriptorBytes(path("up.rar")));
        up.SetValue(packages::TPackageValue::TableNames, QString());
        writer.Save(up, path("column.rar"));
    }

    // The right files under another password.
    {
        const packages::TOpenedPackage good(path("up.rar"));
        QList<CraftedEntry> entries;
        for (const QString &table : good.Tables())
            entries.append({table + ".xml", ReadBytes(good.DataFile(table))});
        WriteCraftedZip(path("other.zip"), entries, "another password");
        packages::TPackageInfo plain = good.Info();
        // The descriptor's archive digest is cleared before wrapping.
        plain.SetArchiveDigest(QString());
        packages::TPackageHelper::WriteContainer(path("password.rar"), plain.ToBytes(), path("other.zip"));
    }

    struct Case {
        const char *file;
        TReceiveMode mode;
        QString userOrg;
        QString message;
    };
    // Each case is tried against HIGH in turn: the crafted packages, a backup of the unit resumed
    // with root as user unit, a return into a HIGH that holds data, a report up opened as a
    // backup, and a user unit code of root plus ".999".
    const Case cases[] = {
        {"flipped.rar", TReceiveMode::InfoReceive, parent, "无效的数据包！"},
        {"password.rar", TReceiveMode::InfoReceive, parent, "无效的数据包！"},
        {"sqlnames.rar", TReceiveMode::InfoReceive, parent, "无效的数据包！"},
        {"column.rar", TReceiveMode::InfoReceive, parent, "数据包中A01的列A01ZZ在本地数据库中不存在，没有接收任何信息"},
        {"backup.rar", TReceiveMode::InfoResume, root, "不是本机构的备份信息"},
        {"return.rar", TReceiveMode::InfoReceive, root, "接收返还信息，数据库不能存在数据，请先清空库中的数据"},
        {"up.rar", TReceiveMode::InfoResume, unit, "您选择的不是信息备份包，请重新选择"},
        {"up.rar", TReceiveMode::InfoReceive, root + ".999", "当前用户根单位编码为【"},
    };
    // One dump before all cases; each case must leave HIGH equal to it.
    const QStringList before = OrderedDump(high());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString message = RefusalOf([&] { receive(high(), path(c.file), c.mode, c.userOrg); });
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
        EXPECT_EQ(OrderedDump(high()), before);
    }
}

// A report up changes nothing outside its own unit: a row of a person of
// another unit (who would lose his rows here) and a unit under the root
// beside it are refused and listed, and nothing changes.
TEST_F(UnitExchangeTest, RowsOutsideThePackagesUnitAreRefusedAndListed)
{
    // A person outside the unit, other than the outsider, with C01 rows and no C03 row inside the
    // unit.
    const QString other = high()
                              .scalar("SELECT min(A01.A0000) FROM A01 JOIN C01 ON C01.A0000 = A01.A0000 "
                                      "WHERE NOT "
                                      + InSubtree("A01.A0160")
                                      + " AND A01.A0000 <> :O AND NOT EXISTS "
                                        "(SELECT 1 FROM C03 WHERE C03.A0000 = A01.A0000 AND "
                                      + InSubtree("C03.C0323") + ")",
                                  {{":CODE", unit}, {":O", outsider}})
                              .toString();
    ASSERT_FALSE(other.isEmpty());
    const int otherRows = high().scalar("SELECT count(*) FROM C01 WHERE A0000 = :O", {{":O", other}}).toInt();
    // A unit code under root beside the unit, made up only in the package.
    const QString made = root + ".909";
    exportUnit(high(), TExportKind::ReportUp, unit, path("up.rar"), run);
    {
        const QString scope = InSubtree("A01.A0160");
        packages::TPackageWriter writer;
        // D01 gets the unit's subtree plus the made-up unit under root; A01 and C01 get the unit's
        // persons plus the other person under a changed name, with his C01 rows.
        writer.AddStatement(high(), "D01",
            "SELECT D0107, D0101, D0121, D0127 FROM D01 WHERE " + InSubtree("D0107")
                + " UNION ALL SELECT :N, '外来的党组织', D0121, :R FROM D01 WHERE D0107 = :CODE",
            {{":CODE", unit}, {":N", made}, {":R", root}});
        writer.AddStatement(high(), "A01",
            "SELECT A0000, A0101, A0159, A0160 FROM A01 WHERE " + scope
                + " UNION ALL SELECT A0000, '冒名', A0159, A0160 FROM A01 WHERE A0000 = :O",
            {{":CODE", unit}, {":O", other}});
        writer.AddStatement(high(), "C01",
            "SELECT C01.A0000, C01.C0104 FROM C01 JOIN A01 ON A01.A0000 = C01.A0000 WHERE " + scope
                + " UNION ALL SELECT A0000, C0104 FROM C01 WHERE A0000 = :O",
            {{":CODE", unit}, {":O", other}});
        packages::TPackageInfo up;
        up.FromBytes(packages::TPackageHelper::DescriptorBytes(path("up.rar")));
        up.SetValue(packages::TPackageValue::TableNames, QString());
        writer.Save(up, path("outside.rar"));
    }
    const QStringList before = OrderedDump(high());
    const QString message = RefusalOf([&] { receive(high(), path("outside.rar"), TReceiveMode::InfoReceive, parent); });
    // The count is one D01 row, one A01 row and otherRows C01 rows, so with three C01 rows the
    // message states 5.
    EXPECT_TRUE(message.startsWith(QString("接收失败！\n数据包中有%1条记录不属于%2及其下级党组织，没有接收任何信息：\n")
                                       .arg(2 + otherRows)
                                       .arg(unit)))
        << message.toStdString();
    // Each refused row is listed on its own line as table, key column and value.
    for (const QString &row : {"D01 D0107=" + made, "A01 A0000=" + other, "C01 A0000=" + other})
        EXPECT_TRUE(message.split('\n').contains(row)) << row.toStdString() << "\n" << message.toStdString();
    EXPECT_EQ(OrderedDump(high()), before);
}

// The working copies are temporary tables of the receive's session: a
// server killed during a receive leaves no file of them behind.
TEST_F(UnitExchangeTest, TheWorkingCopiesAreTemporaryTables)
{
    exportUnit(high(), TExportKind::ReportUp, unit, path("up.rar"), run);
    // Records, when D01 is first inserted into, the relpersistence of the two working copies; 't'
    // there means temporary.
    high().exec("CREATE TABLE seen_copies (persistence \"char\")");
    high().exec("CREATE FUNCTION note_copies() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "INSERT INTO seen_copies SELECT relpersistence FROM pg_class WHERE relname IN ('d01_tmp', 'a01_tmp'); "
                "RETURN NULL; END $$");
    // Statement-level, so it fires once per insert statement; its RETURN NULL has no effect at
    // that level.
    high().exec("CREATE TRIGGER note_copies BEFORE INSERT ON D01 FOR EACH STATEMENT EXECUTE FUNCTION note_copies()");
    receive(high(), path("up.rar"), TReceiveMode::InfoReceive, parent);
    EXPECT_EQ(db::rowsAsText(high(), "SELECT DISTINCT persistence::text FROM seen_copies"),
        std::vector<QStringList>{QStringList{"t"}});
    // After the receive no relation ending in _tmp remains; the backslash keeps the underscore
    // literal in LIKE.
    EXPECT_EQ(high().scalar("SELECT count(*) FROM pg_class WHERE relname LIKE '%\\_tmp'").toInt(), 0);
}
