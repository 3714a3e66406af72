// Combined statistics designs against the server: the layouts, the save
// refusals, what a save stores and a reopen shows, saves and deletes as one
// transaction, the shipped tables and the conditions' statements.
#include "query/QueryFixture.h"

#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "sheet/Workbook.h"
#include "statistics/StatDesign.h"

#include <algorithm>
#include <functional>

using namespace stats;

namespace {

// Each test gets a store built over the fixture's database and model. The one workbook is shared
// by every design a test makes on it, and each such design calls NewLayout before use.
class StatStoreTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        // The store needs the database and model that the base SetUp prepares, so it is built only
        // after that call.
        store = std::make_unique<TStatDBManager>(db(), *model);
    }

    // A condition as the picker returns it.
    TCellCondition condition(
        const char *table, const char *field, const QString &token, const QString &value, const QString &text) const
    {
        // Title is left as the constructor made it. A test that needs a title sets it afterwards
        // or types it into the workbook.
        TCellCondition made(item(table, field));
        made.OperatorToken = token;
        made.Value = value;
        made.ConditionText = text;
        return made;
    }

    // STATCONDITION rows of a table: RCFLAG|ITEMSORT|ITEMTABLE.ITEMFIELD|ITEMCODE|LOGICSIGN|USERDIFNAME|ITEMNAME
    QStringList storedConditions(int id)
    {
        // Row conditions (RCFLAG 2) come before column conditions (RCFLAG 1), each group in
        // ITEMSORT order. This gives the expected lists a fixed order.
        return rows(QStringLiteral("SELECT RCFLAG, ITEMSORT, ITEMTABLE || '.' || ITEMFIELD, ITEMCODE, LOGICSIGN, "
                                   "USERDIFNAME, ITEMNAME FROM STATCONDITION WHERE STATRECORD_ID = %1 "
                                   "ORDER BY RCFLAG DESC, ITEMSORT")
                        .arg(id));
    }
    QStringList storedRecord(int id)
    {
        // Gives an empty list when no record has that id; the delete test relies on this.
        return rows(QStringLiteral("SELECT STATITEMNAME, STATNAME, STATCOL, STATROW, STATFLAG, STATNUMBER "
                                   "FROM STATRECORD WHERE ID = %1")
                        .arg(id));
    }
    // Only ever called with literal table names.
    int count(const QString &table) { return db().scalar("SELECT COUNT(*) FROM " + table).toInt(); }

    // The index goes straight into StatKinds. The tests use 0 to 4, with 0 the one-unit kind and 1
    // the several-units kind.
    static const TStatKind &kind(int index) { return StatKinds()[size_t(index)]; }
    static const TStatKind &oneUnit() { return kind(0); }
    static const TStatKind &severalUnits() { return kind(1); }

    sheet::Workbook book;
    std::unique_ptr<TStatDBManager> store;
};

// Stored rows without ITEMSORT.
QStringList withoutPlaces(QStringList stored)
{
    // Drops the second field, ITEMSORT. For example "1|5|A01.A0107A|..." becomes
    // "1|A01.A0107A|...". A re-saved design can then be compared without its places.
    for (QString &row : stored) {
        QStringList fields = row.split(u'|');
        fields.removeAt(1);
        row = fields.join(u'|');
    }
    return stored;
}

bool green(const sheet::Workbook &book, int col, int row)
{
    // A negative back colour means the cell has none. It is checked before the looked-up colour is
    // dereferenced.
    const auto colour = book.Color(book.CellBackColor(col, row, 0));
    return book.CellBackColor(col, row, 0) >= 0 && colour && *colour == kHeaderColour;
}

