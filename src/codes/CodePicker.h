// What the code tree picker does apart from its window: reads the list it
// offers (its own list when it narrows the codes), fills the tree, finds the
// current code, and decides which nodes may be picked.
#pragma once

#include "codes/CodeTables.h"
#include "codes/NodeTreeModel.h"

namespace codes {

class TCodePicker {
public:
    explicit TCodePicker(TCodeTables &tables) : m_tables(tables) {}

    // Fills the tree with the codes of a table, each shown as "code:name";
    // filter narrows them without touching the shared list. Returns the node
    // of the current code (invalid when the tree does not hold it). Throws
    // db::Error.
    QModelIndex Open(const QString &table, const QString &itemName, const QString &filter, bool allowGrouping,
                     const QString &currentCode = {});

    TNodeTreeModel &Tree() { return m_tree; }
    const TCodeList &List() const { return *m_list; }

    bool CanPick(const QModelIndex &node) const;
    // The kind test: grouping codes (kind "0") are never picked unless
    // grouping is allowed; the branch item C0301 takes only the unit types
    // that hold persons.
    static bool KindAllowed(const QString &itemName, const QString &kind, bool allowGrouping);

private:
    TCodeTables &m_tables;
    TNodeTreeModel m_tree;
    TCodeListPtr m_list = std::make_shared<const TCodeList>();
    QString m_itemName;
    bool m_allowGrouping = false;
};

} // namespace codes
