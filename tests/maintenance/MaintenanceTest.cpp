/*
 * Tests the maintenance routines against a seeded database: listing business tables from the
 * metadata, deleting one person or unit from every table, previewing and running the integrity
 * repair, initialisation and table analysis, and the system administration menu's visibility and
 * command mapping for each installation kind. The fixture seeds units, persons and child rows so
 * that each repair finding has a known count. Helpers read tables back as sorted text, so a test
 * can compare the whole state before and after a call. Answers are queued on ScriptedUi before
 * each call, and its texts list the messages shown, in order.
 */
#include "context/User.h"
#include "maintenance/BusinessTables.h"
#include "maintenance/Maintenance.h"
#include "maintenance/MaintenanceActions.h"
#include "maintenance/SysAdminMenu.h"
#include "manage/FunctionMenu.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <map>

using maintenance::TableKind;

namespace {

// 001 with a proper branch 001.001 and a misfit 001.01 (one section too
// short), persons in both, one with a status outside 1 to 7, one without
// its C09 row, and an A02 row of a person who does not exist.
class MaintenanceTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The keys match the cases in the class comment: lost1 and lost2 sit in 001.01, odd has
        // status 8, nocard has no C09 row, and A02's nobody has no A01 row. good's C09 row has a
        // NULL C0921, which the repair test expects to be gone afterwards.
        db().exec(QStringLiteral(
            "INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001', '总支', ''), ('001.001', '一支部', '001'),"
            " ('001.01', '错码支部', '001');"
            "INSERT INTO D05 (D0107) VALUES ('001.01'), ('001.001');"
            "INSERT INTO A01 (A0000, A0101, A0160, A0159) VALUES"
            " ('good', '张三', '001.001', '5'), ('nocard', '赵六', '001.001', '4'),"
            " ('lost1', '李四', '001.01', '5'), ('lost2', '王五', '001.01', '1'),"
            " ('odd', '孙七', '001.001', '8');"
            "INSERT INTO C09 (A0000, C0921) VALUES ('good', NULL), ('lost1', ''), ('odd', '');"
            "INSERT INTO A02 (A0000) VALUES ('good'), ('lost2'), ('nobody')"));
        // The user starts on the branch so that initialisation can be seen clearing both
        // PartyOrgID and OrgName.
        user.PartyOrgID = QStringLiteral("001.001");
        user.OrgName = QStringLiteral("一支部");
    }
    // Renders every row of a table as text, sorted and joined by '|', so two snapshots are equal
    // exactly when the contents match. An empty table gives NULL from string_agg, which reads back
    // as an empty string.
    QString rows(const char *table)
    {
        return db()
            .scalar(
                QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY t::text) FROM %1 t").arg(QLatin1String(table)))
            .toString();
    }
    // Takes one line per seeded table, so an empty database gives five newlines and nothing else.
    QString state()
    {
        QString all;
        for (const char *table : {"D01", "D05", "A01", "A02", "C09"})
            all += rows(table) + QLatin1Char('\n');
        return all;
    }
    // Lists one column's values sorted and comma-joined, which shows exactly which keys survived a
    // deletion.
    QString keys(const char *column, const char *table)
    {
        return db()
            .scalar(QStringLiteral("SELECT string_agg(%1, ',' ORDER BY %1) FROM %2")
                        .arg(QLatin1String(column), QLatin1String(table)))
            .toString();
    }

    ScriptedUi ui;
    TUser user;
};

TEST_F(MaintenanceTest, BusinessTablesAreTheMetadatasTablesThatExist)
{
    // A77 is listed in OS_TABLE but has no table, so the result must be the metadata filtered by
    // which tables exist.
    db().exec(QStringLiteral("INSERT INTO OS_TABLE (NAME, CAPTION, BUSINESSTYPE) VALUES ('A77', '未建的表', 'A')"));
    EXPECT_EQ(maintenance::businessTables(db(), TableKind::Unit), (QStringList{"D01", "D05", "D16", "D30"}));
    const QStringList persons = maintenance::businessTables(db(), TableKind::Person);
    EXPECT_EQ(persons.mid(0, 6), (QStringList{"A01", "A02", "A06", "A08", "A14", "A98"}));
    EXPECT_TRUE(persons.contains("C09"));
    EXPECT_FALSE(persons.contains("A77"));
    // Without a kind, the person tables come first and the unit tables follow.
    EXPECT_EQ(maintenance::businessTables(db()), persons + maintenance::businessTables(db(), TableKind::Unit));
}

