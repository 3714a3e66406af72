// The metadata store against the standard database: loading, schema changes
// and business views, each checked in the store, in the physical schema and
// in the live model.
#include "metadata/CustomStructure.h"
#include "metadata/FromClause.h"
#include "metadata/StructureManager.h"
#include "support/TestCluster.h"

#include <functional>

using namespace meta;

namespace {

// SetUp opens the test database, builds a store manager on the same connection and loads the live
// model from it. The helpers read information_schema and the os_ store tables, so each test can
// compare the physical schema, the stored rows and the model.
class StructureStoreTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        manager = std::make_unique<TStructureDBManager>(db());
        model = manager->LoadStructure();
    }

    // Returns the first column of the first row as an int; it is used for COUNT(*) and also to
    // read a single ordernum value.
    int count(const QString &sql, const QVariantMap &params = {}) { return db().scalar(sql, params).toInt(); }

    // "character varying(8)", "integer", "numeric(12,2)" ... or empty when absent.
    QString columnType(const QString &table, const QString &column)
    {
        // PostgreSQL keeps unquoted identifiers in lower case, so both sides are lowered; callers
        // can then pass "A99" or "a99" alike.
        db::Query q(db(), QStringLiteral(
                              "SELECT data_type, character_maximum_length, numeric_precision, numeric_scale "
                              "FROM information_schema.columns WHERE table_schema = 'public' "
                              "AND lower(table_name) = lower(:t) AND lower(column_name) = lower(:c)"));
        q.bind(QStringLiteral(":t"), table).bind(QStringLiteral(":c"), column).exec();
        // No matching row means the column or table is absent, and the empty result is what tests
        // check with isEmpty().
        if (!q.next())
            return {};
        const QString type = q.text(0);
        // For example, length 20 gives "character varying(20)", and precision 12 with scale 2
        // gives "numeric(12,2)"; any other type such as "integer" is returned as reported.
        if (type == QString::fromLatin1("character varying"))
            return type + QStringLiteral("(%1)").arg(q.value(1).toInt());
        if (type == QString::fromLatin1("numeric"))
            return type + QStringLiteral("(%1,%2)").arg(q.value(2).toInt()).arg(q.value(3).toInt());
        return type;
    }

    bool isPrimaryKey(const QString &table, const QString &column)
    {
        // Constraints are joined to their columns by constraint name only, and any count above
        // zero counts as a primary key column.
        return count(QStringLiteral("SELECT COUNT(*) FROM information_schema.key_column_usage k "
                                    "JOIN information_schema.table_constraints c ON c.constraint_name = k.constraint_name "
                                    "WHERE c.constraint_type = 'PRIMARY KEY' AND lower(k.table_name) = lower(:t) "
                                    "AND lower(k.column_name) = lower(:c)"),
                     {{QStringLiteral(":t"), table}, {QStringLiteral(":c"), column}})
            > 0;
    }

    bool viewExists(const QString &name)
    {
        // to_regclass yields NULL for a name that resolves to no relation, so this is true for any
        // existing table or view with that name.
        return db().scalar(QStringLiteral("SELECT to_regclass(:name) IS NOT NULL"), {{QStringLiteral(":name"), name}})
            .toBool();
    }

    int metadataRows()
    {
        // Sums the rows of all six store tables into one number, which tests compare before and
        // after a refused change to show no rows were left.
        return count(QStringLiteral("SELECT (SELECT COUNT(*) FROM os_table) + (SELECT COUNT(*) FROM os_field) + "
                                    "(SELECT COUNT(*) FROM os_tablelink) + (SELECT COUNT(*) FROM os_lookup) + "
                                    "(SELECT COUNT(*) FROM os_custom_table) + (SELECT COUNT(*) FROM os_custom_field)"));
    }

    // OrderNum 99 is what CreatedSetHasItsKeyItemLinkAndPlaceInTheLiveModel later finds in
    // os_table.
    static std::unique_ptr<TDBTable> newTable(const QString &name)
    {
        auto table = std::make_unique<TDBTable>();
        table->Name = name;
        table->Caption = QStringLiteral("测试信息集");
        table->OwnerType = otSelf;
        table->OrderNum = 99;
        return table;
    }

    // A key item is made non-nullable and any other item nullable, so callers set only `key`.
    static std::unique_ptr<TDBField> newField(const QString &name, TDBFieldType type, int size, bool key = false)
    {
        auto field = std::make_unique<TDBField>();
        field->FieldName = name;
        field->Caption = QStringLiteral("测试项");
        field->FieldType = type;
        field->FieldSize = size;
        field->IsKey = key;
        field->IsNullable = !key;
        field->OwnerType = otSelf;
        field->OrderNum = 10;
        return field;
    }

    std::unique_ptr<TStructureDBManager> manager;
    std::unique_ptr<TOpenStructure> model;
};

