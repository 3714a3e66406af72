// The administration tool's measure and template jobs on a connection:
// arguments, and the same catalogue and store the windows use.
#include "query/QueryFixture.h"
#include "support/ThrownMessage.h"

#include "main/admin/commands/MeasureCommand.h"
#include "main/admin/commands/TemplateCommand.h"
#include "query/MeasureCatalog.h"
#include "query/MeasureDraft.h"
#include "query/OperatorTexts.h"

namespace {

// measure() and templates() parse the arguments and run the job in-process on the test connection,
// collecting output lines in order. A parse error throws before anything runs.
class MeasureTemplateJobTest : public QueryDatabaseTest {
protected:
    QStringList measure(const QStringList &args)
    {
        QStringList lines;
        // The callback receives one output line at a time, appended in the order the job writes
        // them.
        query::RunMeasure(db(), admin::ParseMeasure(args), [&](const QString &line) { lines << line; });
        return lines;
    }
    QStringList templates(const QStringList &args)
    {
        QStringList lines;
        reports::RunTemplate(db(), admin::ParseTemplate(args), [&](const QString &line) { lines << line; });
        return lines;
    }
};

TEST(MeasureTemplateJobArguments, AreCheckedBeforeAnythingRuns)
{
    // An empty error means the list must parse; otherwise UsageError must carry exactly that text.
    // The parser does not check that brackets balance: "( ... )) or" is accepted. A condition
    // missing its value, or with the link "nor", is refused.
    const struct {
        QStringList args;
        QString error; // empty: accepted
    } measures[] = {
        {{"list"}, {}},
        {{"list", "--fixed"}, {}},
        {{"test", "ID"}, {}},
        {{"category-create", "新集", "--parent", "P"}, {}},
        {{"test"}, "measure test needs an id"},
        {{"show", "ID", "--fixed"},
            "measure needs list, show ID, test ID, create NAME, change ID, delete ID, category-create NAME or "
            "category-delete ID"},
        {{"list", "--parent", "P"},
            "measure needs list, show ID, test ID, create NAME, change ID, delete ID, category-create NAME or "
            "category-delete ID"},
        {{"category-create"}, "measure category-create needs a name"},
        {{"create", "名", "--category", "C", "--condition", "( A01.A0104 coEqual 2 )) or"}, {}},
        {{"change", "ID", "--name", "新名"}, {}},
        {{"create", "名", "--condition", "A01.A0104 coEqual 2"},
            "measure create needs --category and at least one --condition"},
        {{"create", "名", "--category", "C"}, "measure create needs --category and at least one --condition"},
        {{"change", "ID", "--category", "C"}, "measure change keeps the measure's category"},
        {{"change", "ID", "--condition", "A01.A0104 coEqual"},
            "measure: the condition \"A01.A0104 coEqual\" is not [( ...] SET.ITEM [FUNCTION] OPERATOR [VALUE] "
            "[) ...] [and|or]"},
        {{"change", "ID", "--condition", "A01.A0104 coEqual 2 nor"},
            "measure: the condition \"A01.A0104 coEqual 2 nor\" is not [( ...] SET.ITEM [FUNCTION] OPERATOR [VALUE] "
            "[) ...] [and|or]"},
        {{"run"},
            "measure needs list, show ID, test ID, create NAME, change ID, delete ID, category-create NAME or "
            "category-delete ID"},
    };
    // If parsing succeeds for a case that expects an error, the EXPECT_TRUE on the empty error
    // fails.
    for (const auto &c : measures) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            admin::ParseMeasure(c.args);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const admin::UsageError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
    // --kind accepts 0 to 3. class delete takes only the number, and a sub-table's name is
    // positional, not --name.
    const struct {
        QStringList args;
        QString error;
    } templates[] = {
        {{"class", "list"}, {}},
        {{"class", "create", "3100", "表", "--title", "T"}, {}},
        {{"sub-table", "change", "31000100", "0200", "--kind", "2"}, {}},
        {{"class", "create", "3100"}, "template class create needs NUMBER NAME --title TEXT"},
        {{"class", "delete", "3100", "--kind", "1"}, "template class delete needs NUMBER"},
        {{"sub-table", "create", "3100", "0100", "名", "--kind", "4"}, "template: --kind takes 0 to 3"},
        {{"sub-table", "create", "3100", "0100", "名", "--name", "x"},
            "template sub-table create takes its name as an argument"},
        {{"sub-table", "renumber", "31000100"},
            "template needs class list|create|delete or sub-table list|create|change|delete"},
    };
    for (const auto &c : templates) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            admin::ParseTemplate(c.args);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const admin::UsageError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
}

TEST_F(MeasureTemplateJobTest, MeasuresAreListedTestedAndManaged)
{
    // Lines are tab-separated: kind, id, name, parent id and main table. Without --fixed the fixed
    // measures are left out.
    const QStringList fixed = measure({"list", "--fixed"});
    EXPECT_TRUE(fixed.contains("measure\tF0000001-0000-4000-8000-000000000002\t正式党员\t"
                               "2D6F4E1A-6C1B-4B8E-9E51-0F3A7C2B9D10\tA01"));
    EXPECT_FALSE(measure({"list"}).join('\n').contains("正式党员"));
    EXPECT_EQ(measure({"show", "F0000001-0000-4000-8000-000000000002"}).value(2), "maintable\tA01");
    EXPECT_EQ(measure({"test", "F0000001-0000-4000-8000-000000000002"}).value(1), "rows\t3");
    EXPECT_THROWN_MESSAGE(measure({"test", "NOSUCH"}), "指标NOSUCH不存在！");

    // The apostrophes in the name and remarks must be stored and read back unchanged. The name is
    // then reused to check the duplicate refusal.
    const QString category = measure({"category-create", "O'Brien集", "--remarks", "它's"}).value(0);
    EXPECT_EQ(query::TMeasureCatalog(db()).Find(category).MeasureName, "O'Brien集");
    EXPECT_EQ(ThrownMessage<query::TMeasureRefusal>([&] {
        measure({"category-create", "O'Brien集"});
    }),
        "指标集名称：O'Brien集 已经存在！不能重复！请检查！");
    EXPECT_EQ(ThrownMessage<query::TMeasureRefusal>([&] {
        measure({"delete", "F0000001-0000-4000-8000-000000000002"});
    }),
        "固定指标不能删除！");
    // category-delete prints "deleted" followed by the id.
    EXPECT_EQ(measure({"category-delete", category}), QStringList({"deleted " + category}));
}

TEST_F(MeasureTemplateJobTest, ASavedMeasureRunsItsSqlTest)
{
    const QString category = measure({"category-create", "集"}).value(0);
    query::TMeasureCatalog catalog(db());
    // BUILDERID 'M1' ties this condition to the measure row inserted next. MODELFLAG 'MEASURE'
    // marks it as a measure condition.
    db().exec("INSERT INTO SQL_CONDITION (BUILDERID, ORDERNUM, TABLENAME, FIELDNAME, OPERATOR, CONDITIONLINK, VALUE, "
              "MODELFLAG, VALUETYPE) VALUES ('M1', 1, 'A01', 'A0159', 'coEqual', 'clAnd', '5', 'MEASURE', 'cvNormal')");
    db().exec("INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, MAINTABLE, ISSTATISTIC, "
              "SORTID) VALUES ('M1', '正式', '"
        + category + "', '0', 'A01', '0', 99)");
    // test prints two lines, the generated SQL and then the row count.
    const QStringList test = measure({"test", "M1"});
    ASSERT_EQ(test.size(), 2);
    EXPECT_TRUE(test[0].startsWith("sql\tSELECT A01.A0159 FROM A01")) << test[0].toStdString();
    EXPECT_EQ(test[1], "rows\t3");
}

TEST(MeasureTemplateJobArguments, AConditionIsReadAsOneRowOfTheEditorsGrid)
{
    // Three opening brackets count as 3 whatever their spacing. Quoted function and value may hold
    // spaces and lose their quotes. ") )" counts 2, and the upper-case OR gives clOr.
    const query::TMeasureConditionRow row = admin::ParseMeasureCondition(
        QStringLiteral("( (( A01.A0107A \"SUBSTR(A01.A0107A ,1,4)\" coGreaterEqual \"19 80\" ) ) OR"));
    EXPECT_EQ(row.LeftBrackets, 3);
    EXPECT_EQ(row.Item, "A01.A0107A");
    EXPECT_EQ(row.Function, "SUBSTR(A01.A0107A ,1,4)");
    EXPECT_EQ(row.Operator, query::coGreaterEqual);
    EXPECT_EQ(row.Value, "19 80");
    EXPECT_EQ(row.RightBrackets, 2);
    EXPECT_EQ(row.Link, query::clOr);
    // With no value and no link, Value is empty and Link falls back to clAnd.
    const query::TMeasureConditionRow nullTest = admin::ParseMeasureCondition(QStringLiteral("A01.A0117 coNotNull"));
    EXPECT_EQ(nullTest.Operator, query::coNotNull);
    EXPECT_EQ(nullTest.Value, QString());
    EXPECT_EQ(nullTest.Link, query::clAnd);
}

class MeasureEditJobTest : public MeasureTemplateJobTest {
protected:
    // A measure as stored, its id and sort place aside: the row and its
    // conditions in order.
    QString stored(const QString &id) { return storedRows(id).join(u'\n'); }
    // The measure row comes first, then its conditions by ordernum, each row joined by rows(). The
    // id is spliced into the SQL text.
    QStringList storedRows(const QString &id)
    {
        QStringList found = rows("SELECT measurename, parentid, remarks, condition, description, sqltext, fromtable, "
                                 "iscategory, maintable, isstatistic FROM t_manager_measure WHERE measureid = '"
            + id + "'");
        found += rows("SELECT ordernum, tablename, fieldname, lbracket, operator, rbracket, conditionlink, value, "
                      "text, remarks, modelflag, valuetype, computefield FROM sql_condition WHERE builderid = '"
            + id + "' ORDER BY ordernum");
        return found;
    }
    int count(const char *sql) { return db().scalar(QString::fromUtf8(sql)).toInt(); }
};

// What the job stores is what the editor's buttons store.
TEST_F(MeasureEditJobTest, CreateAndChangeStoreWhatTheEditorStores)
{
    // The same measure is built twice, once by the job and once through the editor. The stored
    // rows must then match. The job got a trailing space in the name and a lower-case a01.a0104,
    // while the editor got neither.
    const QString category = measure({"category-create", "集"}).value(0);
    const QString created = measure({"create", "女党员 ", "--category", category, "--remarks", "说明", "--condition",
                                        "( a01.a0104 coEqual 2 or", "--condition", "A01.A0101 coContain 王 )",
                                        "--condition", "A01.A0107A \"SUBSTR(A01.A0107A ,1,4)\" coGreaterEqual 1980"})
                                .value(0);
    ASSERT_FALSE(created.isEmpty());

    const query::TOperatorTexts texts = query::TOperatorTexts::Load(db());
    query::TMeasureDraft editor(db(), views.get(), texts);
    editor.CategoryId = category;
    editor.Name = "女党员";
    editor.Remarks = "说明";
    // What the value list shows for code 2 of 性别: its short name.
    editor.AddCondition(item("A01", "A0104"), query::coEqual, "2", "女");
    // The bracket and link calls mirror "( ... or" on row 0 and the closing ")" on row 1 of the
    // job's conditions.
    editor.AddLeftBracket(0);
    editor.SetLink(0, query::clOr);
    editor.AddCondition(item("A01", "A0101"), query::coContain, "王", {});
    editor.AddRightBracket(1);
    editor.AddCondition(item("A01", "A0107A"), query::coGreaterEqual, "1980", {});
    editor.ApplyFunction(2, "SUBSTR(A01.A0107A ,1,4)");
    const QString edited = editor.Save();
    const QString expected = stored(edited);
    // 4 rows means the measure row plus its three conditions.
    ASSERT_EQ(storedRows(edited).size(), 4);
    EXPECT_EQ(stored(created).toStdString(), expected.toStdString());

    // A change with --condition replaces every condition. Afterwards there are 2 rows: the measure
    // and its one new condition.
    EXPECT_EQ(measure({"change", created, "--name", "另一名", "--remarks", "", "--condition", "A01.A0117 coNotNull"}),
        QStringList{"changed " + created});
    editor.Load(edited);
    editor.Name = "另一名";
    editor.Remarks = "";
    editor.Clear();
    editor.AddCondition(item("A01", "A0117"), query::coNotNull, {}, {});
    editor.Save();
    EXPECT_EQ(stored(created).toStdString(), stored(edited).toStdString());
    EXPECT_EQ(storedRows(created).size(), 2);
    // A change without conditions keeps them.
    measure({"change", created, "--name", "第三名"});
    // mid(1) skips the measure row, so only the conditions are compared.
    EXPECT_EQ(storedRows(created).mid(1), storedRows(edited).mid(1));
    EXPECT_TRUE(stored(created).startsWith("第三名|")) << stored(created).toStdString();
}

// The editor's refusals, with its messages, and nothing written.
TEST_F(MeasureEditJobTest, RefusedCreatesAndChangesWriteNothing)
{
    const QString category = measure({"category-create", "集"}).value(0);
    // kept exists so a refused change can be shown to leave an existing measure untouched.
    const QString kept =
        measure({"create", "留", "--category", category, "--condition", "A01.A0104 coEqual 1"}).value(0);
    const QString before = stored(kept);
    const QString top = QStringLiteral("73462F43-08EF-43A8-874B-9075A7B4EA0E");
    const QString fixed = QStringLiteral("F0000001-0000-4000-8000-000000000002");
    // Each refusal is thrown as TMeasureRefusal. In the last case the first condition is valid and
    // only the second is not, yet even the new name is not written.
    const struct {
        QStringList args;
        std::string message;
    } cases[] = {
        {{"create", "新", "--category", category, "--condition", "A01.XX99 coEqual 1"},
            "信息项：A01.XX99 不是可选的信息项，不能定义指标条件！"},
        // A system-managed item: the editor's item list does not offer it.
        {{"create", "新", "--category", category, "--condition", "A01.A0159 coEqual 5"},
            "信息项：A01.A0159 不是可选的信息项，不能定义指标条件！"},
        {{"create", "新", "--category", category, "--condition", "A01.A0104 coEqual 7"},
            "“性别”没有代码“7”，请从代码中选择！"},
        {{"create", "新", "--category", category, "--condition", "A01.A0104 coEqual 1 or", "--condition",
             "A01.A0107A \"SUBSTR(A01.A0107A ,,4)\" coEqual 1980"},
            "函数：SUBSTR(A01.A0107A ,,4) 还有参数未输入，请输入！"},
        {{"create", "新", "--category", "NOSUCH", "--condition", "A01.A0104 coEqual 1"}, "请选择指标集来新建指标！"},
        {{"create", "新", "--category", top, "--condition", "A01.A0104 coEqual 1"},
            "指标集：统计指标 不是未级节点！不能新建子指标！请选择未级指标集来新建指标！"},
        {{"change", fixed, "--name", "改"}, "固定指标不能修改！"},
        {{"change", fixed, "--condition", "A01.A0104 coEqual 1"}, "固定指标不能修改！"},
        {{"change", "NOSUCH", "--name", "改"}, "指标NOSUCH不存在！"},
        {{"change", kept, "--name", "改", "--condition", "A01.A0104 coEqual 1", "--condition", "A01.XX99 coNull"},
            "信息项：A01.XX99 不是可选的信息项，不能定义指标条件！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(ThrownMessage<query::TMeasureRefusal>([&] { measure(c.args); }), c.message);
    }
    // Counts written by hand: the top category, the fixed category with its
    // ten measures, the test's category and its one measure of one condition.
    EXPECT_EQ(count("SELECT count(*) FROM t_manager_measure"), 14);
    EXPECT_EQ(count("SELECT count(*) FROM sql_condition WHERE modelflag = 'MEASURE'"), 1);
    EXPECT_EQ(stored(kept), before);
    // The fixed measure keeps its name after the refused changes.
    EXPECT_EQ(
        rows("SELECT measurename FROM t_manager_measure WHERE measureid = '" + fixed + "'"), QStringList{"正式党员"});
}

// Numbers below 3100 are refused for a class. A sub-table's id is the class number followed by its
// own number, so 3100 and 0100 give 31000100. A class cannot be deleted while it still has
// sub-tables.
TEST_F(MeasureTemplateJobTest, TemplatesAreCreatedRenumberedAndDeleted)
{
    EXPECT_EQ(templates({"class", "create", "3100", "O'Brien套表", "--title", "标题", "--date", "2007-01-01"}),
        QStringList({"报表：[ O'Brien套表 ] 保存成功！"}));
    EXPECT_EQ(ThrownMessage<reports::TTemplateRefusal>([&] {
        templates({"class", "create", "3099", "另一套表", "--title", "标题"});
    }),
        "报表编号：0000 至 3099 为Corvane使用编号！请使用大于等于 3100 的编号！");
    EXPECT_EQ(templates({"class", "list"}), QStringList({"CLASSID\tNAME", "3100\tO'Brien套表"}));
    EXPECT_EQ(
        templates({"sub-table", "create", "3100", "0100", "主表", "--kind", "2"}), QStringList({"created 31000100"}));
    // The RPTSQL row is keyed by the old id, to show that renumbering carries it to 31000200.
    db().exec("INSERT INTO RPTSQL (RPTID, SQL) VALUES ('31000100', 'SELECT 1')");
    EXPECT_EQ(templates({"sub-table", "change", "31000100", "0200"}), QStringList({"changed 31000100 to 31000200"}));
    EXPECT_EQ(db().scalar("SELECT RPTID FROM RPTSQL").toString(), "31000200");
    EXPECT_EQ(templates({"sub-table", "list", "3100"}),
        QStringList({"RPTID\tNAME\tKIND\tDATASOURCE", "31000200\t主表\t手添表\t党组织统计"}));
    EXPECT_EQ(ThrownMessage<reports::TTemplateRefusal>([&] {
        templates({"class", "delete", "3100"});
    }),
        "套表：[ O'Brien套表 ]下有子表存在！请先删除其子表！");
    EXPECT_EQ(templates({"sub-table", "delete", "31000200"}), QStringList({"deleted 31000200"}));
    // Deleting the sub-table also removes its RPTSQL row.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM RPTSQL").toInt(), 0);
    EXPECT_EQ(templates({"class", "delete", "3100"}), QStringList({"套表：[ O'Brien套表 ]已被成功删除！"}));
}

} // namespace
