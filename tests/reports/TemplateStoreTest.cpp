// The report template store: classes, sub-tables and the family of tables
// a sub-table's number keys, renumbered and deleted together.
#include "reports/TemplateStore.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace reports;

namespace {

class TemplateStoreTest : public DatabaseTest {
protected:
    // The store is built after DatabaseTest::SetUp, on the connection that db() returns.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        store = std::make_unique<TTemplateStore>(db());
    }

    // A class that passes every check. Tests change one field of it to reach one refusal. The ISO
    // MakeTime is stored as "2007年01月01日".
    TTemplateClass templateClass(const QString &id, const QString &name)
    {
        TTemplateClass c;
        c.ClassId = id;
        c.Name = name;
        c.MainTitle = QStringLiteral("标题");
        c.MakeTime = QStringLiteral("2007-01-01");
        return c;
    }

    // One row in every table of the family, keyed by the sub-table number
    // (and through a binding and a filled report), plus a formula element
    // of another sub-table that reads this one.
    void seedFamily(const QString &id)
    {
        const QStringList inserts = {
            "INSERT INTO RPTBLOCK (RPTID, BLOCKID) VALUES (':ID', 1)",
            "INSERT INTO RPTMEASUREBIND (BINDID, RPTID) VALUES ('B:ID', ':ID')",
            "INSERT INTO RPTBINDMEASURE (BINDID, MEASUREID) VALUES ('B:ID', 'M1')",
            "INSERT INTO RPTDATASOURCE (RPTID) VALUES (':ID')",
            "INSERT INTO RPTSQL (RPTID, SQL) VALUES (':ID', 'SELECT 1')",
            "INSERT INTO RPTCHECKRULE (RPTID, CHECKID) VALUES (':ID', 1)",
            "INSERT INTO RPTFORMULA (RPTID, CHECKID) VALUES (':ID', 1)",
            "INSERT INTO RPTFORMULAELEMENT (RPTID, CHECKID, TABLENAME) VALUES (':ID', 1, ':ID')",
            "INSERT INTO RPTFORMULAELEMENT (RPTID, CHECKID, TABLENAME) VALUES ('99990100', 1, ':ID')",
            "INSERT INTO RPTCHECKRULERELATETABLE (RPTID, CHECKID, TABLENAME) VALUES (':ID', 1, ':ID')",
            "INSERT INTO RPTVARIABLE (RPTID, ID) VALUES (':ID', 1)",
            "INSERT INTO RPTCELL (RPTID) VALUES (':ID')",
            "INSERT INTO RPTREPORT (REPORTID, TEMID) VALUES ('R:ID', ':ID')",
            "INSERT INTO RPTREPORTDATA (REPORTID, VALUE) VALUES ('R:ID', '5')",
            "INSERT INTO RPTSINGLETMPCONDITION (RPTID) VALUES (':ID')",
            "INSERT INTO RPTCOMBINEFETCHCONDELEMENTS (RPTID) VALUES (':ID')",
            "INSERT INTO RPTTEMPLATE_DEFINES (RPTID, NEWNAME) VALUES (':ID', '行')",
            "INSERT INTO RPTTEMPLATE_DEFINE (RPTID, NEWNAME) VALUES (':ID', '行')",
            "INSERT INTO RPTALLFETCHCONDELE (CONID, RPTID) VALUES ('C:ID', ':ID')",
        };
        // sql is taken by value because replace changes the string in place. Every ":ID" becomes
        // the sub-table number, so 'B:ID' becomes, for example, 'B31000100'.
        for (QString sql : inserts)
            db().exec(sql.replace(QStringLiteral(":ID"), id));
    }