// The lower-case "a01" must still find A01. The link A01->A02 is asked for with false and the
// reverse A02->A01 with true.
TEST_F(StructureStoreTest, LoadsTheStandardStructureWithLinksLookupsAndJoins)
{
    for (const char *business : {"A", "C", "D"})
        ASSERT_NE(model->FindBusiness(QString::fromLatin1(business)), nullptr) << business;
    TDBTable *a01 = model->FindTable(u"a01");
    ASSERT_NE(a01, nullptr);
    EXPECT_TRUE(a01->IsMainTable);
    EXPECT_NE(model->FindLink(u"A01", u"A02", false), nullptr);
    EXPECT_NE(model->FindLink(u"A02", u"A01", true), nullptr);

    // Counts the lookups in the live model; the store side counts only the lookup rows whose
    // source item exists in os_field.
    int lookups = 0;
    for (int b = 0; b < model->BusinessCount(); ++b)
        for (const auto &table : model->Business(b)->Tables())
            for (const auto &field : table->Fields())
                lookups += field->LookupInfo ? 1 : 0;
    EXPECT_EQ(lookups, count(QStringLiteral("SELECT COUNT(*) FROM os_lookup l JOIN os_field f "
                                            "ON f.tablename = l.sourcetable AND f.fieldname = l.sourcefield")));

    // With A01 as the main table, asking for A02.A0000 must yield exactly one left join on A0000,
    // and running the clause proves it is valid SQL.
    TQueryTables tables(QStringLiteral("A01"));
    tables.CollectTables(model->FindField(u"A02", u"A0000"));
    const QString from = BuildFromClause(*model, tables);
    EXPECT_EQ(from, QStringLiteral("A01 LEFT JOIN A02 on A01.A0000 = A02.A0000"));
    EXPECT_NO_THROW(db().exec(QStringLiteral("SELECT COUNT(*) FROM ") + from));
}

TEST_F(StructureStoreTest, DoubtfulStoreRowsAreReadOrSkippedWithoutEndingTheLoad)
{
    // A NULL isnullable must load as not nullable. Two links naming an unknown field or table must
    // be skipped without stopping the load.
    db().exec(QStringLiteral("UPDATE os_field SET isnullable = NULL WHERE tablename = 'A01' AND fieldname = 'A0101'"));
    db().exec(QStringLiteral("INSERT INTO os_tablelink(fromtable, fromfield, totable, tofield, linktype) VALUES "
                             "('A01', 'NOSUCHFIELD', 'A02', 'A0000', 'ltLeftJoin'), "
                             "('A01', 'A0000', 'NOSUCHTABLE', 'A0000', 'ltLeftJoin')"));
    // Counted after the two bad inserts, so `stored` includes them; the reload must hold exactly
    // two fewer links.
    const int stored = count(QStringLiteral("SELECT COUNT(*) FROM os_tablelink"));
    auto reloaded = manager->LoadStructure();
    EXPECT_FALSE(reloaded->FindField(u"A01", u"A0101")->IsNullable);
    EXPECT_EQ(reloaded->LinkCount(), model->LinkCount());
    EXPECT_EQ(reloaded->LinkCount(), stored - 2);
}

