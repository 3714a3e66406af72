// The drawn sub-table job: its arguments, and the drawing window's changes
// made through it on the same rules, layout and store (a refused change
// saves nothing).
#include "main/admin/commands/SubTableCommand.h"
#include "platform/Database.h"
#include "reports/TemplateStore.h"
#include "support/TestCluster.h"
#include "support/ThrownMessage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Action = reports::TSubTableRequest::Action;

// Plain TEST with no connection: only ParseSubTable runs, and the first argument has to be the
// eight-digit RPTID.
TEST(SubTableJobArguments, AreCheckedBeforeAnythingRuns)
{
    const struct {
        QStringList args;
        QString error; // empty: accepted
    } cases[] = {
        {{"31000100", "show"}, {}},
        {{"31000100", "measure", "宾栏", "F1"}, {}},
        {{"31000100", "params", "--title", "表", "--auto-fit", "yes", "--data-width", "120"}, {}},
        {{"31000100", "export", "t.xlsx"}, {}},
        {{"3100", "show"}, "subtable needs RPTID, the sub-table's eight digits"},
        {{"31000100", "move", "主栏/a"}, "subtable move needs PATH TARGET"},
        {{"31000100", "show", "主栏"}, "subtable show needs nothing more"},
        {{"31000100", "add", "主栏", "--title", "T"}, "the layout options go with params"},
        {{"31000100", "params", "--landscape", "maybe"}, "--landscape is yes or no"},
        {{"31000100", "params", "--title-size", "big"}, "--title-size takes a whole number"},
        {{"31000100", "condition-delete", "0"}, "subtable condition-delete needs N, the condition's number from 1"},
        {{"31000100", "export", "t.xls"}, "subtable export writes a .xlsx file"},
        {{"31000100", "draw"},
            "subtable needs show, add, measure, move, rename, delete, up, down, group, block, condition-add, "
            "condition-delete, params or export"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            // An accepted case throws nothing, and its expected error must be empty.
            admin::ParseSubTable(c.args);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const admin::UsageError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
}

// Measure ids from the test data; each comment gives the name the item takes when the measure is
// drawn.
const QString kMembers = QStringLiteral("F0000001-0000-4000-8000-000000000001"); // 党员总数
const QString kFull = QStringLiteral("F0000001-0000-4000-8000-000000000002"); // 正式党员
const QString kWomen = QStringLiteral("F0000001-0000-4000-8000-000000000004"); // 女党员

// SetUp creates class 3100 and its sub-table 0100, so RPTID 31000100 exists before each test.
class SubTableJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        reports::TTemplateStore templates(db());
        reports::TTemplateClass c;
        c.ClassId = QStringLiteral("3100");
        c.Name = QStringLiteral("套表");
        c.MainTitle = QStringLiteral("标题");
        templates.CreateClass(c);
        templates.CreateSubTable(QStringLiteral("3100"), QStringLiteral("0100"), QStringLiteral("主表"), 0);
    }
    QStringList run(const QStringList &args)
    {
        QStringList lines;
        // The RPTID is prefixed to every call, and output holding line breaks is split into
        // separate lines.
        reports::RunSubTable(db(), admin::ParseSubTable(QStringList{QStringLiteral("31000100")} + args),
            [&](const QString &line) { lines += line.split(u'\n'); });
        return lines;
    }
    // What a save writes, to compare before and after a refused change.
    QString saved()
    {
        // Joins the item definitions in seq order, the number of rptsql rows and an md5 of the
        // template content, so an equal result before and after means no save was written.
        return db()
            .scalar(QStringLiteral("SELECT (SELECT string_agg(newname || ':' || usernum || ':' || novisible || "
                                   "isnewline, ',' ORDER BY seq) "
                                   "FROM rpttemplate_defines) || '|' || (SELECT count(*) FROM rptsql) || '|' || "
                                   "(SELECT md5(content) FROM rpttemplate WHERE rptid = '31000100')"))
            .toString();
    }
};

TEST_F(SubTableJobTest, TheWindowsChangesRunThroughTheJob)
{
    // New items are numbered in the order they are added: two adds give 新项目0 and 新项目1, and the add
    // under 新项目0 gives 新项目2; a measure adds an item named after it, such as 女党员.
    for (const QStringList &change : {QStringList{"add", "主栏"}, QStringList{"add", "主栏"},
             QStringList{"add", "主栏/新项目0"}, QStringList{"measure", "主栏", kWomen},
             QStringList{"measure", "宾栏", kMembers}, QStringList{"measure", "宾栏", kFull},
             QStringList{"rename", "主栏/新项目1", "合计"}, QStringList{"group", "主栏/新项目0"},
             QStringList{"block", "主栏/女党员"}, QStringList{"down", "宾栏/党员总数"},
             QStringList{"params", "--title", "O'Brien表", "--title-size", "18", "--landscape", "no"}})
        EXPECT_EQ(run(change), QStringList{"saved 31000100"}) << change.join(u' ').toStdString();

    // show prints the tree with two spaces per level and flags in brackets, then the table
    // conditions and the layout parameters.
    EXPECT_EQ(run({"show"}),
        (QStringList{"主栏", "  新项目0\t[通栏]", "    新项目2", "  合计", "  女党员\t[分栏,指标]", "宾栏",
            "  正式党员\t[指标]", "  党员总数\t[指标]", "表条件", "标题\tO'Brien表", "表号\t第表", "标题字号\t18",
            "内容字号\t12", "主栏宽度\t200", "主栏节点宽度\t60", "宾栏宽度\t250", "行序号宽度\t80",
            "自适应主宾栏宽度\t否", "表方向\t纵向打印"}));
    // Only the measure row meets the measure columns: one statement per cell.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rptsql").toInt(), 2);
    // The message states what the second block is; only the count is checked.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rptblock WHERE rptid = '31000100'").toInt(), 2)
        << "女党员 starts a block";
    // The title is stored exactly as typed, quote included.
    EXPECT_EQ(db().scalar("SELECT title FROM rpttemplate_attribute WHERE rptid = '31000100'").toString(), "O'Brien表");

    QTemporaryDir folder;
    const QString file = folder.filePath("主表.xlsx");
    // export prints "exported PATH"; the two bytes read below show that a zip was written.
    EXPECT_EQ(run({"export", file}), QStringList{"exported " + file});
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.read(2), "PK") << "a workbook (zip) was written";
}

