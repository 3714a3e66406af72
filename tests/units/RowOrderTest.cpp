// Moving leadership members and units up and down, and numbering them, on a
// demo unit whose D30 rows share names and posts.
#include "support/RecordsFixture.h"

#include "metadata/CustomStructure.h"
#include "forms/RecordSet.h"
#include "forms/RecordWriter.h"
#include "units/RowOrder.h"

using namespace records;

namespace {

class RowOrderTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // The lowest-coded unit. storeLeaders and the D16 test replace its rows, so the rows it
        // already has do not matter.
        unit = db().scalar(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107 LIMIT 1")).toString();
    }
    // D30 rows of the unit, each "name/post/title" with its SORTID (NULL: none).
    void storeLeaders(const std::vector<std::pair<QString, QVariant>> &rows)
    {
        // Removes the unit's rows first so each case sees only its own. A null QVariant gives ""
        // through toString, which NULLIF turns into NULL. So {"乙/H02/b", QVariant()} stores name
        // 乙, post H02, title b and no SORTID, while 10 is stored as the integer 10.
        db::Query(db(), QStringLiteral("DELETE FROM D30 WHERE D0107 = :U")).bind(":U", unit).exec();
        for (const auto &[leader, sort] : rows)
            db::Query(db(), QStringLiteral("INSERT INTO D30(D0107, D3004, D3007, D3011, SORTID) VALUES(:U, :N, :P, :T, CAST(NULLIF(:S, '') AS integer))"))
                .bind({{":U", unit},
                       {":N", leader.section('/', 0, 0)},
                       {":P", leader.section('/', 1, 1)},
                       {":T", leader.section('/', 2, 2)},
                       {":S", sort.toString()}})
                .exec();
    }
    TRecordSet openSet(const QString &table)
    {
        // Loads the table's rows for the unit, keyed by D0107; each call reads the rows afresh.
        TRecordSet set(*run.Structure()->FindTable(table), QStringLiteral("D0107"));
        set.Open(db(), unit);
        return set;
    }
    // The stored order: titles by SORTID, and the SORTIDs.
    QStringList storedOrder()
    {
        // Rows that tie on SORTID are ordered by title, so equal numbers give one fixed answer
        // such as "b#2", "c#2".
        QStringList titles;
        for (const QStringList &row : db::rowsAsText(
                 db(), QStringLiteral("SELECT D3011, SORTID FROM D30 WHERE D0107 = :U ORDER BY SORTID, D3011"), {{":U", unit}}))
            titles << row.join(QLatin1Char('#'));
        return titles;
    }
    QStringList shownTitles(const TRecordSet &set)
    {
        QStringList titles;
        for (int r = 0; r < set.RowCount(); ++r)
            titles << set.ValueAt(r, set.ColumnIndex(QStringLiteral("D3011"))).toString();
        return titles;
    }
    QString unit;
};