    // How many rows of each family column hold the number.
    QStringList familyCounts(const QString &id, const std::vector<TFamilyColumn> &columns = RenumberedColumns())
    {
        // Each entry reads like "RPTSQL.RPTID=1". Table and column names are spliced into the SQL
        // text, while the number itself is bound as :ID. The columns default to
        // RenumberedColumns().
        QStringList counts;
        for (const TFamilyColumn &c : columns)
            counts << QStringLiteral("%1.%2=%3")
                          .arg(QLatin1String(c.Table), QLatin1String(c.Column))
                          .arg(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :ID")
                                               .arg(QLatin1String(c.Table), QLatin1String(c.Column)),
                                       {{":ID", id}})
                                   .toInt());
        return counts;
    }

    // Every row of every family table, to compare before and after.
    QStringList everything()
    {
        QStringList all;
        // The first selected column is the table name, so rows of different tables never compare
        // equal. Ordering by the next two columns makes the lists independent of physical row
        // order.
        for (const TFamilyColumn &c : FamilyColumns())
            all << rows(QStringLiteral("SELECT '%1', t.* FROM %1 t ORDER BY 2, 3").arg(QLatin1String(c.Table)));
        return all;
    }

    void failOn(const QString &table)
    {
        // Creates the trigger function each call, so each test may call failOn only once.
        db().exec(QStringLiteral("CREATE FUNCTION test_fail() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION 'forced failure'; END $$"));
        // The trigger fires before any UPDATE or DELETE of the table, making a store operation
        // fail partway through.
        db().exec(QStringLiteral("CREATE TRIGGER test_fail BEFORE UPDATE OR DELETE ON %1 FOR EACH ROW "
                                 "EXECUTE FUNCTION test_fail()")
                      .arg(table));
    }

    std::unique_ptr<TTemplateStore> store;
};

TEST_F(TemplateStoreTest, ReservedNumbersAreResetWhenLeft)
{
    // The input is trimmed, and a number inside the reserved range is raised to 3100 with a
    // refusal message. A number of 3100 or more is kept with an empty message.
    const TClassNumberLeft reset = ClassNumberLeft(QStringLiteral(" 3099 "));
    EXPECT_EQ(reset.Number, "3100");
    EXPECT_EQ(reset.Message, "报表编号：0000 至 3099 为Corvane使用编号！请使用大于等于 3100 的编号！");
    const TClassNumberLeft kept = ClassNumberLeft(QStringLiteral("3100"));
    EXPECT_EQ(kept.Number, "3100");
    EXPECT_TRUE(kept.Message.isEmpty());
    // ClassDate pads the month and day to two digits. It returns an empty optional for month 13.
    EXPECT_EQ(ClassDate(QStringLiteral("2007-1-2")).value_or("none"), "2007年01月02日");
    EXPECT_FALSE(ClassDate(QStringLiteral("2007-13-01")));
}

TEST_F(TemplateStoreTest, ClassesAreCheckedInOrder)
{
    // The apostrophe in the name checks that quotes reach the database intact. The row read back
    // shows the defaults the store fills in.
    EXPECT_EQ(store->CreateClass(templateClass("3100", "O'Brien表")), "报表：[ O'Brien表 ] 保存成功！");
    EXPECT_EQ(rows("SELECT CLASSID, NAME, PARENT, MODIFIABLE, MODIPASSWORD, MAKETIME, PAPERSIZE, TYPE "
                   "FROM RPTTEMPLATECLASS"),
        QStringList({"3100|O'Brien表|0|1|user|2007年01月01日|A4|2"}));

    struct Case {
        const char *name;
        TTemplateClass value;
        const char *message;
    };
    auto with = [&](auto change) {
        TTemplateClass c = templateClass("3200", "新表");
        change(c);
        return c;
    };
    // Each case breaks one field of an otherwise valid class numbered 3200. The message tells
    // which check fired first, and the class count staying at one shows nothing was stored.
    const std::vector<Case> refusals = {
        {"no number", with([](auto &c) { c.ClassId.clear(); }), "报表编号不能为空请输入！"},
        {"three digits", with([](auto &c) { c.ClassId = "310"; }), "报表编号必须为4位数字！请重新输入！"},
        {"letters", with([](auto &c) { c.ClassId = "31a0"; }), "报表编号必须为4位数字！请重新输入！"},
        {"reserved", with([](auto &c) { c.ClassId = "3099"; }),
            "报表编号：0000 至 3099 为Corvane使用编号！请使用大于等于 3100 的编号！"},
        {"no name", with([](auto &c) { c.Name = " "; }), "报表名称不能为空，表输入！"},
        {"no title", with([](auto &c) { c.MainTitle.clear(); }), "标题一不能为空！请输入！"},
        {"bad date", with([](auto &c) { c.MakeTime = "明天"; }), "制表时间格式错误！正确的格式如：<2007-01-01> "},
        {"number taken", with([](auto &c) { c.ClassId = "3100"; }),
            "已经存在编号为：[3100] 的报表！报表编号重复！请重新输入！"},
        {"name taken", with([](auto &c) { c.Name = "O'Brien表"; }),
            "报表名称为：[ O'Brien表 ]的报表已经存在！请重新输入报表名称！"},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store->CreateClass(c.value); }), std::string(c.message));
        EXPECT_EQ(store->Classes().size(), 1u);
    }

    // A second class, so a rename can collide with the first class's name.
    store->CreateClass(templateClass("3200", "第二"));
    TTemplateClass renamed = store->ReadClass("3200");
    renamed.Name = "O'Brien表";
    // Renaming onto another class's name is refused. A free name is accepted and persisted.
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store->EditClass(renamed); }),
        "报表名称：[ O'Brien表 ]已经存在！请重新输入！");
    renamed.Name = "D'Arcy表";
    EXPECT_EQ(store->EditClass(renamed), "报表: [ D'Arcy表 ]修改成功！");
    EXPECT_EQ(store->ReadClass("3200").Name, "D'Arcy表");
}