TEST_F(MaintenanceTest, DeleteEverywhereTouchesOnlyThatPersonOrUnit)
{
    // The return value is the total number of rows removed across all tables, not the number of
    // tables touched.
    EXPECT_EQ(maintenance::deletePersonEverywhere(db(), QStringLiteral("good")), 3); // A01, A02, C09
    EXPECT_EQ(keys("A0000", "A01"), QStringLiteral("lost1,lost2,nocard,odd"));
    EXPECT_EQ(keys("A0000", "A02"), QStringLiteral("lost2,nobody"));
    EXPECT_EQ(keys("A0000", "C09"), QStringLiteral("lost1,odd"));
    EXPECT_EQ(maintenance::deleteUnitEverywhere(db(), QStringLiteral("001.01")), 2); // D01, D05
    EXPECT_EQ(keys("D0107", "D01"), QStringLiteral("001,001.001"));
    EXPECT_EQ(keys("D0107", "D05"), QStringLiteral("001.001"));
    // A key with quotes is a value, not SQL.
    const QString before = state();
    EXPECT_EQ(maintenance::deletePersonEverywhere(db(), QStringLiteral("x' OR '1'='1")), 0);
    EXPECT_EQ(state(), before);
}

TEST_F(MaintenanceTest, IntegrityRepairRemovesTheMisfitUnitsPersonsAndOrphansOnce)
{
    maintenance::IntegrityRepair repair(db());
    const QString before = state();
    // preview only reads, so the snapshot must be unchanged; it reports persons by their A0101
    // name.
    const maintenance::TRepairFindings preview = repair.preview();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(preview.units, QStringList{QStringLiteral("001.01")});
    // Three persons are affected: lost1 and lost2 through the misfit unit, and odd through its
    // status of 8.
    EXPECT_EQ(preview.persons.size(), 3);
    for (const char *name : {"李四", "王五", "孙七"})
        EXPECT_TRUE(preview.persons.contains(QString::fromUtf8(name))) << name;
    EXPECT_EQ(preview.orphanRows, 4); // C09 of lost1 and odd, A02 of lost2 and nobody
    // The single person missing a C09 row is nocard.
    EXPECT_EQ(preview.missingC09, 1);

    maintenance::TRepairFindings seen;
    // run hands its findings to the callback before changing anything; returning true lets it go
    // ahead.
    const maintenance::TRepairFindings done = repair.run([&](const maintenance::TRepairFindings &f) {
        seen = f;
        return true;
    });
    EXPECT_EQ(seen.units, preview.units);
    EXPECT_EQ(done.persons, preview.persons);
    EXPECT_EQ(keys("D0107", "D01"), QStringLiteral("001,001.001"));
    EXPECT_EQ(keys("D0107", "D05"), QStringLiteral("001.001"));
    EXPECT_EQ(keys("A0000", "A01"), QStringLiteral("good,nocard"));
    EXPECT_EQ(keys("A0000", "A02"), QStringLiteral("good"));
    // good and nocard each have exactly one C09 row afterwards, so nocard's row was added rather
    // than skipped.
    EXPECT_EQ(rows("C09").count(QStringLiteral("(good,")) + rows("C09").count(QStringLiteral("(nocard,")), 2);
    // NULL values in C0921 are replaced as well, which covers good's seeded row.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM C09 WHERE C0921 IS NULL")).toInt(), 0);

    // A second preview finds nothing, so one run leaves nothing for a later run to do.
    EXPECT_TRUE(repair.preview().isEmpty()) << repair.preview().summary().toStdString();
}

TEST_F(MaintenanceTest, IntegrityRepairDeclinedOrFailingChangesNothing)
{
    const QString before = state();
    maintenance::IntegrityRepair repair(db());
    // A declining callback yields empty findings and leaves every table as it was.
    EXPECT_TRUE(repair.run([](const maintenance::TRepairFindings &) { return false; }).isEmpty());
    EXPECT_EQ(state(), before);

    // The unit tables are emptied after the person tables: a refusal there
    // must take back the persons already deleted.
    db().exec(QStringLiteral(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '不许删除'; END $$;"
        "CREATE TRIGGER refuse_d05 BEFORE DELETE ON D05 FOR EACH ROW EXECUTE FUNCTION refuse()"));
    ui.answer(IUiService::Answer::Ok);
    // The single Ok answers the findings question. The second text must be the failure message
    // carrying the trigger's error, and all deletions must be undone together.
    EXPECT_FALSE(maintenance::repairIntegrity(ui, db()));
    ASSERT_EQ(ui.texts().size(), 2);
    EXPECT_TRUE(ui.texts()[1].startsWith(QStringLiteral("信息整理失败！\n"))) << ui.texts()[1].toStdString();
    EXPECT_TRUE(ui.texts()[1].contains(QStringLiteral("不许删除"))) << ui.texts()[1].toStdString();
    EXPECT_EQ(state(), before);
}

