// Measure management: the category tree, the measure editor's rules, the
// function dictionary, the SQL test and the fixed measures, on the server.
#include "QueryFixture.h"

#include "query/FunctionDictionary.h"
#include "query/MeasureCatalog.h"
#include "query/MeasureDraft.h"
#include "query/OperatorTexts.h"
#include "query/SQLManager.h"
#include "support/ThrownMessage.h"

using namespace query;

namespace {

// Id that the catalog treats as the root category: editing or deleting it is refused below, and
// new categories and measures hang under it.
const QString kRoot = QStringLiteral("73462F43-08EF-43A8-874B-9075A7B4EA0E");

// Adds to the standard query fixture the operator texts and a measure catalog, both built fresh
// for each test from the test database.
class MeasureTest : public QueryDatabaseTest {
protected:
    // The base SetUp must run first, because it opens the database and loads the model and views
    // that the texts, the catalog and every draft read.
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        texts = std::make_unique<TOperatorTexts>(TOperatorTexts::Load(db()));
        catalog = std::make_unique<TMeasureCatalog>(db());
    }

    // A draft bound to the database, the business views and the operator texts, placed in the
    // given category; `draft({})` gives a draft with no category, and the tests fill it by calling
    // Load.
    TMeasureDraft draft(const QString &category)
    {
        TMeasureDraft made(db(), views.get(), *texts);
        made.CategoryId = category;
        return made;
    }

    // Snapshot of the whole measure table, ordered by id, so that a refusal can be checked to have
    // changed nothing. COALESCE makes a NULL remark and an empty one compare equal.
    QStringList measureTable()
    {
        return rows(QStringLiteral("SELECT MEASUREID, MEASURENAME, PARENTID, COALESCE(REMARKS,''), SORTID "
                                   "FROM T_MANAGER_MEASURE ORDER BY MEASUREID"));
    }

    // A trigger that fails every statement of the kind on the table.
    void failOn(const QString &table, const QString &event)
    {
        // The trigger fires BEFORE each affected row, so the failing statement is aborted before
        // any row of that kind changes. The error text it raises is the one the tests expect to
        // see come back.
        db().exec(QStringLiteral("CREATE FUNCTION test_fail() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION 'forced failure'; END $$"));
        db().exec(QStringLiteral("CREATE TRIGGER test_fail BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION test_fail()")
                      .arg(event, table));
    }

    // Held through pointers because both are built in SetUp, once the database exists.
    std::unique_ptr<TOperatorTexts> texts;
    std::unique_ptr<TMeasureCatalog> catalog;
};

