// The store of saved searches, conditions, list columns and measures.
#include "QueryFixture.h"

#include "metadata/DBTable.h"
#include "query/SQLManager.h"
#include "support/ThrownMessage.h"

using namespace query;

namespace {

// Fixture for the store tests: each test gets a fresh TSQLDBManager and checks what the manager
// wrote by querying the tables directly through rows().
class SQLManagerTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs before the manager is built, because the manager is created over
        // db() and views.get().
        QueryDatabaseTest::SetUp();
        manager = std::make_unique<TSQLDBManager>(db(), views.get());
    }

    // Builds a condition on the item named by table and field. The link defaults to clAnd and both
    // brackets default to empty.
    std::shared_ptr<TSQLCondition> condition(const char *table, const char *field, TConditionOperator op,
                                             const QString &value, TConditionLink link = clAnd,
                                             const QString &left = {}, const QString &right = {})
    {
        return makeCondition(item(table, field), op, value, link, left, right);
    }

    // (name contains 三 OR sex 2 OR status in 1,6) AND birth year 1980 ...
    TSQLBuilder searchBuilder()
    {
        // Starts from the stored list columns of PartyMember, so a reloaded builder made the same
        // way differs from this one only by its conditions.
        TSQLBuilder b = manager->GetListBuilder(QStringLiteral("PartyMember"));
        b.SetCaption(QStringLiteral("测试查询"));
        // The "((" opens two groups: the inner one closes at status's ")" and the outer one at
        // year's ")". That gives ((name OR sex OR status) AND year).
        b.AddCondition(condition("A01", "A0101", coContain, QStringLiteral("三"), clOr, "(("));
        auto sex = condition("A01", "A0104", coEqual, QStringLiteral("2"), clOr);
        // The readable value is kept apart from Value "2"; the round-trip test finds it both in
        // the loaded condition and in the REMARKS column.
        sex->DisplayValue = QStringLiteral("女");
        b.AddCondition(sex);
        auto status = condition("A01", "A0159", coIn, QStringLiteral("('1', '6')"), clAnd, {}, ")");
        // Marks the parenthesised list as an expression to be placed in the statement as written,
        // not as a quoted literal.
        status->ValueType = cvFunction;
        b.AddCondition(status);
        // A computed item: the condition compares the first two characters of A01.A0107A with
        // '19', and it keeps the underlying item beside the SQL text.
        auto year = std::make_shared<TSQLCondition>(
            std::make_shared<TComputeSQLField>(QStringLiteral("SUBSTR(A01.A0107A,1,2)"), item("A01", "A0107A")));
        year->Operator = coEqual;
        year->Value = QStringLiteral("19");
        year->RightBracket = QStringLiteral(")");
        b.AddCondition(year);
        return b;
    }

    // Returns "TABLE.FIELD:SORTID" for every stored column of a view. Field name breaks ties in
    // SORTID, so the order is fixed.
    QStringList listColumns(const QString &view)
    {
        return rows(QStringLiteral("SELECT TABLENAME || '.' || FIELDNAME || ':' || SORTID FROM INFORMATIONLISTITEM "
                                   "WHERE BUSINESSTYPE = '%1' ORDER BY SORTID, FIELDNAME")
                        .arg(view));
    }

    // Writes a raw SQL_CONDITION row under builder 'K' with the SEARCH flag, bypassing the
    // manager, so the loader can be fed rows the manager would not write.
    void insertConditionRow(int order, const QString &table, const QString &field, const QString &op)
    {
        db::Query(db(), QStringLiteral("INSERT INTO SQL_CONDITION (BUILDERID, ORDERNUM, TABLENAME, FIELDNAME, "
                                       "OPERATOR, CONDITIONLINK, VALUE, MODELFLAG, VALUETYPE) VALUES ('K', :O, "
                                       ":T, :F, :OP, 'clAnd', '1', 'SEARCH', 'cvNormal')"))
            .bind({{":O", order}, {":T", table}, {":F", field}, {":OP", op}})
            .exec();
    }

    std::unique_ptr<TSQLDBManager> manager;
};

// Keys are compared as numbers: '10' beats '9', although '9' sorts after '10' as text, and the
// non-numeric 'x1' is ignored. An empty table gives "1".
TEST_F(SQLManagerTest, NewRelationIdIsTheNumericMaximumPlusOne)
{
    EXPECT_EQ(manager->NewRelationId(), QStringLiteral("1"));
    db().exec("INSERT INTO SQL_BUILDER (RELATIONID, CAPTION, TYPE) VALUES ('9', 'a', 'PartyMember'), "
              "('10', 'b', 'PartyMember'), ('x1', 'c', 'PartyMember')");
    EXPECT_EQ(manager->NewRelationId(), QStringLiteral("11"));
}

