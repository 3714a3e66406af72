/*
 * Backs the code tree picker apart from its window. Open reads a table's list through TCodeTables,
 * queues each code as a node whose ID is the code and whose parent is its parent code, builds the
 * tree and returns the node of the current code. CanPick then tests a node's kind against the item
 * name and grouping flag kept from the last Open.
 */
#include "codes/CodePicker.h"

#include "metadata/PartyCodes.h"

namespace codes {

namespace {

// Item names come as "C0301", "C03_C0301" or "c03.c0301".
bool isBranchItem(const QString &itemName)
{
    // cut is -1 when the name has neither separator, so mid(0) keeps the whole name; for
    // "c03.c0301" cut is 3 and the tail "c0301" matches without case.
    const qsizetype cut = std::max(itemName.lastIndexOf(QLatin1Char('.')), itemName.lastIndexOf(QLatin1Char('_')));
    return itemName.mid(cut + 1).compare(QLatin1String("C0301"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool TCodePicker::KindAllowed(const QString &itemName, const QString &kind, bool allowGrouping)
{
    if (allowGrouping)
        return true;
    // For the branch item the unit-type test replaces the grouping test, so kind "0" is judged
    // only by IsBranchType.
    if (isBranchItem(itemName))
        return meta::IsBranchType(kind);
    return kind != QLatin1String("0");
}

QModelIndex TCodePicker::Open(const QString &table, const QString &itemName, const QString &filter,
                              bool allowGrouping, const QString &currentCode)
{
    m_list = m_tables.GetCodeDataSource(table, filter);
    m_itemName = itemName;
    m_allowGrouping = allowGrouping;
    m_tree.Clear();
    // Cleared so that items with an empty Parent become the top-level nodes.
    m_tree.RootParentId.clear();
    for (const TCodeItem &item : m_list->Items())
        m_tree.AddItem({{}, item.Code + QLatin1Char(':') + item.Text, item.Parent, item.Code, item.Kind, false});
    m_tree.BuildTree();
    // The ID of each node is its code, so the current code is found directly; an absent code gives
    // an invalid index.
    return m_tree.FindNode(currentCode);
}

bool TCodePicker::CanPick(const QModelIndex &node) const
{
    return node.isValid() && KindAllowed(m_itemName, m_tree.Kind(node), m_allowGrouping);
}

} // namespace codes