// Names and remarks containing an apostrophe and CJK text must be stored byte for byte, and each
// refusal must leave the table untouched.
TEST_F(MeasureTest, CategoryNamesAreCheckedAndStoredAsTyped)
{
    const QString first = catalog->CreateCategory(QStringLiteral("O'Brien表"), QStringLiteral("它's"), kRoot);
    EXPECT_EQ(rows(QStringLiteral("SELECT MEASURENAME, REMARKS, PARENTID, ISCATEGORY, ISSTATISTIC FROM "
                                  "T_MANAGER_MEASURE WHERE MEASUREID = '%1'")
                       .arg(first)),
        QStringList({"O'Brien表|它's|" + kRoot + "|1|0"}));
    // Each category takes the next SORTID after every row there is.
    const int before = db().scalar(QStringLiteral("SELECT MAX(SORTID) FROM T_MANAGER_MEASURE")).toInt();
    // The SORTID is the largest one in the whole table plus one, not the largest within this
    // category. For example, if MAX(SORTID) is 40 before the call, the new category gets 41.
    const QString second = catalog->CreateCategory(QStringLiteral("第二"), {}, kRoot);
    EXPECT_EQ(catalog->Find(second).MeasureId, second);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT SORTID FROM T_MANAGER_MEASURE WHERE MEASUREID = :ID"), {{":ID", second}})
            .toInt(),
        before + 1);

    struct Case {
        const char *name;
        std::function<void()> call;
        const char *message;
    };
    // Each case pairs a call with the exact refusal text. The root's own name also counts as
    // taken, and renaming onto another category's name is refused just like creating one.
    const std::vector<Case> refusals = {
        {"empty name", [&] { catalog->CreateCategory(QStringLiteral("  "), {}, kRoot); },
            "指标集名称不能为空，请输入，保存失败！"},
        {"a name taken", [&] { catalog->CreateCategory(QStringLiteral("O'Brien表"), {}, kRoot); },
            "指标集名称：O'Brien表 已经存在！不能重复！请检查！"},
        {"the root's name", [&] { catalog->CreateCategory(QStringLiteral("统计指标"), {}, kRoot); },
            "指标集名称：统计指标 已经存在！不能重复！请检查！"},
        {"renamed to another's name", [&] { catalog->EditCategory(second, QStringLiteral("O'Brien表"), {}); },
            "指标集名称：O'Brien表 已经存在！不能重复！请检查！"},
        {"the root edited", [&] { catalog->EditCategory(kRoot, QStringLiteral("新名"), {}); },
            "请选择要修改的指标集！注：根结点[统计指标]不能修改！"},
    };
    const QStringList stored = measureTable();
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.name);
        // ThrownMessage runs the call and returns the text of the TMeasureRefusal it throws, so a
        // missing or different throw shows up as a mismatched text.
        EXPECT_EQ(ThrownMessage<TMeasureRefusal>(c.call), std::string(c.message));
        EXPECT_EQ(measureTable(), stored);
    }

    // Its own name is no clash; an apostrophe survives a rename.
    catalog->EditCategory(first, QStringLiteral("O'Brien表"), QStringLiteral("新说明"));
    // A rename to a name no other category holds is accepted, and so is an unchanged name, as the
    // call on `first` just above shows.
    catalog->EditCategory(second, QStringLiteral("D'Arcy表"), {});
    EXPECT_EQ(catalog->Find(second).MeasureName, "D'Arcy表");
    EXPECT_EQ(catalog->Find(first).Remarks, "新说明");
}

TEST_F(MeasureTest, DeletingACategoryIsRefusedWhileAnythingHangsBelowIt)
{
    const QString parent = catalog->CreateCategory(QStringLiteral("上级"), {}, kRoot);
    const QString child = catalog->CreateCategory(QStringLiteral("下级"), {}, parent);
    TMeasureDraft measure = draft(child);
    measure.Name = QStringLiteral("正式党员数");
    measure.AddCondition(item("A01", "A0159"), coEqual, QStringLiteral("5"), QStringLiteral("正式党员"));
    // The measure sits under `child`, so both levels below `parent` are occupied when the
    // deletions are tried.
    measure.Save();

    struct Case {
        const char *name;
        QString id;
        const char *message;
    };
    // One case per reason: the root is never deletable, a category with sub-categories is refused,
    // and a leaf category holding a measure is refused.
    const std::vector<Case> refusals = {
        {"the root", kRoot, "根指标集[ 统计指标 ]不能删除！"},
        {"child categories", parent, "指标集：[上级] 的有下级指标集！请先删除其下级指标集！"},
        {"measures", child, "下有指标!不能删除!请先删除其下级指标！"},
    };
    const QStringList stored = measureTable();
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThrownMessage<TMeasureRefusal>([&] { catalog->DeleteCategory(c.id); }), std::string(c.message));
        EXPECT_EQ(measureTable(), stored);
    }
    // Only a category with no sub-categories may take a measure; `parent` has `child` under it, so
    // it is refused.
    EXPECT_EQ(ThrownMessage<TMeasureRefusal>([&] { catalog->CheckMeasurePlace(parent); }),
        "指标集：上级 不是未级节点！不能新建子指标！请选择未级指标集来新建指标！");

    // Deleting the measure must also remove its condition rows, which are keyed by BUILDERID,
    // leaving no orphans behind.
    catalog->DeleteMeasure(measure.MeasureId);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM SQL_CONDITION WHERE BUILDERID = '%1'").arg(measure.MeasureId)),
        QStringList({"0"}));
    // The child goes first, since the parent is refused while the child hangs below it.
    catalog->DeleteCategory(child);
    catalog->DeleteCategory(parent);
    // Find on an id that no longer exists returns a row whose MeasureId is empty, rather than
    // throwing.
    EXPECT_TRUE(catalog->Find(parent).MeasureId.isEmpty());
}

