// The tables of the model as nodes and every stored link, in both
// directions, as edges; breadth-first search finds a join path with the
// fewest links between two tables.
#pragma once

#include "metadata/KeyedList.h"
#include "metadata/TableLink.h"

#include <deque>
#include <memory>
#include <vector>

namespace meta {

class TOpenStructure;

struct TAdjacencyEntry {
    const TTableLink *Link = nullptr;
    QString Destination; // the link's ToTable name
};

struct TGraphNode {
    QString Name; // upper-case table name
    std::vector<TAdjacencyEntry> Adjacency;
};

// One step of a search: the node reached and the item it was reached from.
// The start item's parent is the queue's sentinel, whose Node is null.
struct TSearchItem {
    const TGraphNode *Node = nullptr;
    const TSearchItem *Parent = nullptr;
};

// FIFO of search items that hands out items without ever freeing them, so a
// found item's chain of parents can be walked without copying.
class TVirtualQueue {
public:
    TVirtualQueue() { m_items.emplace_back(); }
    // Items point at their parents: a copy would point into the original.
    TVirtualQueue(const TVirtualQueue &) = delete;
    TVirtualQueue &operator=(const TVirtualQueue &) = delete;
    TVirtualQueue(TVirtualQueue &&) = default;
    TVirtualQueue &operator=(TVirtualQueue &&) = default;

    bool IsEmpty() const { return m_head + 1 == m_items.size(); }
    // The new item's parent is the item last dequeued (the sentinel at first).
    const TSearchItem *Enqueue(const TGraphNode *node)
    {
        return &m_items.emplace_back(TSearchItem{node, &m_items[m_head]});
    }
    const TSearchItem *Dequeue() { return &m_items[++m_head]; }

private:
    std::deque<TSearchItem> m_items; // a deque never moves its items
    size_t m_head = 0;
};

class TGraph {
public:
    const TGraphNode *AddNode(QStringView tableName);
    // Appends the link to the adjacency of its FromTable's node, if any.
    void AddEdge(const TTableLink *link);
    const TGraphNode *FindNode(QStringView tableName) const { return m_nodes.find(tableName); }
    int NodeCount() const { return int(m_nodes.count()); }
    const TGraphNode *Node(int index) const { return m_nodes.at(index); }

    // A fresh queue for a search; the previous search's items die with it.
    TVirtualQueue &StartSearch() const { return m_queue = TVirtualQueue(); }

private:
    KeyedList<std::unique_ptr<TGraphNode>> m_nodes;
    // Scratch of the last search, not part of the graph's value.
    mutable TVirtualQueue m_queue;
};

// Nodes in business order, then table order; each node's edges in link load
// order, a stored link ahead of its mirror.
std::unique_ptr<TGraph> BuildGraph(const TOpenStructure &model);

// The goal's search item, or null when either table is missing or no path
// exists. Among paths of equal length the first found wins (business, table
// and link order). Valid until the next search on the same graph.
const TSearchItem *FindPath(const TGraph &graph, QStringView startTable, QStringView goalTable);

} // namespace meta