TEST_F(SQLManagerTest, ListColumnsSaveAndLoad)
{
    TSQLBuilder b(views.get());
    b.AddFieldByName(QStringLiteral("A01"), QStringLiteral("A0000"));
    b.AddFieldByName(QStringLiteral("A01"), QStringLiteral("A0101"));
    manager->SaveListItems(QStringLiteral("PartyMember"), b);
    // Only two fields were added, yet four rows are stored: A01.SORTID and A01.A0160 appear as
    // well. SORTID values start at 2, and A0101 shares 3 with SORTID.
    EXPECT_EQ(listColumns(QStringLiteral("PartyMember")),
              QStringList({"A01.A0000:2", "A01.A0101:3", "A01.SORTID:3", "A01.A0160:4"}));

    b.AddFieldByName(QStringLiteral("C02"), QStringLiteral("C0201A"));
    b.AddFieldByName(QStringLiteral("A01"), QStringLiteral("A0160"));
    b.AddFieldByName(QStringLiteral("A08"), QStringLiteral("A0801"));
    // Saving again replaces the view's rows rather than appending, so A0160, which was both stored
    // before and added again, loads only once.
    manager->SaveListItems(QStringLiteral("PartyMember"), b);
    // A row for A01.A0199, which the loaded list shows adds no column.
    db().exec("INSERT INTO INFORMATIONLISTITEM VALUES ('admin', 'A01', 'A0199', 'PartyMember', 20)");

    const TSQLBuilder loaded = manager->GetListBuilder(QStringLiteral("PartyMember"));
    QStringList fields;
    for (int i = 0; i < loaded.FieldCount(); ++i)
        fields.append(loaded.Field(i)->GetFieldText(false));
    // Same SORTID: the server's order; the fixed rows stay, the unknown item adds nothing.
    fields.sort();
    EXPECT_EQ(fields, QStringList({"A01.A0000", "A01.A0101", "A01.A0160", "A01.SORTID", "A08.A0801", "C02.C0201A"}));
    EXPECT_EQ(loaded.MainTable(), QStringLiteral("A01"));
    // ApplyPartyMember still has its 8 rows, so a save deletes only the rows of the view it names.
    EXPECT_EQ(listColumns(QStringLiteral("ApplyPartyMember")).size(), 8); // other views untouched
}

TEST_F(SQLManagerTest, ListColumnsSaveIsOneTransaction)
{
    const QStringList before = listColumns(QStringLiteral("PartyMember"));
    meta::TDBTable longNamed;
    longNamed.Name = QString(40, u'T'); // longer than TABLENAME holds
    meta::TDBField *field = longNamed.AddField(std::make_unique<meta::TDBField>());
    field->FieldName = QStringLiteral("T0101");
    TSQLBuilder b(views.get());
    b.AddFieldByName(QStringLiteral("A01"), QStringLiteral("A0111"));
    b.AddField(field);
    // The over-long table name makes one insert fail part way through. The unchanged rows checked
    // next show that the delete and the inserts commit together or not at all.
    EXPECT_THROW(manager->SaveListItems(QStringLiteral("PartyMember"), b), db::Error);
    EXPECT_EQ(listColumns(QStringLiteral("PartyMember")), before);
}