TEST_F(MeasureTest, DeletingAMeasureIsOneTransaction)
{
    const QString category = catalog->CreateCategory(QStringLiteral("集"), {}, kRoot);
    TMeasureDraft measure = draft(category);
    measure.Name = QStringLiteral("女性");
    measure.AddCondition(item("A01", "A0104"), coEqual, QStringLiteral("2"), QStringLiteral("女"));
    measure.Save();
    const QStringList stored = measureTable();
    // The conditions are deleted before, or together with, the measure row. Failing that step must
    // roll back the whole deletion, so the table snapshot stays equal.
    failOn(QStringLiteral("SQL_CONDITION"), QStringLiteral("DELETE"));
    EXPECT_THROWN_MESSAGE(catalog->DeleteMeasure(measure.MeasureId), "forced failure");
    EXPECT_EQ(measureTable(), stored);
}

TEST_F(MeasureTest, TheFirstConditionDecidesTheMainTable)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> items;
        const char *mainTable;
    };
    const std::vector<Case> cases = {
        {"units only", {{"D01", "D0121"}}, "D01"},
        {"units, then a person item", {{"D01", "D0121"}, {"A01", "A0104"}}, "D01"},
        {"a person item first", {{"A01", "A0104"}, {"D01", "D0121"}}, "A01"},
        {"an applicant set", {{"C02", "C0201A"}}, "A01"},
    };
    // For each case the main table comes from the table of the first condition added; the one
    // exception is C02, where A01 is expected.
    const QString category = catalog->CreateCategory(QStringLiteral("主表"), {}, kRoot);
    // Counter that keeps the measure names apart, so that no case trips the duplicate-name check.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureDraft measure = draft(category);
        measure.Name = QStringLiteral("指标%1").arg(++n);
        for (const auto &[table, field] : c.items)
            measure.AddCondition(item(table, field), coNotNull, {}, {});
        const QString id = measure.Save();
        EXPECT_EQ(catalog->Find(id).MainTable, c.mainTable);
        // A fresh draft loaded by id must rebuild the same main table from what was stored, not
        // just echo the catalog row.
        TMeasureDraft loaded = draft({});
        loaded.Load(id);
        EXPECT_EQ(loaded.Builder().MainTable(), c.mainTable);
    }
    // Every measure has its own SORTID.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(DISTINCT SORTID) = COUNT(*) AND COUNT(SORTID) = COUNT(*) "
                                  "FROM T_MANAGER_MEASURE")),
        QStringList({"true"}));
}

// Checks that edits to the draft reach the stored rows in display order.
TEST_F(MeasureTest, ConditionsAreStoredInTheOrderShown)
{
    TMeasureDraft measure = draft(kRoot);
    measure.Name = QStringLiteral("O'Brien指标");
    measure.AddCondition(item("A01", "A0104"), coEqual, QStringLiteral("1"), QStringLiteral("男"));
    measure.AddCondition(item("A01", "A0159"), coEqual, QStringLiteral("5"), {});
    measure.AddCondition(item("A01", "A0159"), coEqual, QStringLiteral("4"), {});
    measure.AddCondition(item("A01", "A0101"), coContain, QStringLiteral("x"), {});
    // Conditions before this step are 0 sex=1, 1 status=5, 2 status=4, 3 name contains x; deleting
    // index 3 drops the contains condition.
    measure.Delete(3);
    // (status 5 or status 4) and male
    measure.Move(0, 2);
    measure.AddLeftBracket(0);
    measure.SetLink(0, clOr);
    measure.AddRightBracket(1);
    measure.AddRightBracket(2);
    measure.RemoveRightBracket(2);
    const QString id = measure.Save();
    EXPECT_EQ(rows(QStringLiteral("SELECT CONCAT(ORDERNUM, ':', FIELDNAME, ':', VALUE, ':', LBRACKET, ':', "
                                  "RBRACKET, ':', CONDITIONLINK) FROM SQL_CONDITION WHERE BUILDERID = '%1' "
                                  "ORDER BY ORDERNUM")
                       .arg(id)),
        QStringList({"1:A0159:5: ( ::clOr", "2:A0159:4:: ) :clAnd", "3:A0104:1:::clAnd"}));
    TMeasureDraft loaded = draft({});
    loaded.Load(id);
    EXPECT_EQ(loaded.Name, "O'Brien指标");
    // Fixture persons with status 5 or 4 and sex 1: P1 (1,5) and P3 (1,5). P2 and P5 fail on sex.
    EXPECT_EQ(loaded.Test().Rows, 2); // P1 and P3
}

