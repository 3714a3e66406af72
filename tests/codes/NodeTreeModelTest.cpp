// Building trees from flat lists in any order, the id index, and check boxes
// that carry a tick up and down.
#include "codes/NodeTreeModel.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace codes;

namespace {

// An empty parent marks an item that belongs at the top.
struct Row {
    const char *id;
    const char *parent;
};

// "child<parent" pairs of every node, top to bottom, for comparing shapes.
QStringList shape(const TNodeTreeModel &tree)
{
    // Nodes are walked through NodeAt in display order, and "-" stands for a node with no parent.
    QStringList result;
    for (int i = 0; i < tree.NodeCount(); ++i) {
        const QModelIndex node = tree.NodeAt(i);
        const QModelIndex parent = node.parent();
        result << tree.Id(node) + "<" + (parent.isValid() ? tree.Id(parent) : QStringLiteral("-"));
    }
    return result;
}

// AddItem only queues an item; nothing is placed until BuildTree. Each row's id is passed both as
// its text and as its id.
void queue(TNodeTreeModel &tree, std::initializer_list<Row> rows)
{
    for (const Row &row : rows)
        tree.AddItem({{}, QString::fromLatin1(row.id), QString::fromLatin1(row.parent), QString::fromLatin1(row.id), {}});
}

// leftQueued counts items whose parent never shows up; such an item stays queued and is neither
// dropped nor moved to the top. In "child before parent", 12 ends up before 11 although 11 was
// queued first.
TEST(NodeTreeModelTest, ItemsNestUnderTheirParentsWhateverTheOrder)
{
    struct Case {
        const char *name;
        std::initializer_list<Row> rows;
        QStringList expected;
        int leftQueued;
    };
    const Case cases[] = {
        {"tree order", {{"1", ""}, {"11", "1"}, {"111", "11"}, {"12", "1"}, {"2", ""}},
         {"1<-", "11<1", "111<11", "12<1", "2<-"}, 0},
        {"child before parent", {{"11", "1"}, {"1", ""}, {"12", "1"}},
         {"1<-", "12<1", "11<1"}, 0},
        {"grandchild first, chain reversed", {{"111", "11"}, {"11", "1"}, {"1", ""}},
         {"1<-", "11<1", "111<11"}, 0},
        {"a sibling after a cousin", {{"1", ""}, {"11", "1"}, {"2", ""}, {"12", "1"}, {"21", "2"}},
         {"1<-", "11<1", "12<1", "2<-", "21<2"}, 0},
        {"parent never added", {{"1", ""}, {"x1", "x"}, {"11", "1"}},
         {"1<-", "11<1"}, 1},
    };
    for (const Case &c : cases) {
        TNodeTreeModel tree;
        queue(tree, c.rows);
        tree.BuildTree();
        EXPECT_EQ(shape(tree), c.expected) << c.name;
        EXPECT_EQ(tree.QueuedCount(), c.leftQueued) << c.name;
    }
}

TEST(NodeTreeModelTest, RootParentIdNamesTheTopOfTheTree)
{
    // An organisation tree that starts at the user's own unit.
    TNodeTreeModel tree;
    // Items whose parent is "001" become top nodes. "001" itself, whose parent is empty, stays in
    // the queue, hence one queued item.
    tree.RootParentId = QStringLiteral("001");
    queue(tree, {{"001.002", "001"}, {"001.002.001", "001.002"}, {"001", ""}, {"001.003", "001"}});
    tree.BuildTree();
    EXPECT_EQ(shape(tree), QStringList({"001.002<-", "001.002.001<001.002", "001.003<-"}));
    EXPECT_EQ(tree.QueuedCount(), 1);
}

TEST(NodeTreeModelTest, ALaterBuildPlacesItemsUnderExistingNodes)
{
    // The queue lasts across builds: 21 waits through the first build and goes under 2 in the
    // second, while 12 joins the existing node 1.
    TNodeTreeModel tree;
    queue(tree, {{"1", ""}, {"21", "2"}});
    tree.BuildTree();
    queue(tree, {{"2", ""}, {"12", "1"}});
    tree.BuildTree();
    EXPECT_EQ(shape(tree), QStringList({"1<-", "12<1", "2<-", "21<2"}));
    EXPECT_EQ(tree.QueuedCount(), 0);
}

TEST(NodeTreeModelTest, FindNodeAndDeleteKeepTheIndexTrue)
{
    TNodeTreeModel tree;
    queue(tree, {{"1", ""}, {"11", "1"}, {"111", "11"}, {"12", "1"}});
    // Two nodes share the id "12", so five nodes are built from five items; FindNode returns the
    // first node of an id.
    tree.AddItem({QVariant(42), "twelve bis", "1", "12", "k"}); // a second node with the id "12"
    tree.BuildTree();
    EXPECT_EQ(tree.NodeCount(), 5);
    const QModelIndex twelve = tree.FindNode("12");
    ASSERT_TRUE(twelve.isValid());
    EXPECT_EQ(tree.Item(twelve).Text, "12"); // the first node of an id
    EXPECT_EQ(tree.data(tree.FindNode("111")).toString(), "111");
    EXPECT_FALSE(tree.FindNode("13").isValid());

    // Deleting 11 removes its subtree too, so 111 also leaves the id index. Both "12" nodes stay
    // under 1, and the first now sits at row 0.
    tree.DeleteNode(tree.FindNode("11"));
    EXPECT_FALSE(tree.FindNode("11").isValid());
    EXPECT_FALSE(tree.FindNode("111").isValid());
    EXPECT_EQ(shape(tree), QStringList({"1<-", "12<1", "12<1"}));
    EXPECT_EQ(tree.FindNode("12").row(), 0);
}

// The first two switches of CheckedOption carry a tick to children and to ancestors; the third
// shows check boxes. For "both ways", ticking 1 ticks all five, and unticking 11 unticks 111 and
// 112. Unticking 12 then leaves 1 with no ticked child, so 1 is unticked too and nothing remains.
TEST(NodeTreeModelTest, TicksCarryAsTheOptionsSay)
{
    // Tree: 1 { 11 { 111, 112 }, 12 }
    struct Case {
        const char *name;
        bool autoChildren, autoParent;
        std::vector<std::pair<const char *, bool>> steps;
        const char *ticked; // ids ticked afterwards, top to bottom
    };
    const Case cases[] = {
        {"plain", false, false, {{"11", true}}, "11"},
        {"children follow", true, false, {{"11", true}}, "11 111 112"},
        {"children follow an untick", true, false, {{"1", true}, {"11", false}}, "1 12"},
        {"ancestors follow a tick", false, true, {{"111", true}}, "1 11 111"},
        {"a parent stays while a child is ticked", false, true, {{"111", true}, {"112", true}, {"111", false}},
         "1 11 112"},
        {"the last untick reaches up", false, true, {{"111", true}, {"111", false}}, ""},
        {"both ways", true, true, {{"1", true}, {"11", false}, {"12", false}}, ""},
        {"both ways, one child back", true, true, {{"11", true}, {"112", false}}, "1 11 111"},
    };
    for (const Case &c : cases) {
        TNodeTreeModel tree;
        tree.CheckedOption = {c.autoChildren, c.autoParent, true};
        queue(tree, {{"1", ""}, {"11", "1"}, {"111", "11"}, {"112", "11"}, {"12", "1"}});
        tree.BuildTree();
        for (const auto &[id, tick] : c.steps)
            tree.SetNodeChecked(tree.FindNode(QString::fromLatin1(id)), tick);
        QStringList ticked;
        for (int i = 0; i < tree.NodeCount(); ++i)
            if (tree.IsNodeChecked(tree.NodeAt(i)))
                ticked << tree.Id(tree.NodeAt(i));
        EXPECT_EQ(ticked.join(' ').toStdString(), c.ticked) << c.name;
    }
}

// The sixth item field asks for a starting tick. It is honoured only when check boxes are shown,
// and so are the checkable flag and ticks set through setData with CheckStateRole.
TEST(NodeTreeModelTest, TickedItemsStartTickedOnlyWithCheckBoxes)
{
    for (const bool shown : {true, false}) {
        TNodeTreeModel tree;
        tree.CheckedOption.ShowCheckBox = shown;
        tree.AddItem({{}, "a", "", "a", "", true});
        tree.AddItem({{}, "b", "", "b", "", false});
        tree.BuildTree();
        EXPECT_EQ(tree.IsNodeChecked(tree.FindNode("a")), shown);
        EXPECT_FALSE(tree.IsNodeChecked(tree.FindNode("b")));
        EXPECT_EQ(tree.flags(tree.FindNode("a")).testFlag(Qt::ItemIsUserCheckable), shown);
        // Ticking through the model as a view does.
        tree.setData(tree.FindNode("b"), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(tree.IsNodeChecked(tree.FindNode("b")), shown);
    }
}

} // namespace