TEST_F(StructureStoreTest, CreatedSetHasItsKeyItemLinkAndPlaceInTheLiveModel)
{
    struct Case {
        const char *business, *name, *key, *main;
        int size;
    };
    // For each case, the lower-case name must come back upper-case with one key item of the given
    // varchar size. That item is A0000 of size 50 for business A, and D0107 of size 70 for D.
    for (const Case &c : {Case{"A", "a99", "A0000", "A01", 50}, Case{"D", "d99", "D0107", "D01", 70}}) {
        const QString name = QString::fromLatin1(c.name).toUpper();
        TDBTable *table = manager->CreateTable(newTable(QString::fromLatin1(c.name)), QString::fromLatin1(c.business));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Name, name);
        EXPECT_EQ(model->FindTable(name), table);
        ASSERT_EQ(table->FieldCount(), 1);
        EXPECT_EQ(table->Field(0)->FieldName, QString::fromLatin1(c.key));
        EXPECT_EQ(columnType(name, QString::fromLatin1(c.key)), QStringLiteral("character varying(%1)").arg(c.size));

        const QVariantMap key{{QStringLiteral(":t"), name}};
        // The set's own row keeps OrderNum 99 from newTable; the key item's row must be a
        // system-managed, non-nullable key.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM os_table WHERE name = :t AND ordernum = 99"), key), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM os_field WHERE tablename = :t AND caption = '外键' "
                                       "AND iskey = 1 AND issystemmanaged = 1 AND isnullable = 0"),
                        key),
                  1);
        // %1 and %2 are filled with the main table and key name; the new table itself is bound as
        // :t. One left-join row from main key to new key is expected.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM os_tablelink WHERE fromtable = '%1' AND fromfield = '%2' "
                                       "AND totable = :t AND tofield = '%2' AND linktype = 'ltLeftJoin'")
                            .arg(QString::fromLatin1(c.main), QString::fromLatin1(c.key)),
                        key),
                  1);
        // The same link must also exist in the live model, and a FROM clause built through it must
        // run against the new table.
        const TTableLink *link = model->FindLink(QString::fromLatin1(c.main), name, false);
        ASSERT_NE(link, nullptr);
        TQueryTables tables{QString::fromLatin1(c.main)};
        tables.CollectTables(table->Field(0));
        EXPECT_NO_THROW(db().exec(QStringLiteral("SELECT COUNT(*) FROM ") + BuildFromClause(*model, tables)));

        // The next login sees the same set.
        EXPECT_EQ(TStructureDBManager(db()).LoadStructure()->FindTable(name)->FieldCount(), 1);
    }
}