TEST_F(TemplateStoreTest, AClassWithSubTablesCannotBeDeleted)
{
    store->CreateClass(templateClass("3100", "套表"));
    // The sub-table's RPTID is the class number followed by the sub-table number: "3100" + "0100"
    // = "31000100". The attribute row gets default sizes and widths, with the data source as
    // passed (2).
    store->CreateSubTable("3100", "0100", "O'Brien表", 2);
    EXPECT_EQ(rows("SELECT RPTID, VERSION, NAME, TYPE FROM RPTTEMPLATE"), QStringList({"31000100|1|O'Brien表|3100"}));
    EXPECT_EQ(rows("SELECT RPTID, TEMPTYPE, TITLESIZE, CONTENTSIZE, BINBIGSIZE, ZHUBIGSIZE, ZHUSMALLSIZE, SORTWIDTH, "
                   "TITLE, SORTNAME, DATASOURCE FROM RPTTEMPLATE_ATTRIBUTE"),
        QStringList({"31000100|0|16|12|250|200|60|80|O'Brien表|第表|2"}));
    // The refusal leaves the class in place. Deleting its only sub-table first lets the same call
    // succeed.
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store->DeleteClass("3100"); }),
        "套表：[ 套表 ]下有子表存在！请先删除其子表！");
    EXPECT_EQ(store->Classes().size(), 1u);
    store->DeleteSubTable("31000100");
    EXPECT_EQ(store->DeleteClass("3100"), "套表：[ 套表 ]已被成功删除！");
    EXPECT_TRUE(store->Classes().empty());
}

TEST_F(TemplateStoreTest, SubTableNumbersAndNamesAreChecked)
{
    store->CreateClass(templateClass("3100", "套表"));
    store->CreateSubTable("3100", "0100", "主表", 0);
    store->CreateSubTable("3100", "0201", "名册", 0);
    struct Case {
        const char *name;
        QString number;
        QString subName;
        const char *message;
    };
    // Each refused create leaves the class with its two sub-tables.
    const std::vector<Case> refusals = {
        {"no name", "0300", " ", "请填写子表名称"},
        {"short number", "030", "新表", "子表编号长度不够"},
        {"letters", "03a0", "新表", "含有非数字字符，请重新填写"},
        {"number taken", "0100", "新表", "已经存在此子表编号，请更换"},
        {"name taken", "0300", "主表", "子表名称为：[主表] 的子表已经存在！请重新输入子表名称！"},
    };
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store->CreateSubTable("3100", c.number, c.subName, 0); }),
            std::string(c.message));
        EXPECT_EQ(store->SubTables("3100").size(), 2u);
    }
    // No class 4000 exists, so the create is refused before the number is checked.
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store->CreateSubTable("4000", "0100", "x", 0); }),
        "请选择新增的子表所在的套表！");

    // Renaming keeps its own number and name free; the kind cannot change.
    EXPECT_EQ(store->ChangeSubTable("31000100", "0100", "主表", 0), "");
    // The kind follows the number: 0100 and 0200 give one kind, and 0101 and 0201 the other, so
    // each change across kinds is refused.
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store->ChangeSubTable("31000100", "0101", "主表", 0); }),
        "子表原为主表，不可改为名册");
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store->ChangeSubTable("31000201", "0200", "名册", 0); }),
        "子表原为名册，不可改为主表");
    EXPECT_EQ(ThrownMessage<TTemplateRefusal>([&] { store->ChangeSubTable("31000201", "0100", "名册", 0); }),
        "已经存在此子表编号，请更换");
    // Changing the data source from 0 to 1 returns a notice instead of an empty string. The new
    // name and source are still saved.
    EXPECT_EQ(store->ChangeSubTable("31000201", "0201", "O'Brien名册", 1),
        "您修改了次子表的数据源 ，此时并不能立即反应在取数条件中，重新打开此子表，保存一遍即可。");
    EXPECT_EQ(rows("SELECT A.NAME, B.DATASOURCE FROM RPTTEMPLATE A JOIN RPTTEMPLATE_ATTRIBUTE B USING (RPTID) "
                   "WHERE RPTID = '31000201'"),
        QStringList({"O'Brien名册|1"}));
}

