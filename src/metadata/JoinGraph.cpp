#include "metadata/JoinGraph.h"

#include "metadata/OpenStructure.h"

namespace meta {

const TGraphNode *TGraph::AddNode(QStringView tableName)
{
    auto node = std::make_unique<TGraphNode>();
    node->Name = upperName(tableName);
    const QString key = node->Name;
    return m_nodes.add(key, std::move(node));
}

void TGraph::AddEdge(const TTableLink *link)
{
    if (TGraphNode *node = m_nodes.find(link->FromTable->Name))
        node->Adjacency.push_back({link, link->ToTable->Name});
}

std::unique_ptr<TGraph> BuildGraph(const TOpenStructure &model)
{
    auto graph = std::make_unique<TGraph>();
    for (int b = 0; b < model.BusinessCount(); ++b) {
        for (const auto &table : model.Business(b)->Tables())
            graph->AddNode(table->Name);
    }
    // One pass over the links instead of GetLinksFrom per table gives each
    // node the same edges in the same order, in linear time.
    for (int i = 0; i < model.LinkCount(); ++i) {
        graph->AddEdge(model.Link(i));
        graph->AddEdge(model.ReverseLink(i));
    }
    return graph;
}

const TSearchItem *FindPath(const TGraph &graph, QStringView startTable, QStringView goalTable)
{
    const TGraphNode *start = graph.FindNode(startTable);
    const TGraphNode *goal = graph.FindNode(goalTable);
    if (!start || !goal)
        return nullptr;
    TVirtualQueue &queue = graph.StartSearch();
    NameSet visited;
    queue.Enqueue(start);
    visited.insert(start->Name);
    while (!queue.IsEmpty()) {
        const TSearchItem *item = queue.Dequeue();
        // Tested on leaving the queue, so a search from a table to itself
        // ends at once with the start item.
        if (sameName(item->Node->Name, goal->Name))
            return item;
        for (const TAdjacencyEntry &entry : item->Node->Adjacency) {
            const TGraphNode *next = graph.FindNode(entry.Destination);
            if (next && visited.insert(next->Name))
                queue.Enqueue(next);
        }
    }
    return nullptr;
}

} // namespace meta