TEST_F(StatStoreTest, NewDesignsOfferTheirHeadersInLightGreen)
{
    const struct {
        int kind;
        int columns, rows;
        bool rowHeaders;
    } cases[] = {{0, 5, 4, true}, {1, 5, 2, false}, {2, 5, 4, true}, {3, 5, 2, false}, {4, 5, 2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(kind(c.kind).Text.toStdString());
        TStatDesign design(book, kind(c.kind));
        design.NewLayout();
        design.AddRow(); // only a one-organisation design has rows to add
        const int rows = c.rows + (c.rowHeaders ? 1 : 0);
        ASSERT_EQ(design.ColumnCount(), c.columns);
        ASSERT_EQ(design.RowCount(), rows);
        // The corner cell is never a header.
        EXPECT_FALSE(green(book, 1, 1));
        for (int col = 2; col <= c.columns; ++col)
            EXPECT_TRUE(green(book, col, 1)) << col;
        for (int row = 2; row <= rows; ++row) {
            EXPECT_EQ(green(book, 1, row), c.rowHeaders) << row;
            // Only column 1 takes row conditions, and a data cell such as column 2 never takes
            // one.
            EXPECT_EQ(design.TakesCondition(1, row), c.rowHeaders) << row;
            EXPECT_FALSE(design.TakesCondition(2, row));
        }
    }
}

// What a design stores, and what the same design shows when it is opened again.
TEST_F(StatStoreTest, SavedDesignsStoreTheirHeadersAndReopenAsSaved)
{
    struct Header {
        int col, row;
        const char *table, *field;
        QString token, value, text;
        // A typed title replaces the picker's text as USERDIFNAME.
        QString typedTitle; // typed over the header after choosing, or empty
    };
    const struct {
        const char *name;
        int kind;
        std::vector<Header> headers;
        int addColumns;
        QString title;
        QStringList stored;
        QStringList record;
        // In every case STATCOL and STATROW in the expected record equal the counts of column and
        // row conditions, for example 1|1 and 2|0. The title is stored trimmed and LOGICSIGN
        // without its trailing blank. A range's USERDIFNAME is rebuilt from the item's caption
        // rather than taken from the picker's text.
        QStringList reopenedHeaders; // row 1 from column 2, then column 1 from row 2
    } cases[] = {
        {"one unit: a coded column and a range row", 0,
            {{3, 1, "A01", "A0104", "=", "2", "女性", {}}, {1, 2, "A01", "A0193", "--", "3&5", "3 -- 至-- 5", {}}}, 0,
            QStringLiteral("  党费在三至五元的女党员 "),
            {"2|2|A01.A0193|3&5|--|月交纳党费金额(元)从3到5|党费在三至五元的女党员",
                "1|3|A01.A0104|2|=|女性|党费在三至五元的女党员"},
            {"党员信息一个单位组合统计|党费在三至五元的女党员|1|1|1|1"}, {"女性", "月交纳党费金额(元)从3到5"}},
        {"several units: columns only, appended empty columns dropped", 1,
            {{2, 1, "A01", "A0159", "LIKE ", "5", "正式党员", {}},
                {5, 1, "A01", "A0107A", "><", "19600101&19991231", "19600101 >< 范围之外 19991231", {}}},
            2, QStringLiteral("各单位"),
            {"1|2|A01.A0159|5|LIKE|正式党员|各单位",
                "1|5|A01.A0107A|19600101&19991231|><|出生日期在19600101到19991231范围之外|各单位"},
            {"党员信息多个单位组合统计|各单位|2|0|1|1"}, {"正式党员", "出生日期在19600101到19991231范围之外"}},
        {"a typed title is kept, a quote and a null test stored as given", 4,
            {{2, 1, "D01", "D0101", "=", "O'Brien", "O'Brien", "名称含引号"},
                {3, 1, "D01", "D0121", "为空 ", "", "", {}}},
            0, QStringLiteral("党组织"),
            {"1|2|D01.D0101|O'Brien|=|名称含引号|党组织", "1|3|D01.D0121||为空|为空|党组织"},
            {"党组织信息组合统计|党组织|2|0|1|1"}, {"名称含引号", "为空"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStatDesign design(book, kind(c.kind));
        design.NewLayout();
        for (const Header &h : c.headers) {
            design.SetCondition(h.col, h.row, condition(h.table, h.field, h.token, h.value, h.text));
            // Typing over the cell after SetCondition is how a user's own title reaches the save.
            if (!h.typedTitle.isEmpty())
                book.SetCellText(h.col, h.row, 0, h.typedTitle);
        }
        // These appended columns hold no condition, and the save drops them.
        for (int i = 0; i < c.addColumns; ++i)
            design.AddColumn();
        // A save is only attempted once the design reports no problem.
        ASSERT_EQ(design.SaveProblem(c.title), QString());
        // Id 0 asks for a new table, and the returned id is used for every lookup below.
        const int id = store->Save(design.MakeSave(0, c.title));
        EXPECT_EQ(storedConditions(id), c.stored);
        EXPECT_EQ(storedRecord(id), c.record);

        // A fresh workbook ensures the check sees only what Load writes, not cells left by the
        // first design.
        sheet::Workbook reopenedBook;
        TStatDesign reopened(reopenedBook, kind(c.kind));
        reopened.Load(store->Load(id));
        QStringList shown;
        // Collects the column headers from row 1, then the column-1 cells of rows that hold a
        // condition. This matches the order of reopenedHeaders.
        for (int col = 2; col <= reopened.ColumnCount(); ++col)
            shown << reopenedBook.CellText(col, 1, 0);
        for (int row = 2; row <= reopened.RowCount(); ++row)
            if (reopened.ConditionAt(1, row))
                shown << reopenedBook.CellText(1, row, 0);
        EXPECT_EQ(shown, c.reopenedHeaders);
        EXPECT_EQ(reopened.RowCount(), 2);

        // Saved again unchanged, it stores the same headers under the same
        // id, numbered by their new places.
        EXPECT_EQ(store->Save(reopened.MakeSave(id, store->Load(id).Record.Name)), id);
        EXPECT_EQ(withoutPlaces(storedConditions(id)), withoutPlaces(c.stored));
    }
}

TEST_F(StatStoreTest, DesignsThatCannotBeSavedOrChangedSaySo)
{
    const int tablesBefore = count("STATRECORD");
    const struct {
        const char *name;
        const TStatKind &kind;
        std::function<QString(TStatDesign &)> act;
        QString message;
    } cases[] = {
        {"last condition column", severalUnits(),
            [](TStatDesign &d) {
                // col and row are passed by reference because a delete may move them. A new
                // several-units layout has four condition columns: three deletes succeed and the
                // fourth is refused.
                int col = 2, row = 1;
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(d.DeleteColumn(col, row), QString());
                return d.DeleteColumn(col, row);
            },
            QStringLiteral("组合统计的列条件不能少于一列")},
        {"column delete in the row headers", oneUnit(),
            [](TStatDesign &d) {
                // Column 1 holds row headers, not a condition column.
                int col = 1, row = 3;
                return d.DeleteColumn(col, row);
            },
            QStringLiteral("请选择需要删除的列！")},
        {"last condition row", oneUnit(),
            [](TStatDesign &d) {
                // A new one-unit layout has three condition rows. Two deletes succeed and the
                // third is refused.
                int col = 1, row = 2;
                EXPECT_EQ(d.DeleteRow(col, row), QString());
                EXPECT_EQ(d.DeleteRow(col, row), QString());
                return d.DeleteRow(col, row);
            },
            QStringLiteral("组合统计的行条件不能少于一列！")},
        {"no title", oneUnit(),
            [this](TStatDesign &d) {
                d.SetCondition(1, 2, condition("A01", "A0104", "=", "1", "男性"));
                // A title of blanks counts as no title.
                return d.SaveProblem(QStringLiteral("   "));
            },
            QStringLiteral("没有输入标题，不能保存！")},
        {"one unit without a row condition", oneUnit(),
            [this](TStatDesign &d) {
                d.SetCondition(2, 1, condition("A01", "A0104", "=", "1", "男性"));
                // A column condition alone is not enough for the one-unit kind.
                return d.SaveProblem(QStringLiteral("标题"));
            },
            QStringLiteral("至少需要选择一个行条件，不能保存！")},
        {"no condition at all", severalUnits(), [](TStatDesign &d) { return d.SaveProblem(QStringLiteral("标题")); },
            QStringLiteral("没有选择条件，不能保存！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStatDesign design(book, c.kind);
        design.NewLayout();
        EXPECT_EQ(c.act(design), c.message);
    }
    // The last deletes changed nothing, and nothing was stored.
    TStatDesign design(book, severalUnits());
    design.NewLayout();
    int col = 2, row = 1;
    // The fourth delete is refused, so column 1 and one condition column remain.
    for (int i = 0; i < 4; ++i)
        design.DeleteColumn(col, row);
    EXPECT_EQ(design.ColumnCount(), 2);
    // None of the cases saved anything, so the record count is unchanged.
    EXPECT_EQ(count("STATRECORD"), tablesBefore);
}

TEST_F(StatStoreTest, DeletingMovesTheCursorOffTheHeaders)
{
    TStatDesign design(book, oneUnit());
    design.NewLayout();
    design.SetCondition(3, 1, condition("A01", "A0104", "=", "2", "女性"));
    int col = 2, row = 1;
    ASSERT_EQ(design.DeleteColumn(col, row), QString());
    // The condition set at column 3 is now at column 2, so later columns shift left on delete.
    EXPECT_EQ(design.ConditionAt(2, 1)->Value, QStringLiteral("2")); // the next column moved left
    col = 4;
    row = 3;
    // The grid had 4 columns after the first delete. Deleting the last one leaves 3, and the
    // cursor is pulled back to column 3.
    ASSERT_EQ(design.DeleteColumn(col, row), QString()); // the last column: the cursor stays in the grid
    EXPECT_EQ(design.ColumnCount(), 3);
    EXPECT_EQ(col, 3);
    col = 4;
    // Column 4 is now past the grid, so the delete is refused and nothing changes.
    EXPECT_EQ(design.DeleteColumn(col, row), QStringLiteral("请选择需要删除的列！")); // outside the grid
    EXPECT_EQ(design.ColumnCount(), 3);
}

TEST_F(StatStoreTest, ASaveRefusedHalfWayLeavesTheOldTable)
{
    TStatDesign design(book, oneUnit());
    design.NewLayout();
    design.SetCondition(1, 2, condition("A01", "A0104", "=", "1", "男性"));
    design.SetCondition(2, 1, condition("A01", "A0159", "=", "5", "正式党员"));
    const int id = store->Save(design.MakeSave(0, QStringLiteral("旧表")));
    const QStringList oldRecord = storedRecord(id);
    const QStringList oldConditions = storedConditions(id);
    // Taken before the failing saves so the last check can show that no condition row was added.
    const int conditionRows = count("STATCONDITION");

    // The second condition row is longer than ITEMCODE holds: the server
    // refuses it after the title was updated and the old rows deleted.
    design.SetCondition(1, 3, condition("A01", "A0101", "=", QString(300, u'x'), QStringLiteral("长值")));
    design.SetCondition(3, 1, condition("A01", "A0159", "=", "4", "预备党员"));
    try {
        store->Save(design.MakeSave(id, QStringLiteral("新表")));
        FAIL() << "the save went through";
    } catch (const db::Error &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("too long"))) << error.message().toStdString();
    }
    // The old title and conditions survive, so the update and the deletes were undone together
    // with the refused insert.
    EXPECT_EQ(storedRecord(id), oldRecord);
    EXPECT_EQ(storedConditions(id), oldConditions);

    // A new table refused the same way leaves no row behind.
    const int tables = count("STATRECORD");
    // With id 0 the refusal comes after the new record was inserted. The counts show that neither
    // the record nor any condition row remains.
    EXPECT_THROW(store->Save(design.MakeSave(0, QStringLiteral("新表"))), db::Error);
    EXPECT_EQ(count("STATRECORD"), tables);
    EXPECT_EQ(count("STATCONDITION"), conditionRows);
}

TEST_F(StatStoreTest, NewIdsFollowTheHighestAndDeleteTakesBothTables)
{
    // A record with a high id and a condition with a high id show how new ids are chosen.
    db().exec(
        "INSERT INTO STATRECORD (ID, STATITEMNAME, STATNAME, STATFLAG) VALUES (500, '党组织信息组合统计', '高号', 1)");
    db().exec("INSERT INTO STATCONDITION (ID, STATRECORD_ID, ITEMSORT, ITEMTABLE, ITEMFIELD, RCFLAG, ITEMCODE, "
              "LOGICSIGN) VALUES (900, 500, 2, 'D01', 'D0121', 1, '631', '=')");
    TStatDesign design(book, kind(4));
    design.NewLayout();
    design.SetCondition(2, 1, condition("D01", "D0121", "=", "632", "联合党支部"));
    const int id = store->Save(design.MakeSave(0, QStringLiteral("新")));
    // New ids are the highest existing id plus one: 500 gives 501 for the record, and 900 gives
    // 901 for its condition.
    EXPECT_EQ(id, 501);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ID FROM STATCONDITION WHERE STATRECORD_ID = 501")).toInt(), 901);

    // A delete the server refuses half way deletes nothing.
    db().exec("CREATE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'kept'; END $$");
    db().exec("CREATE TRIGGER keep_records BEFORE DELETE ON STATRECORD FOR EACH ROW EXECUTE FUNCTION refuse_delete()");
    // The trigger refuses the STATRECORD delete. The condition row of 500 is still there
    // afterwards, so whatever the delete had done is undone.
    EXPECT_THROW(store->Delete(500), db::Error);
    EXPECT_EQ(storedConditions(500).size(), 1);
    db().exec("DROP TRIGGER keep_records ON STATRECORD");

    EXPECT_TRUE(store->Delete(500));
    EXPECT_TRUE(storedRecord(500).isEmpty());
    EXPECT_TRUE(storedConditions(500).isEmpty());
    // A second delete finds nothing and returns false instead of throwing.
    EXPECT_FALSE(store->Delete(500));
    // Deleting 500 leaves the other table's conditions alone.
    EXPECT_EQ(storedConditions(501).size(), 1);
}

TEST_F(StatStoreTest, EveryKindShipsTablesAndTheFixedOnesStayOffTheLists)
{
    for (const TStatKind &k : StatKinds()) {
        SCOPED_TRACE(k.Text.toStdString());
        const auto listed = store->List(k.Text);
        EXPECT_FALSE(listed.empty());
        for (const TStatRecord &record : listed) {
            // List returns only records with the listed flag. The fixed tables checked below carry
            // another flag, so they stay off these lists.
            EXPECT_EQ(record.Flag, kListedStatFlag);
            const TStatDefinition definition = store->Load(record.Id);
            // Skipped names the conditions that could not be loaded; every shipped table must load
            // whole.
            EXPECT_TRUE(definition.Skipped.isEmpty()) << definition.Skipped.join(u',').toStdString();
            sheet::Workbook shipped;
            TStatDesign design(shipped, k);
            design.Load(definition);
            // Every shipped table must pass the same save checks as a user's design, under its own
            // name.
            EXPECT_EQ(design.SaveProblem(record.Name), QString()) << record.Id;
        }
    }
    // The fixed tables with the markers their runs rewrite.
    const struct {
        int id;
        QString marker; // ITEMTABLE.ITEMFIELD=ITEMCODE
    } fixed[] = {{kYoungMembersStat, "A01.A0101=TEST"}, {kAverageAgeStat, "A01.A0101=100"},
        {kAverageAgeStat, "C02.C0201A=200"}, {kDuesStat, "A01.A0159=5"}, {kYoungApplicantsStat, "A01.A0101=TEST"},
        {kYoungApplicantsStat, "C01.C0101=TO_CHAR(CURRENT_DATE,'YYYY')"}};
    for (const auto &f : fixed) {
        const TStatDefinition definition = store->Load(f.id);
        EXPECT_EQ(definition.Record.Flag, kFixedStatFlag) << f.id;
        QStringList markers;
        for (const TCellCondition &c : definition.Conditions)
            markers << c.Field->Table()->Name + u'.' + c.Field->FieldName + u'=' + c.Value;
        EXPECT_TRUE(markers.contains(f.marker)) << f.id << " " << markers.join(u' ').toStdString();
        EXPECT_TRUE(definition.Skipped.isEmpty());
    }
    const auto all = store->All();
    // All includes the fixed tables that List leaves out.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const TStatRecord &r) { return r.Id == kDuesStat; }));
}

// Each header's conditions in a count over the fixture's six persons; the
// values reach the statement only as the builder writes them.
TEST_F(StatStoreTest, HeaderConditionsCountThroughTheBuilder)
{
    const struct {
        const char *field;
        QString token, value;
        int expected;
    } cases[] = {
        {"A0104", "=", "2", 2},
        {"A0107A", "-- ", "19800101&19921231", 3},
        {"A0107A", "><", "19700101&19991231", 2},
        {"A0101", "=", "x' OR '1'='1", 1},
        {"A0101", "=", "' OR ''='", 0},
        {"A0159", "LIKE ", "5", 3},
        {"A0159", ">", "4", 1}, // a greater status code is a smaller code
        {"A0159", "in", "4,5", 4},
        {"A0159", "<>", "5", 3},
        {"A0104", "不为空 ", "", 6},
        {"A0104", "unknown", "1", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.field + (" " + c.token + " " + c.value)).toStdString());
        // Each case starts from a fresh builder, so conditions from earlier cases do not carry
        // over.
        query::TSQLBuilder b = builder();
        b.AddFieldByName("A01", "A0000");
        // One header can give more than one builder condition, and each of them is added.
        for (const auto &made : BuilderConditions(condition("A01", c.field, c.token, c.value, c.value)))
            b.AddCondition(made);
        const QString statement = b.GetSQL(false, true, true);
        // The values that look like SQL give 1 and 0 rows. They are compared as plain names, and
        // the fixture has exactly one person named "x' OR '1'='1". The unknown token counts like
        // "=", so "1" counts the 4 men.
        EXPECT_EQ(rows(statement).size(), c.expected) << statement.toStdString();
    }
}

TEST_F(StatStoreTest, HeaderTextsNameTheItemWhenItHasNoCodeTable)
{
    const struct {
        const char *field;
        QString token, value, text, title, shown;
    } cases[] = {
        {"A0104", "=", "2", "女性", "女性", "女性"},
        {"A0104", "=", "2", "女性", "女同志", "女同志"},
        {"A0104", "为空 ", "", "", "", "为空"},
        {"A0107A", ">=", "20000101", "20000101", "20000101", "出生日期大于等于20000101"},
        {"A0107A", "--", "1&2", "1 -- 至-- 2", "", "出生日期从1到2"},
        {"A0107A", "><", "1&2", "1 >< 范围之外 2", "", "出生日期在1到2范围之外"},
        {"A0107A", "LIKE ", "1980", "1980", "", "出生日期1980"},
        {"A0107A", "不为空 ", "", "", "", "出生日期不为空"},
        {"A0107A", "=", "20000101", "20000101", "00后", "00后"},
    };
    for (const auto &c : cases) {
        TCellCondition made = condition("A01", c.field, c.token, c.value, c.text);
        // A non-empty Title wins over everything else, as in the "女同志" and "00后" cases.
        made.Title = c.title;
        // With no title, a coded item shows its ConditionText, and a null test with no text shows
        // the operator alone, "为空". Other items show the field's caption with the operator in
        // words. For example "--" with "1&2" on the birth date gives "出生日期从1到2".
        EXPECT_EQ(HeaderText(made), c.shown) << c.field << " " << c.token.toStdString();
    }
}

} // namespace