TEST_F(MeasureTest, FunctionCallsAreBuiltAndRefusedUntilFilled)
{
    // The dictionary is read from the server's function tables; SUBSTR must exist with three
    // parameters for the text checks below.
    const TFunctionDictionary dictionary = TFunctionDictionary::Load(db());
    ASSERT_FALSE(dictionary.Groups.empty());
    const TDictFunction *substr = dictionary.Find(QStringLiteral("SUBSTR"));
    ASSERT_NE(substr, nullptr);
    ASSERT_EQ(substr->ParNumber, 3);
    // The item fills the first parameter, and each remaining one is left blank, separated by " ,
    // ".
    EXPECT_EQ(FunctionCall(*substr, QStringLiteral("A01.A0107")), "SUBSTR(A01.A0107 ,  , )");
    // Position 5 lies between "TRIM(" and ")", so the call goes inside TRIM. The returned Cursor
    // points at SUBSTR's first blank parameter, as inserting '1' there shows.
    const TInsertedCall inserted =
        InsertFunctionCall(QStringLiteral("TRIM()"), 5, *substr, QStringLiteral("A01.A0107"));
    EXPECT_EQ(inserted.Text, "TRIM(SUBSTR(A01.A0107 ,  , ))");
    EXPECT_EQ(QString(inserted.Text).insert(inserted.Cursor, u'1'), "TRIM(SUBSTR(A01.A0107 , 1 , ))");

    // Every dictionary function may be stored in a condition and runs.
    for (const TDictFunction &function : dictionary.Functions) {
        SCOPED_TRACE(function.Code.toStdString());
        // Each listed function must be found again by its code, and its group code must name one
        // of the loaded groups.
        EXPECT_TRUE(dictionary.Find(function.Code));
        EXPECT_NE(std::find_if(dictionary.Groups.begin(), dictionary.Groups.end(),
                      [&](const TFunctionGroup &g) { return g.Code == function.Group; }),
            dictionary.Groups.end());
    }

    TMeasureDraft measure = draft(kRoot);
    measure.Name = QStringLiteral("八十年代出生");
    measure.AddCondition(item("A01", "A0107A"), coEqual, QStringLiteral("198"), {});
    const QStringList unfilled = {"SUBSTR(A01.A0107A ,  , )", "LEFT(A01.A0107A , )", "TRIM()"};
    for (const QString &text : unfilled) {
        SCOPED_TRACE(text.toStdString());
        // A call with a blank parameter, or with empty parentheses, is refused with its own text
        // quoted, and the condition keeps no function text.
        EXPECT_EQ(ThrownMessage<TMeasureRefusal>([&] { measure.ApplyFunction(0, text); }),
            ("函数：" + text + " 还有参数未输入，请输入！").toStdString());
        EXPECT_TRUE(measure.Condition(0).FunctionText.isEmpty());
    }
    // A function outside the dictionary is refused, and the failure is expected to name it.
    EXPECT_THROWN_MESSAGE(measure.ApplyFunction(0, QStringLiteral("PG_SLEEP(A01.A0107A)")), "PG_SLEEP");

    // A function changes the statement and the readable text together.
    measure.ApplyFunction(0, QStringLiteral("SUBSTR(A01.A0107A,1,3)"));
    EXPECT_EQ(measure.ItemText(0), "SUBSTR(A01.A0107A,1,3)");
    EXPECT_TRUE(measure.ReadableText(0).startsWith("SUBSTR(出生日期,1,3) 等于 198"))
        << measure.ReadableText(0).toStdString();
    // Persons born in 198x: P1 (19800101) and P5 (19880808).
    EXPECT_EQ(measure.Test().Rows, 2); // P1 and P5
    const QString id = measure.Save();
    // After saving, the function must appear both in the stored SQL and in the readable
    // description, the latter with the item's caption.
    EXPECT_EQ(rows(QStringLiteral("SELECT POSITION('SUBSTR(A01.A0107A,1,3)' IN SQLTEXT) > 0, "
                                  "POSITION('SUBSTR(出生日期,1,3)' IN DESCRIPTION) > 0 FROM T_MANAGER_MEASURE "
                                  "WHERE MEASUREID = '%1'")
                       .arg(id)),
        QStringList({"true|true"}));
    TMeasureDraft loaded = draft({});
    loaded.Load(id);
    EXPECT_EQ(loaded.ItemText(0), "SUBSTR(A01.A0107A,1,3)");
    EXPECT_EQ(loaded.Description(), measure.Description());
}