TEST_F(StructureStoreTest, RefusedOrFailedCreationLeavesNothingBehind)
{
    const int before = metadataRows();
    const int tables = model->FindBusiness(u"A")->TableCount();
    // The names cover a leading digit, a space, a statement separator, two reserved words, an
    // existing set and an empty name. Each must throw, leaving the store row total and the
    // business's table count unchanged.
    for (const char *name : {"9ab", "a b", "a99;drop table a01", "select", "user", "A02", ""}) {
        EXPECT_THROW(manager->CreateTable(newTable(QString::fromUtf8(name)), QStringLiteral("A")), db::Error) << name;
        EXPECT_EQ(metadataRows(), before) << name;
        EXPECT_EQ(model->FindBusiness(u"A")->TableCount(), tables) << name;
    }
    // The existing A01 table survives every refusal, and no transaction may stay open afterwards.
    EXPECT_TRUE(db().tableExists(QStringLiteral("a01")));
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_F(StructureStoreTest, AddedItemsGetTheirColumnTypes)
{
    // A99 gets its key item here, which together with the five cases below makes the six os_field
    // rows checked at the end.
    manager->CreateTable(newTable(QStringLiteral("A99")), QStringLiteral("A"));
    struct Case {
        const char *name;
        TDBFieldType type;
        int size;
        bool key;
        const char *column;
        bool primary;
    };
    // Dates and booleans become varchar columns of their size. Int becomes integer and double
    // numeric(12,2) whatever size is given. A9905 is flagged as a key yet must not become part of
    // the primary key.
    const std::vector<Case> cases = {
        {"A9901", dbftString, 20, false, "character varying(20)", false},
        {"A9902", dbftDate, 8, false, "character varying(8)", false},
        {"A9903", dbftBool, 1, false, "character varying(1)", false},
        {"A9904", dbftInt, 0, false, "integer", false},
        {"A9905", dbftDouble, 0, true, "numeric(12,2)", false},
    };
    for (const Case &c : cases) {
        // Names go in lower case, including the table name "a99", and must come back upper-case in
        // the model.
        TDBField *field = manager->AddField(QStringLiteral("a99"), newField(QString::fromLatin1(c.name).toLower(), c.type, c.size, c.key));
        EXPECT_EQ(field->FieldName, QString::fromLatin1(c.name));
        EXPECT_EQ(columnType(QStringLiteral("A99"), QString::fromLatin1(c.name)), QString::fromLatin1(c.column)) << c.name;
        EXPECT_EQ(isPrimaryKey(QStringLiteral("A99"), QString::fromLatin1(c.name)), c.primary) << c.name;
        EXPECT_EQ(model->FindField(u"A99", QString::fromLatin1(c.name)), field);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM os_field WHERE tablename = 'A99'")), 6);
}

TEST_F(StructureStoreTest, FailedAddFieldLeavesNeitherColumnNorRows)
{
    const int before = metadataRows();
    // The column exists physically but not in the store: the ALTER fails.
    db().exec(QStringLiteral("ALTER TABLE A02 ADD A0299 VARCHAR(5)"));
    // Three failures follow: the column already exists, the name is invalid, and the table is
    // unknown. None may add rows or a model item, and the A02 view must survive.
    EXPECT_THROW(manager->AddField(QStringLiteral("A02"), newField(QStringLiteral("A0299"), dbftString, 5)), db::Error);
    EXPECT_THROW(manager->AddField(QStringLiteral("A02"), newField(QStringLiteral("bad name"), dbftString, 5)), db::Error);
    EXPECT_THROW(manager->AddField(QStringLiteral("NOSUCH"), newField(QStringLiteral("X1"), dbftString, 5)), db::Error);
    EXPECT_EQ(metadataRows(), before);
    EXPECT_EQ(model->FindField(u"A02", u"A0299"), nullptr);
    EXPECT_TRUE(viewExists(QStringLiteral("vwa02")));
}

TEST_F(StructureStoreTest, LookupIsWrittenOnceAndClearedWhenRemoved)
{
    auto field = newField(QStringLiteral("A0298"), dbftString, 8);
    field->LookupInfo = std::make_unique<TLookupInfo>();
    // Lookup names are given in lower case and must be stored upper-case, as the row query below
    // expects.
    field->LookupInfo->FromTable = QStringLiteral("gb10301");
    field->LookupInfo->FromField = QStringLiteral("code");
    field->LookupInfo->DisplayField = QStringLiteral("code_abr2");
    TDBField *added = manager->AddField(QStringLiteral("A02"), std::move(field));
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM os_lookup WHERE sourcetable = 'A02' AND sourcefield = 'A0298' "
                                        "AND fromtable = 'GB10301' AND fromfield = 'CODE' AND displayfield = 'CODE_ABR2'");
    EXPECT_EQ(count(rows), 1);
    // Updating an item whose lookup is unchanged must not write a second os_lookup row.
    manager->UpdateField(added);
    EXPECT_EQ(count(rows), 1);

    // Dropping the lookup in memory and updating must delete its row, while the caption change in
    // the same call is still written.
    added->LookupInfo.reset();
    added->Caption = QStringLiteral("改过的名称");
    manager->UpdateField(added);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM os_lookup WHERE sourcefield = 'A0298'")), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT caption FROM os_field WHERE fieldname = 'A0298'")).toString(),
              QStringLiteral("改过的名称"));
    // A fresh manager loads from the store alone, so this shows the cleared lookup persisted.
    auto reloaded = TStructureDBManager(db()).LoadStructure();
    EXPECT_EQ(reloaded->FindField(u"A0298")->LookupInfo, nullptr);
}