TEST_F(RowOrderTest, AMoveSwapsExactlyTheCurrentRowAndItsNeighbour)
{
    // Rows that share a name and post differ only in their title (D3011).
    const std::vector<std::pair<QString, QVariant>> shared = {
        {"张三/H01/a", 1}, {"张三/H01/b", 2}, {"李四/H09/c", 3}, {"李四/H09/d", 4}};
    struct Case {
        const char *name;
        std::vector<std::pair<QString, QVariant>> rows;
        int current, step;
        int moved;            // the new position, -1 for none
        QStringList expected; // "title#SORTID" by SORTID
    };
    // In "gaps", row 2 (c, 30) moves up over b (20), so the two numbers swap and 10 stays. In
    // "equal numbers", b and c both hold 2, so after b moves down the rows are numbered 1, 2, 3 as
    // a, c, b. In "missing", row 0 is a, so the set lists the NULL SORTID after 1.
    const Case cases[] = {
        {"up over a row of the same name and post", shared, 1, -1, 0, {"b#1", "a#2", "c#3", "d#4"}},
        {"down over a row of the same name and post", shared, 2, +1, 3, {"a#1", "b#2", "d#3", "c#4"}},
        {"the first row does not move up", shared, 0, -1, -1, {"a#1", "b#2", "c#3", "d#4"}},
        {"the last row does not move down", shared, 3, +1, -1, {"a#1", "b#2", "c#3", "d#4"}},
        {"gaps in the numbers are kept", {{"甲/H01/a", 10}, {"乙/H02/b", 20}, {"丙/H03/c", 30}}, 2, -1, 1,
         {"a#10", "c#20", "b#30"}},
        {"equal numbers are renumbered in the new order", {{"甲/H01/a", 1}, {"乙/H02/b", 2}, {"丙/H03/c", 2}}, 1, +1, 2,
         {"a#1", "c#2", "b#3"}},
        {"missing numbers are renumbered in the new order", {{"甲/H01/a", 1}, {"乙/H02/b", QVariant()}}, 0, +1, 1,
         {"b#1", "a#2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeLeaders(c.rows);
        TRecordSet set = openSet(QStringLiteral("D30"));
        ASSERT_TRUE(set.SetCurrentRow(c.current));
        // The title read before the move is compared afterwards, showing that the current row
        // followed the moved row.
        const QString title = set.Text(QStringLiteral("D3011"));
        EXPECT_EQ(MoveRow(db(), set, c.step), c.moved);
        EXPECT_EQ(storedOrder(), c.expected);
        QStringList titles;
        for (const QString &row : c.expected)
            titles << row.section('#', 0, 0);
        EXPECT_EQ(shownTitles(set), titles) << "the set shows the stored order";
        EXPECT_EQ(set.Text(QStringLiteral("D3011")), title) << "the moved row stays current";
    }
}

TEST_F(RowOrderTest, UnitsMoveAndNumberingFollowsTheList)
{
    db::Query(db(), QStringLiteral("DELETE FROM D16 WHERE D0107 = :U")).bind(":U", unit).exec();
    for (const auto &[name, sort] : std::vector<std::pair<QString, int>>{{"一厂", 5}, {"二厂", 7}, {"一厂", 9}})
        db::Query(db(), QStringLiteral("INSERT INTO D16(D0107, D1601A, D1691, SORTID) VALUES(:U, :N, :S, :S)"))
            .bind({{":U", unit}, {":N", name}, {":S", sort}})
            .exec();
    TRecordSet set = openSet(QStringLiteral("D16"));
    ASSERT_EQ(set.RowCount(), 3);
    ASSERT_TRUE(set.SetCurrentRow(2)); // the second "一厂": a name does not tell the rows apart
    // The third row (一厂, 9) moves up over 二厂 (7), so MoveRow returns its new position 1 and the
    // SORTIDs 7 and 9 swap. D1691 holds the starting numbers so the two 一厂 rows can be told apart.
    EXPECT_EQ(MoveRow(db(), set, -1), 1);
    EXPECT_EQ(set.Text(QStringLiteral("D1691")), QStringLiteral("9"));
    // RenumberRows rewrites SORTID as 1, 2, 3 in list order, and the current row stays at position
    // 1.
    ASSERT_TRUE(RenumberRows(db(), set));
    EXPECT_EQ(db::rowsAsText(db(), QStringLiteral("SELECT D1601A, D1691, SORTID FROM D16 WHERE D0107 = :U ORDER BY SORTID"),
                             {{":U", unit}}),
              (std::vector<QStringList>{{"一厂", "5", "1"}, {"一厂", "9", "2"}, {"二厂", "7", "3"}}));
    EXPECT_EQ(set.CurrentRow(), 1);
}

TEST_F(RowOrderTest, ARowChangedByAnotherUserStopsTheWholeMove)
{
    storeLeaders({{"张三/H01/a", 1}, {"张三/H01/b", 2}, {"李四/H09/c", 3}});
    TRecordSet set = openSet(QStringLiteral("D30"));
    ASSERT_TRUE(set.SetCurrentRow(2));
    // Changes the neighbour b behind the set's back, as another user would.
    db::Query(db(), QStringLiteral("UPDATE D30 SET D3011 = 'x' WHERE D0107 = :U AND D3011 = 'b'")).bind(":U", unit).exec();
    // Moving c up meets the changed row, so MoveRow throws TRowChangedError. No SORTID changes,
    // and the set rereads its rows, now showing x.
    EXPECT_THROW(MoveRow(db(), set, -1), TRowChangedError);
    EXPECT_EQ(storedOrder(), (QStringList{"a#1", "x#2", "c#3"}));
    EXPECT_EQ(shownTitles(set), (QStringList{"a", "x", "c"})) << "read again after the failure";

    // With an unsaved value in the set, MoveRow returns -1 and RenumberRows returns false.
    set.SetValue(QStringLiteral("D3011"), QStringLiteral("pending"));
    EXPECT_EQ(MoveRow(db(), set, +1), -1);
    EXPECT_FALSE(RenumberRows(db(), set));
}

} // namespace