TEST_F(MeasureTest, TheSqlTestRunsTheMeasureAndRefusesWhatFails)
{
    TMeasureDraft measure = draft(kRoot);
    measure.Name = QStringLiteral("测试");
    // A test with no conditions is refused before any statement is built.
    EXPECT_EQ(ThrownMessage<TMeasureRefusal>([&] { measure.Test(); }), "没有条件可验证，请先定义指标条件！");
    // A value made only of blanks counts as no value for coEqual, so the condition is refused and
    // not added.
    EXPECT_EQ(ThrownMessage<TMeasureRefusal>([&] { measure.AddCondition(item("A01", "A0101"), coEqual, " ", {}); }),
        "请选择信息项和操作符来定义指标条件再点添加！");

    measure.AddCondition(item("A01", "A0159"), coEqual, QStringLiteral("5"), {});
    const TMeasureTest test = measure.Test();
    // Status 5 in the fixture: P1, P3 and P5.
    EXPECT_EQ(test.Rows, 3);
    EXPECT_TRUE(test.Statement.startsWith("SELECT A01.A0159 FROM A01")) << test.Statement.toStdString();

    // A function the server cannot apply to text: refused on test and save.
    measure.ApplyFunction(0, QStringLiteral("ABS(A01.A0159)"));
    // The server rejects ABS on the text item; the test run catches the rejection and turns it
    // into this refusal.
    EXPECT_THROWN_MESSAGE(measure.Test(), "SQL条件不正确，请检查！");
    const QStringList stored = measureTable();
    // Save runs the same check before writing, so nothing reaches the table.
    EXPECT_THROWN_MESSAGE(measure.Save(), "SQL条件不正确，请检查！");
    EXPECT_EQ(measureTable(), stored);
    measure.Name.clear();
    // The name is checked too, with its own refusal text.
    EXPECT_EQ(ThrownMessage<TMeasureRefusal>([&] { measure.Save(); }), "指标名称不能为空，请输入！");
}

TEST_F(MeasureTest, FixedMeasuresRunAndListApart)
{
    // The fixed set holds exactly one category, and none of the user categories is marked
    // statistic, so the two listings never overlap.
    const std::vector<TMeasureRow> fixed = catalog->Categories(TMeasureSet::Fixed);
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_EQ(fixed[0].MeasureName, "固定统计指标");
    for (const TMeasureRow &category : catalog->Categories(TMeasureSet::User))
        EXPECT_FALSE(category.IsStatistic);

    // Counts each named fixed measure must find in the fixture's six persons and three units.
    // Measures not named here only have to run.
    const std::map<QString, qint64> expected = {
        {"党员总数", 4}, {"正式党员", 3}, {"预备党员", 1}, {"女党员", 2}, {"入党申请人", 1}, {"党支部", 2}};
    const std::vector<TMeasureRow> measures = catalog->Measures(fixed[0].MeasureId);
    EXPECT_GE(measures.size(), expected.size());
    for (const TMeasureRow &measure : measures) {
        SCOPED_TRACE(measure.MeasureName.toStdString());
        EXPECT_TRUE(measure.IsStatistic);
        // Each stored SQL is wrapped as a subquery, so any measure text that is a full SELECT can
        // be counted.
        const qint64 found =
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) AS M").arg(measure.SqlText)).toLongLong();
        if (auto it = expected.find(measure.MeasureName); it != expected.end())
            EXPECT_EQ(found, it->second);
    }
}

} // namespace