TEST_F(StructureStoreTest, UpdateTableWritesItsOrder)
{
    TDBTable *table = model->FindTable(u"A02");
    table->OrderNum = 77;
    table->Caption = QStringLiteral("新标题");
    // Both the order number and the caption must reach the store, as a reload through a new
    // manager shows.
    manager->UpdateTable(table);
    auto reloaded = TStructureDBManager(db()).LoadStructure();
    EXPECT_EQ(reloaded->FindTable(u"A02")->OrderNum, 77);
    EXPECT_EQ(reloaded->FindTable(u"A02")->Caption, QStringLiteral("新标题"));
}

TEST_F(StructureStoreTest, DeletingAnItemOfAViewedSetKeepsTheViewsWorking)
{
    // Adding the item must also add it to the view VWA02, as the next line checks.
    manager->AddField(QStringLiteral("A02"), newField(QStringLiteral("A0297"), dbftString, 10));
    EXPECT_FALSE(columnType(QStringLiteral("VWA02"), QStringLiteral("A0297")).isEmpty());
    // After the delete, the column must be gone from both table and view. The view must still
    // exist with its other columns, and the item's row must be gone from the store.
    manager->DeleteField(model->FindField(u"A02", u"A0297"));
    EXPECT_TRUE(columnType(QStringLiteral("A02"), QStringLiteral("A0297")).isEmpty());
    EXPECT_TRUE(columnType(QStringLiteral("VWA02"), QStringLiteral("A0297")).isEmpty());
    EXPECT_FALSE(columnType(QStringLiteral("VWA02"), QStringLiteral("A0000")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM os_field WHERE fieldname = 'A0297'")), 0);
}

TEST_F(StructureStoreTest, FailedDeleteRollsBackEveryStatement)
{
    manager->CreateTable(newTable(QStringLiteral("A98X")), QStringLiteral("A"));
    TDBField *field = manager->AddField(QStringLiteral("A98X"), newField(QStringLiteral("A98X01"), dbftString, 10));
    // A view of the user's own depends on the column: the drop fails.
    db().exec(QStringLiteral("CREATE VIEW user_view AS SELECT A98X01 FROM A98X"));
    const int before = metadataRows();
    EXPECT_THROW(manager->DeleteField(field), db::Error);
    EXPECT_EQ(metadataRows(), before);
    EXPECT_FALSE(columnType(QStringLiteral("A98X"), QStringLiteral("A98X01")).isEmpty());
    EXPECT_TRUE(viewExists(QStringLiteral("vwa02")));
}

TEST_F(StructureStoreTest, DroppedSetLeavesNoRows)
{
    TDBTable *table = manager->CreateTable(newTable(QStringLiteral("A97")), QStringLiteral("A"));
    manager->AddField(QStringLiteral("A97"), newField(QStringLiteral("A9701"), dbftString, 10));
    // Dropping must remove the physical table, its table and item rows, and links in either
    // direction.
    manager->DropTable(table);
    EXPECT_FALSE(db().tableExists(QStringLiteral("a97")));
    for (const char *sql : {"SELECT COUNT(*) FROM os_table WHERE name = 'A97'",
                            "SELECT COUNT(*) FROM os_field WHERE tablename = 'A97'",
                            "SELECT COUNT(*) FROM os_tablelink WHERE totable = 'A97' OR fromtable = 'A97'"})
        EXPECT_EQ(count(QString::fromLatin1(sql)), 0) << sql;
}

// A refusal by the store's last statement (a trigger on the link or item
// table) undoes the statements before it: the physical table or column, the
// rows already written, and the live model stays as it was.
TEST_F(StructureStoreTest, ARefusalAfterTheFirstStatementLeavesNothing)
{
    // A96 exists beforehand so that the "add item" and "drop" cases have a table to act on; the
    // trigger function refuses every row it fires for.
    TDBTable *existing = manager->CreateTable(newTable(QStringLiteral("A96")), QStringLiteral("A"));
    db().exec(QStringLiteral("CREATE FUNCTION refuse_change() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN RAISE EXCEPTION 'refused by the store'; END $$"));
    // Each case names the trigger event, the operation refused by it, and what must hold
    // afterwards. Create must leave no A95, add item must leave A96 without A9601, and drop must
    // leave A96 in place.
    const struct {
        const char *name;
        const char *trigger; // on the table whose statement comes last
        std::function<void()> change;
        const char *table;  // the physical table to look at afterwards
        const char *column; // and its column, or null
        bool exists;        // whether the table exists before and after
    } cases[] = {
        {"create", "BEFORE INSERT ON os_tablelink",
         [&] { manager->CreateTable(newTable(QStringLiteral("A95")), QStringLiteral("A")); }, "a95", nullptr, false},
        {"add item", "BEFORE INSERT ON os_field",
         [&] { manager->AddField(QStringLiteral("A96"), newField(QStringLiteral("A9601"), dbftString, 10)); }, "a96",
         "A9601", true},
        {"drop", "BEFORE DELETE ON os_tablelink", [&] { manager->DropTable(existing); }, "a96", nullptr, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The template already says "BEFORE", so mid() strips it from "BEFORE INSERT ON
        // os_tablelink", leaving "INSERT ON os_tablelink".
        db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 FOR EACH ROW EXECUTE FUNCTION refuse_change()")
                      .arg(QString::fromLatin1(c.trigger).mid(QStringLiteral("BEFORE ").size())));
        // The row total, set count and item count are taken with the trigger already in place,
        // just before the change.
        const int rows = metadataRows();
        const int tables = model->FindBusiness(u"A")->TableCount();
        const int items = model->FindTable(u"A96")->FieldCount();

        // The change must throw, and the message must carry the trigger's text, so the failure is
        // known to come from the refusing trigger.
        try {
            c.change();
            ADD_FAILURE() << "the change was stored";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("refused by the store"))) << e.message().toStdString();
        }

        EXPECT_EQ(metadataRows(), rows);
        EXPECT_EQ(db().tableExists(QString::fromLatin1(c.table)), c.exists);
        if (c.column)
            EXPECT_TRUE(columnType(QString::fromLatin1(c.table), QString::fromLatin1(c.column)).isEmpty());
        EXPECT_EQ(model->FindBusiness(u"A")->TableCount(), tables);
        EXPECT_EQ(model->FindTable(u"A96")->FieldCount(), items);
        // After each case, the live model counts and an empty transaction stack show the earlier
        // statements were undone as well.
        EXPECT_EQ(db().transactionDepth(), 0);
        // Word 3 of "BEFORE DELETE ON os_tablelink" is "os_tablelink". Dropping the trigger there
        // means only one refusing trigger is active in each case.
        const QString on = QString::fromLatin1(c.trigger).section(QLatin1Char(' '), 3, 3);
        db().exec(QStringLiteral("DROP TRIGGER refuse ON %1").arg(on));
    }
}