TEST_F(SQLManagerTest, SavedSearchRoundTripsAndBuildsTheSameStatement)
{
    TSQLBuilder original = searchBuilder();
    // The statement is built before saving, with the same flags used after reloading, so the two
    // strings can be compared exactly.
    const QString statement = original.GetSQL(false, true, true);
    const QString relationId = manager->SaveSearch(original, QStringLiteral("PartyMember"));
    EXPECT_EQ(relationId.size(), 14);

    const auto searches = manager->SavedSearches(QStringLiteral("PartyMember"));
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].Caption, QStringLiteral("测试查询"));
    EXPECT_EQ(searches[0].RelationId, relationId);
    // Saved searches are listed per business type; PartyOrg has none.
    EXPECT_TRUE(manager->SavedSearches(QStringLiteral("PartyOrg")).empty());

    const TLoadedConditions loaded = manager->LoadConditions(relationId, kSearchFlag);
    EXPECT_TRUE(loaded.Skipped.isEmpty());
    TSQLBuilder reloaded = manager->GetListBuilder(QStringLiteral("PartyMember"));
    for (const auto &c : loaded.Conditions)
        reloaded.AddCondition(c);
    EXPECT_EQ(reloaded.GetSQL(false, true, true), statement);
    // Loaded conditions keep the order they were added in: 0 name, 1 sex, 2 status, 3 year.
    EXPECT_EQ(loaded.Conditions[2]->ValueType, cvFunction);
    EXPECT_EQ(loaded.Conditions[1]->DisplayValue, QStringLiteral("女"));
    // The computed item comes back as a TComputeSQLField, not as a plain item.
    EXPECT_NE(dynamic_cast<TComputeSQLField *>(loaded.Conditions[3]->SQLField.get()), nullptr);
    QStringList keys;
    // Runs the statement. The first '|'-separated column of each row is the key, and the fixture
    // data gives P1, P2, P5 and P6.
    for (const QString &row : rows(statement))
        keys.append(row.section(u'|', 0, 0));
    keys.sort();
    EXPECT_EQ(keys, QStringList({"P1", "P2", "P5", "P6"}));
    // REMARKS holds a readable form of the sex condition: item caption, operator word, the display
    // value rather than the stored "2", then the link word.
    EXPECT_EQ(rows(QStringLiteral("SELECT REMARKS FROM SQL_CONDITION WHERE ORDERNUM = 2")),
              QStringList({"性别 等于 女 .或者. "}));
}

TEST_F(SQLManagerTest, ReplacingASearchKeepsItsKeyAndFailsAsAWhole)
{
    TSQLBuilder b = searchBuilder();
    const QString relationId = manager->SaveSearch(b, QStringLiteral("PartyMember"));
    const TSavedSearch saved = manager->SavedSearches(QStringLiteral("PartyMember")).front();

    // Drops the year condition. Passing the saved entry below replaces that search under its
    // existing key instead of creating a new one.
    b.DeleteCondition(3);
    b.SetCaption(QStringLiteral("改名"));
    EXPECT_EQ(manager->SaveSearch(b, QStringLiteral("PartyMember"), saved), relationId);
    // Three conditions remain, so the old condition rows are replaced, not added to.
    EXPECT_EQ(manager->LoadConditions(relationId, kSearchFlag).Conditions.size(), 3u);
    const TSavedSearch renamed = manager->SavedSearches(QStringLiteral("PartyMember")).front();
    EXPECT_EQ(renamed.Caption, QStringLiteral("改名"));

    // The too-long bracket makes this save fail. The caption and conditions checked afterwards are
    // those of the previous save, so a replacement is one transaction.
    b.Condition(0)->LeftBracket = QString(60, u'('); // longer than LBRACKET holds
    EXPECT_THROW(manager->SaveSearch(b, QStringLiteral("PartyMember"), renamed), db::Error);
    EXPECT_EQ(manager->SavedSearches(QStringLiteral("PartyMember")).front().Caption, QStringLiteral("改名"));
    EXPECT_EQ(manager->LoadConditions(relationId, kSearchFlag).Conditions.size(), 3u);

    // Deleting removes both the listed search and its condition rows.
    manager->DeleteSearch(renamed);
    EXPECT_TRUE(manager->SavedSearches(QStringLiteral("PartyMember")).empty());
    EXPECT_TRUE(manager->LoadConditions(relationId, kSearchFlag).Conditions.empty());
}

TEST_F(SQLManagerTest, SearchesSavedInOneSecondGetTheirOwnKeys)
{
    TSQLBuilder b = searchBuilder();
    QStringList keys;
    // Each call without a saved entry creates a new search, and the three keys must differ even
    // when the saves come right after one another.
    for (int i = 0; i < 3; ++i)
        keys.append(manager->SaveSearch(b, QStringLiteral("PartyMember")));
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 3);
}

TEST_F(SQLManagerTest, UnreadableSavedConditionsAreSkippedAndReported)
{
    insertConditionRow(1, "A01", "A0101", "coEqual");
    insertConditionRow(2, "A01", "A0199", "coEqual");
    insertConditionRow(3, "", "", "coEqual"); // continues A0199
    insertConditionRow(4, "A01", "A0104", "coLike");
    insertConditionRow(5, "", "", "coNotEqual"); // continues A0104
    const TLoadedConditions loaded = manager->LoadConditions(QStringLiteral("K"), kSearchFlag);
    // A0199 is reported once for each of its rows, its continuation row included. The coLike row
    // is reported with its operator.
    EXPECT_EQ(loaded.Skipped, QStringList({"A01.A0199", "A01.A0199", "A01.A0104: coLike"}));
    ASSERT_EQ(loaded.Conditions.size(), 2u);
    EXPECT_EQ(loaded.Conditions[0]->Field, item("A01", "A0101"));
    EXPECT_EQ(loaded.Conditions[1]->Field, item("A01", "A0104"));
    // The continuation row takes the field of the row before it, so it loads as a coNotEqual
    // condition on A0104 while the coLike row itself is dropped.
    EXPECT_EQ(loaded.Conditions[1]->Operator, coNotEqual);
    // Rows flagged SEARCH are never read as measure conditions.
    EXPECT_TRUE(manager->LoadConditions(QStringLiteral("K"), kMeasureFlag).Conditions.empty());
}

