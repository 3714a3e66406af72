// The editing rules of the drawing window's item tree: naming, placing,
// dragging, renaming, reordering, flags and the menus that apply.
#include "reports/ItemTree.h"
#include "reports/TableLayout.h"
#include "reports/TemplateStore.h"

#include "sheet/TextMeasure.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Unlike the sample builder, CONID here is the name in braces. Identifiers are therefore
// predictable, and items with the same name share one, like the two A1 rows, which the grid tests
// look up as {C2}.
TDrawItem item(const QString &name, std::vector<TDrawItem> children = {})
{
    TDrawItem i;
    i.NEWNAME = name;
    i.CONID = u'{' + name + u'}';
    i.Children = std::move(children);
    return i;
}

// Renders a tree as names, with children in parentheses, for example A(A1,A2),B(A1). A whole tree
// can then be compared as one string.
QString shape(const std::vector<TDrawItem> &items)
{
    QStringList parts;
    for (const TDrawItem &i : items)
        parts << (i.Children.empty() ? i.NEWNAME : i.NEWNAME + u'(' + shape(i.Children) + u')');
    return parts.join(u',');
}

// Joins the rows and columns with '|'. A roster table with no rows renders as |X,Y,Z.
QString shape(const TDrawnSubTable &t) { return shape(t.RowItems) + u'|' + shape(t.ColumnItems); }

// The refusal's message; empty when the change went through.
template <class F>
QString refusal(F &&change)
{
    // Only TTemplateRefusal is caught. Any other exception propagates out of the lambda and fails
    // the test.
    try {
        change();
    } catch (const TTemplateRefusal &r) {
        return r.message();
    }
    return {};
}

// An empty index list addresses the root itself. {0, 1} is the second child of the first item,
// which is A2 in the statistics table.
TItemPath rows(std::vector<int> indices = {}) { return {TItemRoot::Rows, std::move(indices)}; }
TItemPath columns(std::vector<int> indices = {}) { return {TItemRoot::Columns, std::move(indices)}; }

// Rows A (A1, A2) and B (with its own A1); columns X, Y, Z.
void setType(std::vector<TDrawItem> &items, const QString &type)
{
    // Sets CONDITIONTYPE at every depth. The statistics table gives rows "1" and columns "2", the
    // same values the tree is expected to give new and moved items.
    for (TDrawItem &i : items) {
        i.CONDITIONTYPE = type;
        setType(i.Children, type);
    }
}

TDrawnSubTable statisticsTable()
{
    TDrawnSubTable t;
    t.RptId = QStringLiteral("31000100");
    t.RowItems = {item("A", {item("A1"), item("A2")}), item("B", {item("A1")})};
    t.ColumnItems = {item("X"), item("Y"), item("Z")};
    setType(t.RowItems, QStringLiteral("1"));
    setType(t.ColumnItems, QStringLiteral("2"));
    return t;
}

TDrawnSubTable rosterTable()
{
    // Built from the statistics table, so only the sub-table id and the emptied row tree differ.
    // The tests below expect the tree to apply roster rules to it.
    TDrawnSubTable t = statisticsTable();
    t.RptId = QStringLiteral("31000101");
    t.RowItems.clear();
    return t;
}

// Every measure carries the same condition and table. Its note is its name plus 说明, which the drag
// test expects to be copied into NOTE.
TMeasureNode measure(const QString &name, int level, std::vector<TMeasureNode> children = {})
{
    TMeasureNode m;
    m.MEASUREID = name;
    m.MEASURENAME = name;
    m.Level = level;
    m.CONDITION = QStringLiteral("A01.A0107 = '2'");
    m.FROMTABLE = QStringLiteral("A01");
    m.REMARKS = name + QStringLiteral("说明");
    m.Children = std::move(children);
    return m;
}