TEST_F(SubTableJobTest, RefusedChangesSaveNothing)
{
    // Two items and a measure column, so the table has something saved to compare against.
    run({"add", "主栏"});
    run({"add", "主栏"});
    run({"measure", "宾栏", kMembers});
    const QString before = saved();
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{"rename", "主栏/新项目1", "新项目0"}, "项目名称: [ 新项目0 ] 已经在同级中存在！不能重名!"},
        {{"delete", "主栏/没有"}, "子表中没有项目：主栏/没有"},
        {{"add", "备注"}, "项目路径须以“主栏”或“宾栏”开头：备注"},
        {{"measure", "主栏", "NO-SUCH"}, "指标NO-SUCH不存在！"},
        {{"group", "主栏/新项目0"}, "此操作不适用于：主栏/新项目0"}, // a leaf cannot be a group
        {{"block", "宾栏/党员总数"}, "此操作不适用于：宾栏/党员总数"}, // only first-level row items
        {{"up", "主栏/新项目0"}, "此操作不适用于：主栏/新项目0"},
        {{"condition-add", kMembers}, "指标" + kMembers + "不能作为表条件"}, // the second catalogue level
        {{"condition-delete", "1"}, "没有第1个表条件"},
        {{"params", "--title-size", "13"}, "标题字号须为5,6,7,8,9,10,11,12,14,16,18,20,22,24,26,28,30,36,42,48,72之一"},
        {{"params", "--data-width", "1000"}, "宾栏宽度须为1到999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // Each refused change throws exactly c.message, and saved() stays equal to before.
        EXPECT_EQ(QString::fromStdString(ThrownMessage([&] { run(c.args); })), c.message);
        EXPECT_EQ(saved(), before);
    }
}

TEST_F(SubTableJobTest, AMeasureOfTheThirdLevelBecomesATableCondition)
{
    // L3 has kMembers as its parent, which puts it at the third level, the level a table condition
    // accepts; its condition is written with doubled quotes inside the SQL literal.
    db().exec("INSERT INTO t_manager_measure (measureid, measurename, parentid, remarks, condition, fromtable, "
              "iscategory, isstatistic, sortid) VALUES ('L3', '男党员', '"
        + kMembers + "', '', ' A01.A0104 = ''1'' ', 'A01', '0', '0', 999)");
    run({"add", "主栏"}); // a table without items is not saved
    EXPECT_EQ(run({"condition-add", "L3"}), QStringList{"saved 31000100"});
    const QStringList shown = run({"show"});
    EXPECT_TRUE(shown.contains("  1 男党员")) << shown.join(u'\n').toStdString();
    // The stored condition is the measure's text wrapped in parentheses, with the quotes single
    // again.
    EXPECT_EQ(db().scalar("SELECT sqlmuti FROM rpttemplate_defines WHERE conditiontype = '0'").toString(),
        "( A01.A0104 = '1' )");
    // The table's only condition is number 1, so after this delete none is left.
    run({"condition-delete", "1"});
    EXPECT_EQ(db().scalar("SELECT count(*) FROM rpttemplate_defines WHERE conditiontype = '0'").toInt(), 0);
}

// A measure's condition is copied into the count statements: one that is
// more than an expression is refused when it is drawn, and nothing is saved.
TEST_F(SubTableJobTest, AMeasureWhoseConditionIsMoreThanAnExpressionIsNotDrawn)
{
    // Its condition holds a ";" and further statements after the expression.
    db().exec("INSERT INTO t_manager_measure (measureid, measurename, parentid, remarks, condition, fromtable, "
              "iscategory, isstatistic, sortid) VALUES ('BAD', '渗透', '"
        + kFull
        + "', '', ' A01.A0104 = ''1'') > 0; COMMIT; CREATE TABLE planted_by_measure (x INT); SELECT (1 ', "
          "'A01', '0', '0', 999)");
    run({"add", "主栏"});
    run({"measure", "宾栏", kMembers});
    const QString before = saved();
    // Using the measure either as an item or as a table condition is refused with the same
    // message, and nothing is saved.
    for (const QStringList &change : {QStringList{"measure", "主栏", "BAD"}, QStringList{"condition-add", "BAD"}}) {
        SCOPED_TRACE(change.join(u' ').toStdString());
        EXPECT_THROWN_MESSAGE(run(change), "不是允许的表达式（不能含有语句分隔符“;”）");
        EXPECT_EQ(saved(), before);
    }
    // to_regclass returns NULL for a name that has no table, so this shows that the statements in
    // the condition never ran.
    EXPECT_TRUE(db().scalar("SELECT to_regclass('planted_by_measure') IS NULL").toBool());
}

} // namespace
