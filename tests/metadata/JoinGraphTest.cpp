/*
 * Tests the join graph that the members model builds from its tables and links, and the
 * shortest-path search over it. FindPath returns a TSearchItem whose Parent chain runs from the
 * goal back to the start, ending at an item with a null Node. pathFrom turns that chain into
 * names. The tests fix node and edge order, check that edges are the same link objects as
 * GetLinksFrom, and check how ties between equal paths are broken. They also cover how long a
 * result stays valid, that tables and links added later reach the graph, and how TVirtualQueue
 * assigns parents.
 */
#include "SampleModel.h"

#include "metadata/JoinGraph.h"

#include <gtest/gtest.h>

using namespace meta;

namespace {

// Table names from the goal back to the start.
QStringList pathFrom(const TSearchItem *item)
{
    QStringList names;
    // The walk ends at a null item, or at the start item's parent, whose Node is null; a null
    // result therefore gives an empty list.
    for (; item && item->Node; item = item->Parent)
        names << item->Node->Name;
    return names;
}

class JoinGraphTest : public ::testing::Test {
protected:
    std::unique_ptr<TOpenStructure> model = sample::makeMembersModel();
};

TEST_F(JoinGraphTest, NodesFollowBusinessAndTableOrder)
{
    const TGraph &graph = model->Graph();
    QStringList names;
    for (int i = 0; i < graph.NodeCount(); ++i)
        names << graph.Node(i)->Name;
    // Order follows businesses and the tables within them, not names: A09 comes before A08, and
    // the code table GB4761 comes last.
    EXPECT_EQ(names, QStringList({"A01", "A02", "A03", "A04", "A05", "A06", "A07", "A09", "A08", "GB4761"}));
}

TEST_F(JoinGraphTest, EdgesFollowLinkOrderStoredBeforeMirror)
{
    const auto destinations = [this](QStringView table) {
        QStringList names;
        // FindNode ignores case, as the "a02" lookup below relies on.
        for (const TAdjacencyEntry &entry : model->Graph().FindNode(table)->Adjacency)
            names << entry.Destination;
        return names;
    };
    // A04 appears twice because A01 has two links to it. A03 is reached through the mirror of the
    // stored A03 to A01 link.
    EXPECT_EQ(destinations(u"A01"), QStringList({"A02", "A03", "A04", "A04"}));
    EXPECT_EQ(destinations(u"a02"), QStringList({"A01", "A06", "A07", "A09"}));
    EXPECT_EQ(destinations(u"A09"), QStringList({"A03", "A02"}));
    // A05 has no links, so its node exists with an empty adjacency list.
    EXPECT_TRUE(destinations(u"A05").isEmpty());
}

TEST_F(JoinGraphTest, EveryGraphNodeMatchesTheLinksFromItsTable)
{
    const TGraph &graph = model->Graph();
    for (int i = 0; i < graph.NodeCount(); ++i) {
        const TGraphNode *node = graph.Node(i);
        std::vector<const TTableLink *> edges;
        for (const TAdjacencyEntry &entry : node->Adjacency)
            edges.push_back(entry.Link);
        // Compares pointers, so the edges must be the very link objects, mirrors included, in the
        // order GetLinksFrom returns them.
        EXPECT_EQ(edges, model->GetLinksFrom(node->Name, true)) << node->Name.toStdString();
    }
}

struct PathCase {
    const char *start;
    const char *goal;
    QStringList path; // goal back to start; empty: none
};

void PrintTo(const PathCase &c, std::ostream *os) { *os << c.start << " to " << c.goal; }

class FindPathTest : public JoinGraphTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(FindPathTest, FindsAShortestPath)
{
    const PathCase &c = GetParam();
    EXPECT_EQ(pathFrom(FindPath(model->Graph(), QString::fromLatin1(c.start), QString::fromLatin1(c.goal))),
              c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Graph, FindPathTest,
    ::testing::Values(PathCase{"A01", "A01", {"A01"}}, PathCase{"a02", "A01", {"A01", "A02"}},
                      PathCase{"A06", "A01", {"A01", "A02", "A06"}},
                      // Added after the first build.
                      PathCase{"A08", "a01", {"A01", "A02", "A06", "A08"}},
                      PathCase{"A01", "A08", {"A08", "A06", "A02", "A01"}},
                      // Two paths of two links: A03->A09 was loaded first.
                      PathCase{"A09", "A01", {"A01", "A03", "A09"}},
                      // Two paths of two links: A02 comes before A03 in A01's links.
                      PathCase{"A01", "A09", {"A09", "A02", "A01"}},
                      PathCase{"A05", "A01", {}}, PathCase{"A01", "A05", {}}, PathCase{"A01", "X99", {}},
                      PathCase{"X99", "A01", {}}));

TEST_F(JoinGraphTest, FoundPathLastsUntilTheNextSearch)
{
    const TGraph &graph = model->Graph();
    // The result points into search state that the next FindPath replaces, so first is not read
    // after the second search.
    const TSearchItem *first = FindPath(graph, u"A08", u"A01");
    const QStringList before = pathFrom(first);
    // Unrelated look-ups do not touch the search state.
    model->FindLink(u"A01", u"A02", true);
    model->FindField(u"A0801");
    EXPECT_EQ(pathFrom(first), before);
    EXPECT_EQ(pathFrom(FindPath(graph, u"A07", u"A01")), QStringList({"A01", "A02", "A07"}));
}

TEST_F(JoinGraphTest, GraphFollowsSetsAndLinksAddedLater)
{
    // The new table appears as a node without any rebuild, but has no links yet, so no path
    // reaches it.
    TDBTable *a10 = sample::addTable(*model->FindBusiness(u"A"), QStringLiteral("A10"), {"A0000"});
    EXPECT_NE(model->Graph().FindNode(u"A10"), nullptr);
    EXPECT_EQ(FindPath(model->Graph(), u"A10", u"A01"), nullptr);

    // Once A07 links to A10, the only route from A10 to A01 runs back through A07 and A02.
    sample::addLink(*model, "A07.A0000", "A10.A0000");
    EXPECT_EQ(pathFrom(FindPath(model->Graph(), a10->Name, u"A01")), QStringList({"A01", "A02", "A07", "A10"}));
}

TEST(VirtualQueue, ParentIsTheItemLastDequeued)
{
    // Nodes built by hand, with no model or graph behind them.
    TGraphNode a{QStringLiteral("A"), {}}, b{QStringLiteral("B"), {}}, c{QStringLiteral("C"), {}};
    TVirtualQueue queue;
    EXPECT_TRUE(queue.IsEmpty());
    const TSearchItem *start = queue.Enqueue(&a);
    // The start gets a sentinel parent rather than null, and the Node of that sentinel is null;
    // that sentinel is what ends pathFrom's walk.
    ASSERT_NE(start->Parent, nullptr);
    EXPECT_EQ(start->Parent->Node, nullptr);

    EXPECT_EQ(queue.Dequeue(), start);
    // Items enqueued after start was dequeued take it as their parent, whichever order they were
    // added in.
    const TSearchItem *second = queue.Enqueue(&b);
    const TSearchItem *third = queue.Enqueue(&c);
    EXPECT_EQ(second->Parent, start);
    EXPECT_EQ(third->Parent, start);
    EXPECT_EQ(queue.Dequeue(), second);
    EXPECT_EQ(queue.Dequeue(), third);
    EXPECT_TRUE(queue.IsEmpty());
    // Handed-out items survive the queue running empty.
    EXPECT_EQ(third->Node, &c);
}

} // namespace