TEST_F(MaintenanceTest, InitialisationCancelledAtEitherQuestionChangesNothing)
{
    const QString before = state();
    // With cancelAt 0 the first question is cancelled; with 1 the first is answered Ok and the
    // second cancelled. In both cases exactly cancelAt + 1 texts are shown, so nothing is asked
    // after the cancel.
    for (int cancelAt : {0, 1}) {
        ScriptedUi caseUi;
        for (int i = 0; i < cancelAt; ++i)
            caseUi.answer(IUiService::Answer::Ok);
        caseUi.answer(IUiService::Answer::Cancel);
        EXPECT_FALSE(maintenance::initialise(caseUi, db(), user));
        EXPECT_EQ(caseUi.texts().size(), cancelAt + 1);
        EXPECT_EQ(state(), before) << cancelAt;
        EXPECT_EQ(user.PartyOrgID, QStringLiteral("001.001"));
    }
    ui.answer(IUiService::Answer::Ok);
    ui.answer(IUiService::Answer::Ok);
    // The row count of SYS_OPERATE is taken first, because initialisation must leave that table
    // untouched.
    const int users = db().scalar(QStringLiteral("SELECT count(*) FROM SYS_OPERATE")).toInt();
    EXPECT_TRUE(maintenance::initialise(ui, db(), user)) << ui.texts().join('\n').toStdString();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("初始化成功！"));
    // All five seeded tables are empty after a confirmed initialisation.
    EXPECT_EQ(state(), QStringLiteral("\n\n\n\n\n"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM SYS_OPERATE")).toInt(), users);
    EXPECT_EQ(user.PartyOrgID, QString());
    EXPECT_EQ(user.OrgName, QString());
}

TEST_F(MaintenanceTest, QuickTidyAnalysesEveryBusinessTable)
{
    ui.answer(IUiService::Answer::Ok);
    EXPECT_TRUE(maintenance::quickTidy(ui, db()));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("信息整理完成！"));
    // ANALYZE records the row counts in the catalogue.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT reltuples::int FROM pg_class WHERE relname = 'a01'")).toInt(), 5);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT reltuples::int FROM pg_class WHERE relname = 'd01'")).toInt(), 3);
}

TEST_F(MaintenanceTest, TidyRefusesToRunInsideATransaction)
{
    // PostgreSQL refuses VACUUM inside a transaction block, so analysing with Vacuum must throw
    // first while this transaction is open.
    db::Transaction transaction(db());
    EXPECT_THROWN_MESSAGE(
        maintenance::analyseBusinessTables(db(), db::SpaceRecovery::Vacuum), "outside a transaction");
}

TEST_F(MaintenanceTest, FullTidyRepairsAfterAsking)
{
    // fullTidy asks twice: once to start the tidy, and once to confirm the repair findings.
    ui.answer(IUiService::Answer::Ok); // the tidy
    ui.answer(IUiService::Answer::Ok); // the repair's findings
    EXPECT_TRUE(maintenance::fullTidy(ui, db())) << ui.texts().join('\n').toStdString();
    // The findings question repeats the preview counts: 1 unit, 3 persons, 4 orphan rows and 1
    // person missing C09.
    EXPECT_EQ(ui.texts()[1],
        QStringLiteral("信息完整性检测发现：\n将删除不完整的党组织：1个\n将删除人员：3人\n"
                       "将删除无主的子表记录：4条\n将为1名缺少流动党员信息的人员补充该信息\n"
                       "确定要删除不完整的信息并补充缺少的信息吗？"));
    EXPECT_EQ(keys("A0000", "A01"), QStringLiteral("good,nocard"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("信息整理完成！"));
}

// Persons only missing their C09 row: the question says that it adds
// them and asks nothing about deleting, and nothing is deleted.
TEST_F(MaintenanceTest, ARepairThatOnlyAddsSaysSo)
{
    // Only good and nocard remain, both without C09 rows, so the repair finds nothing to delete
    // and two rows to add.
    db().exec(
        QStringLiteral("DELETE FROM A02; DELETE FROM C09; DELETE FROM A01 WHERE A0000 IN ('lost1', 'lost2', 'odd');"
                       "DELETE FROM D05 WHERE D0107 = '001.01'; DELETE FROM D01 WHERE D0107 = '001.01'"));
    ui.answer(IUiService::Answer::Ok);
    EXPECT_TRUE(maintenance::repairIntegrity(ui, db())) << ui.texts().join('\n').toStdString();
    // With nothing to delete, the deletion lines and the deletion question are left out; the count
    // 2 is good and nocard.
    EXPECT_EQ(ui.texts().first(),
        QStringLiteral("信息完整性检测发现：\n将为2名缺少流动党员信息的人员补充该信息\n确定要补充缺少的信息吗？"));
    EXPECT_EQ(keys("A0000", "A01"), QStringLiteral("good,nocard"));
    EXPECT_EQ(keys("A0000", "C09"), QStringLiteral("good,nocard"));
}

} // namespace