TEST(ItemTreeTest, NewItemsAreNamedUniquelyInBothTreesAndPlacedByMode)
{
    struct Step {
        TItemPath selected;
        TItemPath placed;
        const char *name;
        const char *shape;
    };
    // The expected names follow the new item's index and count up past any name already used in
    // either tree. Under A the new index is 2, but 新项目2 is already taken by the earlier row, so
    // the item becomes 新项目3. Under the empty Y the index is 0.
    const struct {
        const char *mode;
        TDrawnSubTable table;
        std::vector<Step> steps;
    } cases[] = {
        {"statistics: last child of the selected item", statisticsTable(),
            {{rows(), rows({2}), "新项目2", "A(A1,A2),B(A1),新项目2|X,Y,Z"},
                {rows({0}), rows({0, 2}), "新项目3", "A(A1,A2,新项目3),B(A1),新项目2|X,Y,Z"},
                {columns({1}), columns({1, 0}), "新项目0", "A(A1,A2,新项目3),B(A1),新项目2|X,Y(新项目0),Z"},
                {columns(), columns({3}), "新项目4", "A(A1,A2,新项目3),B(A1),新项目2|X,Y(新项目0),Z,新项目4"}}},
        {"roster: a sibling after the selected item, a child of a root", rosterTable(),
            {{columns({0}), columns({1}), "新项目1", "|X,新项目1,Y,Z"},
                {columns({1}), columns({2}), "新项目2", "|X,新项目1,新项目2,Y,Z"},
                {columns(), columns({5}), "新项目5", "|X,新项目1,新项目2,Y,Z,新项目5"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case works on its own copy of the table, and the tree edits that copy in place.
        // Shape is therefore read from t, not from the tree.
        TDrawnSubTable t = c.table;
        TItemTree tree(t);
        for (const Step &s : c.steps) {
            const auto placed = tree.AddItem(s.selected);
            ASSERT_TRUE(placed.has_value());
            EXPECT_EQ(*placed, s.placed);
            const TDrawItem *added = tree.At(*placed);
            EXPECT_EQ(added->NEWNAME, QString::fromUtf8(s.name));
            EXPECT_EQ(added->ISCALCULATE, kNo);
            EXPECT_EQ(added->CONDITIONTYPE, s.selected.Root == TItemRoot::Rows ? "1" : "2");
            EXPECT_TRUE(added->CONID.startsWith(u'{') && added->CONID.endsWith(u'}'));
            EXPECT_EQ(shape(t), QString::fromUtf8(s.shape));
        }
    }
    TDrawnSubTable roster = rosterTable();
    // A roster has no row items, so adding at the row root is refused and the table stays
    // unchanged.
    EXPECT_FALSE(TItemTree(roster).AddItem(rows()).has_value());
    EXPECT_EQ(shape(roster), "|X,Y,Z");
}

TEST(ItemTreeTest, ADraggedMeasureBringsItsSubtreeWithNewIdentifiers)
{
    TDrawnSubTable t = statisticsTable();
    TItemTree tree(t);
    const TMeasureNode women = measure("党员", 2, {measure("女党员", 3)});
    // Dropped on Z, the measure becomes Z's last child and brings its child with it. Both nodes
    // copy the condition, tables and note, and take the column type and the table's RPTID.
    const auto placed = tree.AddMeasure(columns({2}), women);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(shape(t), "A(A1,A2),B(A1)|X,Y,Z(党员(女党员))");
    const TDrawItem &top = *tree.At(*placed);
    const TDrawItem &child = top.Children.at(0);
    for (const TDrawItem *i : {&top, &child}) {
        EXPECT_EQ(i->SQLSEG, "A01.A0107 = '2'");
        EXPECT_EQ(i->LINKSEG, "A01");
        EXPECT_EQ(i->NOTE, i->NEWNAME + "说明");
        EXPECT_EQ(i->ISCALCULATE, kYes);
        EXPECT_EQ(i->CONDITIONTYPE, "2");
        EXPECT_EQ(i->RPTID, "31000100");
        EXPECT_EQ(i->USERNUM, -1);
        EXPECT_EQ(i->NOVISIBLE, kNo);
    }
    // Each node of the dragged subtree gets its own identifier, not the measure's.
    EXPECT_NE(top.CONID, child.CONID);

    // The same measure again under the same item is refused; a catalogue
    // root is not a measure.
    EXPECT_EQ(
        refusal([&] { tree.AddMeasure(columns({2}), women); }), "项目名称: [ 党员 ] 在目标项目下已存在！不能重名!");
    EXPECT_FALSE(tree.AddMeasure(rows(), measure("统计指标", 1)).has_value());
    EXPECT_EQ(shape(t), "A(A1,A2),B(A1)|X,Y,Z(党员(女党员))");
    // A second drop elsewhere makes new identifiers again.
    const auto again = tree.AddMeasure(rows(), women);
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(tree.At(*again)->CONID, top.CONID);
    EXPECT_EQ(tree.At(*again)->CONDITIONTYPE, "1");

    TDrawnSubTable roster = rosterTable();
    // A roster's row tree takes no measures either.
    EXPECT_FALSE(TItemTree(roster).AddMeasure(rows(), women).has_value());
}

TEST(ItemTreeTest, DraggedItemsMoveByModeAndRefuseASameNamedChild)
{
    struct Case {
        const char *what;
        bool roster;
        TItemPath from, target;
        bool moved;
        const char *shape;
        const char *refusal;
    };
    // In statistics mode a dragged item becomes the first child of the target, or the first item
    // when dropped on a root. In roster mode it goes before the target, except that dropping onto
    // the next sibling swaps the two, for example X onto Y gives Y,X,Z.
    const Case cases[] = {
        {"statistics: first child of the target", false, rows({1}), rows({0}), true, "A(B(A1),A1,A2)|X,Y,Z", ""},
        {"statistics: onto a column item", false, rows({0, 1}), columns({1}), true, "A(A1),B(A1)|X,Y(A2),Z", ""},
        {"statistics: onto the column root", false, columns({2}), columns(), true, "A(A1,A2),B(A1)|Z,X,Y", ""},
        {"statistics: onto itself", false, rows({0}), rows({0}), false, "A(A1,A2),B(A1)|X,Y,Z", ""},
        {"statistics: onto its own descendant", false, rows({0}), rows({0, 1}), false, "A(A1,A2),B(A1)|X,Y,Z", ""},
        {"statistics: a child of that name exists", false, rows({0, 0}), rows({1}), false, "A(A1,A2),B(A1)|X,Y,Z",
            "项目名称: [ A1 ] 在目标项目下已存在！不能重名!"},
        {"roster: before the target", true, columns({2}), columns({0}), true, "|Z,X,Y", ""},
        {"roster: onto the next item swaps", true, columns({0}), columns({1}), true, "|Y,X,Z", ""},
        {"roster: onto the root becomes first", true, columns({1}), columns(), true, "|Y,X,Z", ""},
        {"roster: nothing on the row root", true, columns({1}), rows(), false, "|X,Y,Z", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDrawnSubTable t = c.roster ? rosterTable() : statisticsTable();
        TItemTree tree(t);
        const QString name = tree.At(c.from)->NEWNAME;
        std::optional<TItemPath> placed;
        // placed is assigned only if MoveItem returns. After a refusal it stays empty, which is
        // why the refused case expects moved to be false.
        const QString refused = refusal([&] { placed = tree.MoveItem(c.from, c.target); });
        EXPECT_EQ(refused, QString::fromUtf8(c.refusal));
        EXPECT_EQ(placed.has_value(), c.moved);
        EXPECT_EQ(shape(t), QString::fromUtf8(c.shape));
        if (placed) {
            EXPECT_EQ(tree.At(*placed)->NEWNAME, name);
            // A move into the other tree retypes the item. The A2 row moved under Y must come out
            // with type "2".
            EXPECT_EQ(tree.At(*placed)->CONDITIONTYPE, placed->Root == TItemRoot::Rows ? "1" : "2");
        }
    }
}

TEST(ItemTreeTest, RenamesDeletesAndReordering)
{
    TDrawnSubTable t = statisticsTable();
    TItemTree tree(t);
    // A1 is already a sibling under A, so renaming A2 to it is refused and the shape stays the
    // same.
    EXPECT_EQ(refusal([&] {
        tree.Rename(rows({0, 1}), QStringLiteral("A1"));
    }),
        "项目名称: [ A1 ] 已经在同级中存在！不能重名!");
    EXPECT_EQ(shape(t), "A(A1,A2),B(A1)|X,Y,Z");
    tree.Rename(rows({0, 1}), QStringLiteral("A2")); // its own name
    tree.Rename(rows({1}), QStringLiteral("A1")); // a name used only at another level
    EXPECT_EQ(shape(t), "A(A1,A2),A1(A1)|X,Y,Z");

    struct Step {
        const char *what;
        std::function<std::optional<TItemPath>()> run;
        std::optional<TItemPath> result;
        const char *shape;
    };
    // The steps run in order on one tree, each starting from the previous shape. MoveDown on the
    // last sibling and MoveUp on the first return nullopt and change nothing.
    const Step steps[] = {
        {"down", [&] { return tree.MoveDown(columns({0})); }, columns({1}), "A(A1,A2),A1(A1)|Y,X,Z"},
        {"down at the end", [&] { return tree.MoveDown(columns({2})); }, std::nullopt, "A(A1,A2),A1(A1)|Y,X,Z"},
        {"up",
            [&] {
                return tree.MoveUp(rows({0, 1}));
            },
            rows({0, 0}), "A(A2,A1),A1(A1)|Y,X,Z"},
        {"up at the start", [&] { return tree.MoveUp(rows({0})); }, std::nullopt, "A(A2,A1),A1(A1)|Y,X,Z"},
        {"delete a subtree",
            [&] {
                // Deleting A removes its children as well, leaving only the renamed A1 row and its
                // child.
                tree.Delete(rows({0}));
                return std::optional<TItemPath>();
            },
            std::nullopt, "A1(A1)|Y,X,Z"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.run(), s.result);
        EXPECT_EQ(shape(t), QString::fromUtf8(s.shape));
    }
}

TEST(ItemTreeTest, MenuEntriesApplyByPlaceAndFlagsToggleOnlyWhereTheyApply)
{
    TDrawnSubTable stats = statisticsTable();
    TDrawnSubTable roster = rosterTable();
    struct Case {
        const char *what;
        TDrawnSubTable *table;
        TItemPath path;
        TItemMenuState state; // add, rename, delete, up, down, group, block
    };
    // The flags follow the order in the field comment. Both roots only allow adding, and the
    // roster row root allows nothing. Among these cases, group and block are on only for the
    // first-level row item with children. Up is off for a first sibling and down for a last one.
    const Case cases[] = {
        {"row root", &stats, rows(), {true, false, false, false, false, false, false}},
        {"column root", &stats, columns(), {true, false, false, false, false, false, false}},
        {"first-level row item with children", &stats, rows({0}), {true, true, true, false, true, true, true}},
        {"nested row item", &stats, rows({0, 1}), {true, true, true, true, false, false, false}},
        {"column item", &stats, columns({1}), {true, true, true, true, true, false, false}},
        {"roster row root", &roster, rows(), {false, false, false, false, false, false, false}},
        {"roster column root", &roster, columns(), {true, false, false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TItemMenuState s = TItemTree(*c.table).MenuState(c.path);
        EXPECT_EQ(s.Add, c.state.Add);
        EXPECT_EQ(s.Rename, c.state.Rename);
        EXPECT_EQ(s.Delete, c.state.Delete);
        EXPECT_EQ(s.MoveUp, c.state.MoveUp);
        EXPECT_EQ(s.MoveDown, c.state.MoveDown);
        EXPECT_EQ(s.Group, c.state.Group);
        EXPECT_EQ(s.Block, c.state.Block);
    }

    // The toggles write into stats through the tree. Those aimed where the menu would be off are
    // expected to leave the flags at kNo.
    TItemTree tree(stats);
    tree.ToggleGroup(rows({0}));
    tree.ToggleBlock(rows({1}));
    tree.ToggleGroup(rows({0, 0})); // a leaf: no group
    tree.ToggleBlock(rows({0, 0})); // nested: no block
    tree.ToggleBlock(columns({0})); // a column: no block
    EXPECT_EQ(stats.RowItems[0].NOVISIBLE, kYes);
    EXPECT_EQ(stats.RowItems[1].ISNEWLINE, kYes);
    EXPECT_EQ(stats.RowItems[0].Children[0].NOVISIBLE, kNo);
    EXPECT_EQ(stats.RowItems[0].Children[0].ISNEWLINE, kNo);
    EXPECT_EQ(stats.ColumnItems[0].ISNEWLINE, kNo);
    // Toggling the same item again clears NOVISIBLE.
    tree.ToggleGroup(rows({0}));
    EXPECT_EQ(stats.RowItems[0].NOVISIBLE, kNo);
}

TEST(ItemTreeTest, TypingOverCellsSetsTitleLabelAndItemNames)
{
    TDrawnSubTable t;
    t.RptId = QStringLiteral("31000100");
    t.RowItems = {item("R1"), item("R2"), item("R3")};
    t.RowItems[1].ISNEWLINE = kYes;
    t.ColumnItems = {item("C1"), item("C2")};
    DrawSubTable(t, sheet::EstimatedTextMeasure());
    // Two blocks: D = 1, C = 2, each 4 columns wide; column headings in row 3.
    ASSERT_EQ(t.Book.CellNote(4, 3, 0), "{C2}");
    ASSERT_EQ(t.Book.CellNote(8, 3, 0), "{C2}");
    TItemTree tree(t);

    // Typing over cell (1, 1) sets the title, and typing over the last column of row 2 sets the
    // label.
    tree.TypeOver(1, 1, QStringLiteral("新标题"));
    tree.TypeOver(t.Book.ColumnCount(0), 2, QStringLiteral("第9表"));
    EXPECT_EQ(t.Params.Title, "新标题");
    EXPECT_EQ(t.Params.Label, "第9表");

    // A heading renames its item and the same heading in the other block.
    t.Book.SetCellText(4, 3, 0, QStringLiteral("男"));
    tree.TypeOver(4, 3, QStringLiteral("男"));
    EXPECT_EQ(t.ColumnItems[1].NEWNAME, "男");
    EXPECT_EQ(t.Book.CellText(8, 3, 0), "男");

    // A sibling's name is refused in the grid too, and nothing changes.
    EXPECT_EQ(
        refusal([&] { tree.TypeOver(4, 3, QStringLiteral("C1")); }), "项目名称: [ C1 ] 已经在同级中存在！不能重名!");
    // After the refusal, both the item name and the other block's cell still read 男.
    EXPECT_EQ(t.ColumnItems[1].NEWNAME, "男");
    EXPECT_EQ(t.Book.CellText(8, 3, 0), "男");

    // A rename in the tree writes every cell of the item.
    tree.Rename(columns({0}), QStringLiteral("女"));
    // WriteItemText updates the grid on its own. It writes every cell whose note is {C1}, here
    // columns 2 and 6.
    WriteItemText(t.Book, QStringLiteral("{C1}"), QStringLiteral("女"));
    EXPECT_EQ(t.Book.CellText(2, 3, 0), "女");
    EXPECT_EQ(t.Book.CellText(6, 3, 0), "女");
}

} // namespace

namespace {

TEST(ItemTreeTest, MeasuresOfTheThirdLevelOrDeeperBecomeTableConditions)
{
    TDrawnSubTable t = statisticsTable();
    TItemTree tree(t);
    TMeasureNode joined = measure("本期入党", 3);
    joined.CONDITION = QStringLiteral("A01.A0144 BETWEEN :RptDurationBegin AND :RptDurationEnd");
    joined.FROMTABLE = QStringLiteral("A01,A02");
    // A level-2 measure is refused and leaves the list empty. Levels 3 and 4 are accepted and
    // appended in the order they are added.
    EXPECT_FALSE(tree.AddTableCondition(measure("性别", 2)));
    EXPECT_TRUE(t.Conditions.empty());
    ASSERT_TRUE(tree.AddTableCondition(joined));
    ASSERT_TRUE(tree.AddTableCondition(measure("女党员", 4)));
    ASSERT_EQ(t.Conditions.size(), 2u);
    const TTableCondition &c = t.Conditions[0];
    EXPECT_EQ(c.Caption, "本期入党");
    EXPECT_EQ(c.RPTID, "31000100");
    EXPECT_EQ(c.SQLSEG, joined.CONDITION);
    EXPECT_EQ(c.LINKSEG, "A01,A02");
    EXPECT_EQ(c.NOTE, "本期入党说明");
    // SQLMUTI wraps the condition in parentheses and replaces each :name with ?. PARAMETER lists
    // those names in order, separated by semicolons.
    EXPECT_EQ(c.SQLMUTI, "(A01.A0144 BETWEEN ? AND ?)");
    EXPECT_EQ(c.PARAMETER, "RptDurationBegin;RptDurationEnd");
    EXPECT_NE(c.CONID, t.Conditions[1].CONID);

    // Deleting by index shifts the later condition down to index 0.
    tree.DeleteTableCondition(0);
    ASSERT_EQ(t.Conditions.size(), 1u);
    EXPECT_EQ(t.Conditions[0].Caption, "女党员");

    TDrawnSubTable roster = rosterTable();
    // A roster table accepts no table conditions, even a third-level one.
    EXPECT_FALSE(TItemTree(roster).AddTableCondition(joined));
    EXPECT_TRUE(roster.Conditions.empty());
}

} // namespace
