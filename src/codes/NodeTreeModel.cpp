/*
 * A single-column Qt tree model over owned Node objects. Items wait in a queue after AddItem and
 * become nodes only in BuildTree, which links each to its ParentID and records its ID in m_index.
 * Each model index carries its Node pointer as internalPointer, and the hidden root stands for the
 * invalid index. A node stores its own row, which DeleteNode renumbers, and SetNodeChecked spreads
 * ticks as CheckedOption says, emitting dataChanged for each node that changes.
 */
#include "codes/NodeTreeModel.h"

#include <algorithm>
#include <deque>

namespace codes {

struct TNodeTreeModel::Node {
    TNodeDataItem item;
    Node *parent = nullptr;
    // Must equal the node's position in parent->children; index, parent and DeleteNode rely on it.
    int row = 0;
    bool checked = false;
    std::vector<std::unique_ptr<Node>> children;
};

TNodeTreeModel::TNodeTreeModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>()) {}

TNodeTreeModel::~TNodeTreeModel() = default;

void TNodeTreeModel::AddItem(TNodeDataItem item) { m_queue.push_back(std::move(item)); }

TNodeTreeModel::Node *TNodeTreeModel::attach(Node *parent, TNodeDataItem item, bool notify)
{
    // A new node always becomes the last child, so its row is the current child count.
    const int row = int(parent->children.size());
    if (notify)
        beginInsertRows(indexOf(parent), row, row);
    auto n = std::make_unique<Node>();
    n->parent = parent;
    n->row = row;
    // Ticked counts only when check boxes are shown at the time the node is built.
    n->checked = CheckedOption.ShowCheckBox && item.Ticked;
    n->item = std::move(item);
    Node *added = n.get();
    parent->children.push_back(std::move(n));
    ++m_count;
    // value(id, added) returns the node already indexed, so duplicate ids all become nodes but
    // FindNode finds the first placed.
    m_index.insert(added->item.ID, m_index.value(added->item.ID, added)); // the first node of an id wins
    if (notify)
        endInsertRows();
    return added;
}

void TNodeTreeModel::BuildTree()
{
    // A first tree is announced as a reset (one repaint); later builds insert
    // rows so that views keep their expansion and selection.
    const bool reset = m_root->children.empty();
    if (reset)
        beginResetModel();

    // Pass one places every item whose parent is already there: all of them
    // when the items come in tree order (codes by ININO, units by code).
    std::vector<TNodeDataItem> waiting;
    for (TNodeDataItem &item : m_queue) {
        // A node is indexed as soon as attach places it, so a later item in the same pass finds a
        // parent placed earlier in it.
        Node *parent = item.ParentID == RootParentId ? m_root.get() : m_index.value(item.ParentID);
        if (parent)
            attach(parent, std::move(item), !reset);
        else
            waiting.push_back(std::move(item));
    }
    m_queue.clear();

    // Pass two hangs the rest under parents that came after them, families
    // in queue order, breadth first from every node somebody waits for.
    QHash<QString, std::vector<std::size_t>> byParent;
    // For a queue C (parent B), B (parent A), A (top): pass one places A only; waiting is C, B and
    // byParent is {B:[0], A:[1]}; work starts at A, which places B, and B then places C.
    for (std::size_t i = 0; i < waiting.size(); ++i)
        byParent[waiting[i].ParentID].push_back(i);
    std::deque<Node *> work;
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it)
        if (Node *n = m_index.value(it.key()))
            work.push_back(n);
    std::vector<bool> placed(waiting.size(), false);
    while (!work.empty()) {
        Node *parent = work.front();
        work.pop_front();
        const auto family = byParent.find(parent->item.ID);
        if (family == byParent.end())
            continue;
        const std::vector<std::size_t> members = std::move(family.value());
        // Erasing the family once taken ensures each waiting item is attached at most once.
        byParent.erase(family);
        for (const std::size_t i : members) {
            work.push_back(attach(parent, std::move(waiting[i]), !reset));
            placed[i] = true;
        }
    }
    // Items never reached, such as A and B naming each other as parent, return to the queue in
    // waiting order for a later build.
    for (std::size_t i = 0; i < waiting.size(); ++i)
        if (!placed[i])
            m_queue.push_back(std::move(waiting[i]));

    if (reset)
        endResetModel();
}

void TNodeTreeModel::Clear()
{
    // A reset is announced even when the tree is already empty.
    beginResetModel();
    m_root->children.clear();
    m_index.clear();
    m_queue.clear();
    m_count = 0;
    endResetModel();
}

// A missing id gives a null node, which indexOf turns into an invalid index.
QModelIndex TNodeTreeModel::FindNode(const QString &id) const { return indexOf(m_index.value(id)); }

const TNodeDataItem &TNodeTreeModel::Item(const QModelIndex &index) const { return node(index)->item; }