namespace {

// The standard function table's group 24 as each installation kind shows it.
class SysAdminMenuTest : public DatabaseTest {
protected:
    // Loads group 24 of the function table and keys each action by its Number; if a number
    // repeats, the last entry wins.
    std::map<int, maintenance::TSysAdminAction> actions(TVersionType kind)
    {
        std::map<int, maintenance::TSysAdminAction> byNumber;
        for (const auto &a : maintenance::SysAdminActions(TFunctionMenu::Load(db(), 24), kind))
            byNumber[a.Number] = a;
        return byNumber;
    }
};

TEST_F(SysAdminMenuTest, EachKindHidesItsEntriesAndNamesThePasswordEntry)
{
    // These entries are hidden only on a network client.
    const std::vector<int> clientLacks = {2422, 2424, 2426, 2427, 2461};
    const struct {
        TVersionType kind;
        bool tidyShown;
        bool transferShown; // 241
        bool networkBackupShown; // 2410
        const char *rightsCaption;
    } cases[] = {{TVersionType::vtSingle, true, true, true, "修改密码"},
        {TVersionType::vtNetWorkClient, false, false, true, "修改密码"},
        {TVersionType::vtNetWorkServer, true, false, false, "权限管理"},
        {TVersionType::vtArea, true, true, true, "权限管理"}};
    for (const auto &c : cases) {
        const auto menu = actions(c.kind);
        for (int number : clientLacks) {
            ASSERT_TRUE(menu.count(number)) << number;
            EXPECT_EQ(menu.at(number).Visible, c.tidyShown) << int(c.kind) << " " << number;
        }
        EXPECT_EQ(menu.at(241).Visible, c.transferShown) << int(c.kind);
        EXPECT_EQ(menu.at(2410).Visible, c.networkBackupShown) << int(c.kind);
        // Entry 2441 is visible for every kind.
        EXPECT_TRUE(menu.at(2441).Visible) << int(c.kind);
        EXPECT_EQ(menu.at(2471).Caption.trimmed(), QString::fromUtf8(c.rightsCaption)) << int(c.kind);
    }
}

TEST_F(SysAdminMenuTest, EveryEntryWithAnActionHasSomethingToDo)
{
    // Headings and separators aside, each entry is handled here or names the
    // window it opens.
    for (const auto &[number, action] : actions(TVersionType::vtSingle)) {
        const maintenance::TSysAdminCommand command = maintenance::SysAdminCommand(number);
        // An entry that opens another window must also name a caption for that window.
        if (command == maintenance::TSysAdminCommand::OtherWindow)
            EXPECT_FALSE(maintenance::OtherWindowCaption(number, TVersionType::vtSingle).isEmpty()) << number;
        // Numbers below 250 are group headings, and 2410 and "-" captions count as headings too.
        // None of these needs a command.
        const bool heading = number < 250 || number == 2410 || action.Caption == QLatin1String("-");
        EXPECT_TRUE(heading || command != maintenance::TSysAdminCommand::None) << number;
    }
    EXPECT_EQ(maintenance::SysAdminCommand(2422), maintenance::TSysAdminCommand::QuickTidy);
    EXPECT_EQ(maintenance::SysAdminCommand(2442), maintenance::TSysAdminCommand::Restore);
}

} // namespace