TEST_F(SQLManagerTest, MeasureStoresItsStatementAndConditions)
{
    TSQLBuilder b(views.get());
    b.SetMainTable(QStringLiteral("A01"));
    b.AddField(item("A01", "A0000"));
    b.AddCondition(condition("A01", "A0101", coContain, QStringLiteral("三")));
    b.AddCondition(condition("A08", "A0801", coEqual, QStringLiteral("21")));
    // An empty MeasureId asks SaveMeasure to create a new measure and return its 36-character id.
    const TMeasure measure{{}, QStringLiteral("姓名含三"), QStringLiteral("73462F43-08EF-43A8-874B-9075A7B4EA0E"),
                           QStringLiteral("说明")};
    const QString id = manager->SaveMeasure(b, measure);
    EXPECT_EQ(id.size(), 36);
    // CONDITION keeps the plain table names, while SQLTEXT reads A08 through VWA08, joined to A01
    // on A0000. FROMTABLE lists every table the statement uses.
    EXPECT_EQ(rows(QStringLiteral("SELECT CONDITION, DESCRIPTION, SQLTEXT, FROMTABLE, MAINTABLE, ISCATEGORY, "
                                  "ISSTATISTIC FROM T_MANAGER_MEASURE WHERE MEASUREID = '%1'")
                       .arg(id)),
              QStringList({"A01.A0101  LIKE  '%三%'   AND   A08.A0801  =  '21'  |"
                           "姓名 包含 三 .并且. 学历 等于 21 .并且. |"
                           "SELECT A01.A0000 FROM A01 LEFT JOIN VWA08 ON A01.A0000 = VWA08.A0000 WHERE "
                           "A01.A0101  LIKE  '%三%'   AND   VWA08.A0801  =  '21'|A01,A08|A01|0|0"}));
    EXPECT_EQ(manager->LoadConditions(id, kMeasureFlag).Conditions.size(), 2u);

    b.DeleteCondition(1);
    TMeasure changed = measure;
    changed.MeasureId = id;
    changed.MeasureName = QStringLiteral("改名");
    // With MeasureId set, the same row is updated. FROMTABLE shrinks to A01 once the A08 condition
    // is gone, and the stored conditions are replaced to leave one.
    EXPECT_EQ(manager->SaveMeasure(b, changed), id);
    EXPECT_EQ(rows(QStringLiteral("SELECT MEASURENAME, FROMTABLE FROM T_MANAGER_MEASURE WHERE MEASUREID = '%1'").arg(id)),
              QStringList({"改名|A01"}));
    EXPECT_EQ(manager->LoadConditions(id, kMeasureFlag).Conditions.size(), 1u);
}

// A measure's condition is copied into drawn reports' statements as it is:
// the store refuses one that is more than an expression, and keeps nothing.
TEST_F(SQLManagerTest, AMeasureConditionMustPassTheSearchesAllowList)
{
    TSQLBuilder b(views.get());
    b.SetMainTable(QStringLiteral("A01"));
    b.AddField(item("A01", "A0000"));
    // The value leaves its brackets and holds further statements. As cvFunction it would be placed
    // in the statement as written.
    auto crafted =
        condition("A01", "A0159", coIn, QStringLiteral("('1')); COMMIT; CREATE TABLE planted (x INT); SELECT (('1')"));
    crafted->ValueType = cvFunction;
    b.AddCondition(crafted);
    const QStringList before = rows(QStringLiteral("SELECT MEASUREID FROM T_MANAGER_MEASURE ORDER BY 1"));
    const TMeasure measure{{}, QStringLiteral("渗透"), QStringLiteral("73462F43-08EF-43A8-874B-9075A7B4EA0E"), {}};
    // The refusal message names the measure, and the unchanged id list checked next shows that no
    // row was kept.
    EXPECT_THROWN_MESSAGE(manager->SaveMeasure(b, measure), "指标“渗透”的条件");
    EXPECT_EQ(rows(QStringLiteral("SELECT MEASUREID FROM T_MANAGER_MEASURE ORDER BY 1")), before);
}

} // namespace
