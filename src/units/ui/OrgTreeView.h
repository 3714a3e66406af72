// Fills a tree view with the units read by records::ReadOrgTree.
#pragma once

#include "units/OrgTree.h"

#include <vector>

class IUiService;
class TFastTreeView;
namespace db { class Connection; }

// Text = name, ID = code, ParentID = parent, Kind = type; the view is
// cleared first and its first node expanded. rootParent is the scope unit's
// own parent code, under which the scope unit hangs as the top node.
void FillOrgTree(TFastTreeView &view, const std::vector<records::TOrgNode> &nodes, const QString &rootParent);

// Reads the scope's units and fills the view, hung under the scope unit's
// parent. A database failure is shown to the user and leaves the view empty.
bool LoadOrgTree(TFastTreeView &view, db::Connection &connection, IUiService &ui, const QString &scopeCode);