// Counts in pre-order from 0: for top-level A (child A1) and B, 0 is A, 1 is A1 and 2 is B; an
// index past the end gives an invalid index.
QModelIndex TNodeTreeModel::NodeAt(int absoluteIndex) const
{
    if (absoluteIndex < 0)
        return {};
    // Pre-order walk, skipping whole subtrees that end before the index.
    const Node *n = m_root.get();
    int remaining = absoluteIndex;
    std::vector<const Node *> stack;
    // Children are pushed in reverse so the first child pops first.
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const Node *current = stack.back();
        stack.pop_back();
        if (remaining == 0)
            return indexOf(current);
        --remaining;
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return {};
}

void TNodeTreeModel::forget(const Node *n)
{
    for (const auto &child : n->children)
        forget(child.get());
    // The entry is removed only when it points at this node, so the index entry of an earlier node
    // with the same id stays.
    if (m_index.value(n->item.ID) == n)
        m_index.remove(n->item.ID);
    --m_count;
}

void TNodeTreeModel::DeleteNode(const QModelIndex &index)
{
    Node *n = node(index);
    // An invalid index maps to the root, which cannot be deleted.
    if (n == m_root.get())
        return;
    Node *parent = n->parent;
    const int row = n->row;
    beginRemoveRows(indexOf(parent), row, row);
    forget(n);
    parent->children.erase(parent->children.begin() + row);
    // Rows after the removed one shift down by one, keeping each row equal to its position.
    for (std::size_t i = std::size_t(row); i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
    endRemoveRows();
}

void TNodeTreeModel::setChecked(Node *n, bool tick)
{
    // Unchanged nodes emit nothing, so views repaint only what changed.
    if (n->checked == tick)
        return;
    n->checked = tick;
    const QModelIndex index = indexOf(n);
    emit dataChanged(index, index, {Qt::CheckStateRole});
}

void TNodeTreeModel::SetNodeChecked(const QModelIndex &index, bool tick)
{
    Node *n = node(index);
    if (!CheckedOption.ShowCheckBox || n == m_root.get())
        return;
    setChecked(n, tick);
    if (CheckedOption.AutoCheckedChildren) {
        std::vector<Node *> stack{n};
        while (!stack.empty()) {
            Node *current = stack.back();
            stack.pop_back();
            for (const auto &child : current->children) {
                setChecked(child.get(), tick);
                stack.push_back(child.get());
            }
        }
    }
    if (!CheckedOption.AutoCheckedParent)
        return;
    // Walks up to, but not including, the root: a tick ticks every ancestor, while an untick stops
    // at the first ancestor that still has a ticked child, e.g. unticking X leaves its parent
    // ticked while sibling Y is ticked.
    for (Node *p = n->parent; p != m_root.get(); p = p->parent) {
        const bool anyTicked = std::any_of(p->children.begin(), p->children.end(),
                                           [](const auto &child) { return child->checked; });
        if (!tick && anyTicked)
            break;
        setChecked(p, tick);
    }
}

bool TNodeTreeModel::IsNodeChecked(const QModelIndex &index) const
{
    const Node *n = node(index);
    return CheckedOption.ShowCheckBox && n != m_root.get() && n->checked;
}

TNodeTreeModel::Node *TNodeTreeModel::node(const QModelIndex &index) const
{
    // The invalid index means the root, so calls with a default parent address the top level.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex TNodeTreeModel::indexOf(const Node *n) const
{
    if (!n || n == m_root.get())
        return {};
    return createIndex(n->row, 0, const_cast<Node *>(n));
}

QModelIndex TNodeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = node(parent);
    // Rejects columns other than 0 and rows outside the parent's children.
    if (column != 0 || row < 0 || row >= int(p->children.size()))
        return {};
    return createIndex(row, 0, p->children[std::size_t(row)].get());
}

QModelIndex TNodeTreeModel::parent(const QModelIndex &child) const
{
    return child.isValid() ? indexOf(node(child)->parent) : QModelIndex();
}

int TNodeTreeModel::rowCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : int(node(parent)->children.size());
}

int TNodeTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant TNodeTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *n = node(index);
    switch (role) {
    case Qt::DisplayRole:
        return n->item.Text;
    case Qt::CheckStateRole:
        if (CheckedOption.ShowCheckBox)
            return n->checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case IdRole:
        return n->item.ID;
    case KindRole:
        return n->item.Kind;
    case DataRole:
        return n->item.Data;
    default:
        return {};
    }
}

bool TNodeTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !CheckedOption.ShowCheckBox)
        return false;
    // Only Qt::Checked ticks; any other state, including partly checked, unticks.
    SetNodeChecked(index, value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TNodeTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CheckedOption.ShowCheckBox)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace codes
