/*
 * Turns records::TOrgNode rows into tree items and builds a TFastTreeView from them. LoadOrgTree
 * reads the rows for a scope and hands them to FillOrgTree, showing any db::Error as a warning
 * instead.
 */
#include "units/ui/OrgTreeView.h"

#include "codes/ui/FastTreeView.h"
#include "platform/Database.h"
#include "platform/UiService.h"

void FillOrgTree(TFastTreeView &view, const std::vector<records::TOrgNode> &nodes, const QString &rootParent)
{
    view.Tree().Clear();
    // Set before any item is added or the tree built, so BuildTree knows which parent code marks
    // the top level.
    view.SetRootParentId(rootParent.trimmed());
    for (const records::TOrgNode &node : nodes) {
        codes::TNodeDataItem item;
        item.Text = node.name;
        item.ID = node.code;
        item.ParentID = node.parent;
        item.Kind = node.type;
        view.AddItem(std::move(item));
    }
    view.BuildTree();
    const QModelIndex first = view.model()->index(0, 0);
    if (first.isValid())
        view.expand(first);
}

bool LoadOrgTree(TFastTreeView &view, db::Connection &connection, IUiService &ui, const QString &scopeCode)
{
    try {
        const std::vector<records::TOrgNode> nodes = records::ReadOrgTree(connection, scopeCode);
        FillOrgTree(view, nodes, records::RootParentOf(nodes, scopeCode));
        return true;
    } catch (const db::Error &error) {
        // Cleared so a failed reload shows no units left from an earlier load.
        view.Tree().Clear();
        ui.warning(error.message());
        return false;
    }
}