TEST_F(TemplateStoreTest, RenumberingMovesTheWholeFamily)
{
    store->CreateClass(templateClass("3100", "套表"));
    store->CreateSubTable("3100", "0100", "主表", 0);
    seedFamily("31000100");
    // Proves the seeding reached every renumbered column before the move.
    const QStringList seeded = familyCounts("31000100");
    for (const QString &count : seeded)
        EXPECT_FALSE(count.endsWith("=0")) << count.toStdString();

    // Moving from 0100 to 0200 must empty every column under the old number and show the same
    // counts under the new one.
    store->ChangeSubTable("31000100", "0200", "主表", 0);
    for (const QString &count : familyCounts("31000100"))
        EXPECT_TRUE(count.endsWith("=0")) << count.toStdString();
    EXPECT_EQ(familyCounts("31000200"), seeded);
    ASSERT_TRUE(store->FindSubTable("31000200"));
    EXPECT_EQ(store->FindSubTable("31000200")->KindText(), "手添表");
    // Rows reached through a binding or a filled report keep their keys.
    EXPECT_EQ(rows("SELECT BINDID FROM RPTBINDMEASURE"), QStringList({"B31000100"}));
    EXPECT_EQ(rows("SELECT REPORTID FROM RPTREPORTDATA"), QStringList({"R31000100"}));
}

// The snapshot covers every family table, so any partial update would show as a difference.
TEST_F(TemplateStoreTest, AFailedRenumberLeavesEveryTableAsItWas)
{
    store->CreateClass(templateClass("3100", "套表"));
    store->CreateSubTable("3100", "0100", "主表", 0);
    seedFamily("31000100");
    const QStringList before = everything();
    // RPTSQL is moved after the sub-table itself, its blocks and bindings.
    failOn("RPTSQL");
    // The trigger's error text reaches the caller, and the unchanged snapshot shows that the
    // tables moved before RPTSQL were rolled back.
    EXPECT_THROWN_MESSAGE(store->ChangeSubTable("31000100", "0200", "主表", 0), "forced failure");
    EXPECT_EQ(everything(), before);
}

TEST_F(TemplateStoreTest, DeletingASubTableLeavesNoFamilyRow)
{
    store->CreateClass(templateClass("3100", "套表"));
    store->CreateSubTable("3100", "0100", "主表", 0);
    store->CreateSubTable("3100", "0200", "另一表", 0);
    seedFamily("31000100");
    seedFamily("31000200");

    const QStringList before = everything();
    // Failing on RPTTEMPLATE_DEFINE aborts the delete, and both seeded families must survive it
    // whole.
    failOn("RPTTEMPLATE_DEFINE");
    EXPECT_THROWN_MESSAGE(store->DeleteSubTable("31000100"), "forced failure");
    EXPECT_EQ(everything(), before);
    // The trigger is dropped so the real delete below can run. Its function stays, which does no
    // harm since it is no longer called.
    db().exec("DROP TRIGGER test_fail ON RPTTEMPLATE_DEFINE");

    const QStringList other = familyCounts("31000200", FamilyColumns());
    store->DeleteSubTable("31000100");
    for (const QString &count : familyCounts("31000100", FamilyColumns()))
        EXPECT_TRUE(count.endsWith("=0")) << count.toStdString();
    // Unlike a renumbering, deletion also removes the binding-measure and report-data rows reached
    // through the sub-table's binding and report.
    EXPECT_EQ(rows("SELECT BINDID FROM RPTBINDMEASURE"), QStringList({"B31000200"}));
    EXPECT_EQ(rows("SELECT REPORTID FROM RPTREPORTDATA"), QStringList({"R31000200"}));
    // The other sub-table keeps every row.
    EXPECT_EQ(familyCounts("31000200", FamilyColumns()), other);
}

} // namespace
