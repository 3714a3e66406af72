// The tree behind every code and organisation tree: items are queued in any
// order and built into nodes by parent id, with an index by id and check
// boxes that can carry a tick to parents and children.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QVariant>
#include <memory>
#include <vector>

namespace codes {

struct TNodeDataItem {
    QVariant Data; // whatever the caller attaches
    QString Text;
    QString ParentID;
    QString ID;
    QString Kind;
    bool Ticked = false; // starts ticked (with check boxes shown)
};

struct TCheckedOption {
    bool AutoCheckedChildren = false; // a tick or untick reaches every descendant
    bool AutoCheckedParent = false;   // a tick reaches every ancestor; the last untick of a family unticks the parent
    bool ShowCheckBox = false;
};

class TNodeTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole, KindRole, DataRole };

    explicit TNodeTreeModel(QObject *parent = nullptr);
    ~TNodeTreeModel() override;

    // Items whose ParentID equals it are the top-level nodes.
    QString RootParentId;
    TCheckedOption CheckedOption;

    void AddItem(TNodeDataItem item);
    // Turns the queued items into nodes: each goes under the node of its
    // ParentID, whatever the order they were queued in; an item whose parent
    // is not in the tree stays queued for a later build.
    void BuildTree();
    int QueuedCount() const { return int(m_queue.size()); }
    // Removes every node and queued item.
    void Clear();

    QModelIndex FindNode(const QString &id) const;
    const TNodeDataItem &Item(const QModelIndex &node) const;
    QString Id(const QModelIndex &node) const { return Item(node).ID; }
    QString Kind(const QModelIndex &node) const { return Item(node).Kind; }
    // Nodes counted top to bottom as the fully expanded tree shows them.
    int NodeCount() const { return m_count; }
    QModelIndex NodeAt(int absoluteIndex) const;
    // Removes the node with its subtree, and their ids from the index.
    void DeleteNode(const QModelIndex &node);

    // Only with check boxes shown; carries the tick as CheckedOption says.
    void SetNodeChecked(const QModelIndex &node, bool tick);
    bool IsNodeChecked(const QModelIndex &node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node;
    Node *node(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *n) const;
    Node *attach(Node *parent, TNodeDataItem item, bool notify);
    void setChecked(Node *n, bool tick);
    // Drops a subtree from the index and the count.
    void forget(const Node *n);

    std::unique_ptr<Node> m_root;
    QHash<QString, Node *> m_index;
    std::vector<TNodeDataItem> m_queue;
    int m_count = 0;
};

} // namespace codes