TEST_F(StructureStoreTest, NewCodeTableCopiesTheTemplatesItems)
{
    TBusiness *codes = nullptr;
    // Keeps the last business flagged as a code group, if there are several.
    for (int i = 0; i < model->BusinessCount(); ++i)
        if (model->Business(i)->IsCodeGroup)
            codes = model->Business(i);
    ASSERT_NE(codes, nullptr);
    auto table = newTable(QStringLiteral("zb99"));
    table->Caption = QStringLiteral("自定义代码");
    // The new code table must be registered under the code group and get the template's columns,
    // including CODE_SPELLING and CODE as primary key.
    TDBTable *created = manager->CreateCodeTable(std::move(table), codes->BusinessType);
    EXPECT_EQ(codes->FindTable(u"ZB99"), created);
    EXPECT_FALSE(columnType(QStringLiteral("ZB99"), QStringLiteral("CODE_SPELLING")).isEmpty());
    EXPECT_TRUE(isPrimaryKey(QStringLiteral("ZB99"), QStringLiteral("CODE")));
    // EXCEPT leaves the GB10301 items with no identical name, caption, size and type in ZB99, so
    // zero means every template item was copied.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT fieldname, caption, fieldsize, fieldtype FROM os_field "
                                   "WHERE tablename = 'GB10301' EXCEPT SELECT fieldname, caption, fieldsize, fieldtype "
                                   "FROM os_field WHERE tablename = 'ZB99') missing")),
              0);
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM os_field WHERE tablename = 'ZB99'")), 0);

    // A caption holding a quote must be stored unchanged.
    created->Caption = QStringLiteral("O'Brien 代码");
    manager->UpdateCodeTable(created);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT caption FROM os_table WHERE name = 'ZB99'")).toString(),
              QStringLiteral("O'Brien 代码"));

    // '2''x' stores the value 2'x; deleting that code must remove exactly that row and leave the
    // row with code 1.
    db().exec(QStringLiteral("INSERT INTO ZB99(CODE, CODE_NAME) VALUES ('1', 'a'), ('2''x', 'b')"));
    manager->DeleteCode(QStringLiteral("ZB99"), QStringLiteral("2'x"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZB99")), 1);
    // A table name containing a space must be refused with a db::Error.
    EXPECT_THROW(manager->DeleteCode(QStringLiteral("ZB99 x"), QStringLiteral("1")), db::Error);
}

// Business views.

class BusinessViewTest : public StructureStoreTest {
protected:
    // The business views are loaded over the model that the base SetUp has just loaded, so view
    // items point into that model.
    void SetUp() override
    {
        StructureStoreTest::SetUp();
        views = LoadCustomStructure(db(), *model);
    }
    std::unique_ptr<TCustomStructure> views;
};

TEST_F(BusinessViewTest, LoadsTheThreeViewsAndSkipsRowsOfUnknownViews)
{
    // Business A must map to the PartyMember view, whose A01 holds more than the one key item.
    for (const char *type : {"PartyOrg", "PartyMember", "ApplyPartyMember"})
        ASSERT_NE(views->FindBusiness(QString::fromLatin1(type)), nullptr) << type;
    EXPECT_EQ(views->ViewOf(u"A")->BusinessType, QStringLiteral("PartyMember"));
    TCustomDBTable *a01 = views->FindBusiness(u"PartyMember")->FindTable(u"A01");
    ASSERT_NE(a01, nullptr);
    EXPECT_GT(a01->FieldCount(), 1);

    // A row naming an unknown view and a row naming an unknown item must both be skipped on
    // reload, leaving the counts as before.
    db().exec(QStringLiteral("INSERT INTO os_custom_table VALUES ('NoSuchView', 'A01', 1)"));
    db().exec(QStringLiteral("INSERT INTO os_custom_field VALUES ('PartyMember', 'A01', 'NOSUCHITEM', 1)"));
    auto reloaded = LoadCustomStructure(db(), *model);
    EXPECT_EQ(reloaded->BusinessCount(), views->BusinessCount());
    EXPECT_EQ(reloaded->FindBusiness(u"PartyMember")->FindTable(u"A01")->FieldCount(), a01->FieldCount());
}

TEST_F(BusinessViewTest, OrderNumbersFallBackToTheModel)
{
    TDBTable *table = model->FindTable(u"A02");
    // A view table without an order of its own reports the model table's OrderNum until
    // SetOrderNum gives it one.
    TCustomDBTable viewTable(table);
    EXPECT_EQ(viewTable.GetOrderNum(), table->OrderNum);
    viewTable.SetOrderNum(3);
    EXPECT_EQ(viewTable.GetOrderNum(), 3);
    TCustomDBField item(table->Field(0));
    EXPECT_EQ(item.GetOrderNum(), table->Field(0)->OrderNum);
    TCustomBusiness business(QStringLiteral("PartyMember"), QString());
    // With no stored order, the business returns the 8 passed in.
    EXPECT_EQ(business.GetOrderNum(8), 8);
}

TEST_F(BusinessViewTest, OrderedInsertGoesBeforeTheFirstEqualOrder)
{
    TDBTable *a01 = model->FindTable(u"A01");
    ASSERT_GE(a01->FieldCount(), 5);
    TCustomDBTable viewTable(a01);
    for (int i = 0; i < 3; ++i)
        viewTable.AddField(std::make_unique<TCustomDBField>(a01->Field(i), std::array{2, 5, 7}[i]));
    // The new item with order 5 goes before the existing 5, so it lands at index 1; the one with 9
    // goes at the end, giving 2, 5, 5, 7, 9.
    viewTable.InsertFieldOrdered(std::make_unique<TCustomDBField>(a01->Field(3), 5));
    viewTable.InsertFieldOrdered(std::make_unique<TCustomDBField>(a01->Field(4), 9));
    QList<int> orders;
    for (int i = 0; i < viewTable.FieldCount(); ++i)
        orders.append(viewTable.Field(i)->GetOrderNum());
    EXPECT_EQ(orders, (QList<int>{2, 5, 5, 7, 9}));
    EXPECT_EQ(viewTable.Field(1)->Field, a01->Field(3));
}

TEST_F(BusinessViewTest, TableOrderIsSavedPerView)
{
    // A02 gets its own order in each of two views, 4 and 6, replacing whatever rows it had.
    db().exec(QStringLiteral("DELETE FROM os_custom_table WHERE tablename = 'A02'"));
    db().exec(QStringLiteral("INSERT INTO os_custom_table VALUES ('PartyMember', 'A02', 4), ('ApplyPartyMember', 'A02', 6)"));
    auto reloaded = LoadCustomStructure(db(), *model);
    TCustomDBTable *member = reloaded->FindBusiness(u"PartyMember")->FindTable(u"A02");
    ASSERT_NE(member, nullptr);
    member->SetOrderNum(1);
    // Saving the PartyMember table must rewrite only that view's row, so ApplyPartyMember keeps 6.
    manager->SaveCustomTableOrder({member});
    EXPECT_EQ(count(QStringLiteral("SELECT ordernum FROM os_custom_table WHERE tablename = 'A02' "
                                   "AND businesstype = 'ApplyPartyMember'")),
              6);
    EXPECT_EQ(count(QStringLiteral("SELECT ordernum FROM os_custom_table WHERE tablename = 'A02' "
                                   "AND businesstype = 'PartyMember'")),
              1);
}

TEST_F(BusinessViewTest, ItemsFollowTheirSwitchIntoAndOutOfTheViews)
{
    // CreateTable gives A96 its key item A0000, which must stay first in the view.
    manager->CreateTable(newTable(QStringLiteral("A96")), QStringLiteral("A"));
    auto early = newField(QStringLiteral("A9601"), dbftString, 10);
    early->OrderNum = 0; // would sort before the key item
    TDBField *item = manager->AddField(QStringLiteral("A96"), std::move(early));

    // Syncing must add A96 to the PartyMember view with the key first, and must give the new item
    // a higher order than the key, despite its own 0.
    manager->SyncCustomField(*views, item);
    TCustomDBTable *viewTable = views->FindBusiness(u"PartyMember")->FindTable(u"A96");
    ASSERT_NE(viewTable, nullptr);
    ASSERT_EQ(viewTable->FieldCount(), 2);
    EXPECT_EQ(viewTable->Field(0)->Field->FieldName, QStringLiteral("A0000"));
    EXPECT_EQ(viewTable->Field(1)->Field, item);
    EXPECT_GT(viewTable->Field(1)->GetOrderNum(), viewTable->Field(0)->GetOrderNum());

    // The store says the same on the next login.
    auto reloaded = LoadCustomStructure(db(), *model);
    TCustomDBTable *stored = reloaded->FindBusiness(u"PartyMember")->FindTable(u"A96");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->FieldCount(), 2);
    EXPECT_EQ(stored->Field(1)->Field, item);

    // Shown in a second view too, then switched off: gone from both.
    db().exec(QStringLiteral("INSERT INTO os_custom_table VALUES ('ApplyPartyMember', 'A96', 1)"));
    db().exec(QStringLiteral("INSERT INTO os_custom_field VALUES ('ApplyPartyMember', 'A96', 'A9601', 2)"));
    views = LoadCustomStructure(db(), *model);
    item->NotUsedByAdmin = true;
    manager->UpdateField(item);
    manager->SyncCustomField(*views, item);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM os_custom_field WHERE fieldname = 'A9601'")), 0);
    for (const char *view : {"PartyMember", "ApplyPartyMember"})
        EXPECT_EQ(views->FindBusiness(QString::fromLatin1(view))->FindTable(u"A96")->FindField(u"A9601"), nullptr) << view;
}

} // namespace
