/*
 * Applies the editing rules of the item tree to the row and column item vectors of the referenced
 * drawn sub-table. Items are addressed by TItemPath and are found again by CONID when indices
 * shift. Each change checks its preconditions first, through MenuState, the sibling-name rules or
 * the measure refusals. A refusal throws TTemplateRefusal before anything is modified. Roster
 * tables refuse the row root, and their drops and additions land beside an item rather than under
 * it. TypeOver links workbook cells to items through cell notes that hold a CONID.
 */
#include "reports/ItemTree.h"

#include "reports/CombinedCondition.h"
#include "reports/TemplateStore.h"

#include <QUuid>
#include <stdexcept>

namespace reports {

namespace {

// Measures at this catalogue level or above cannot be dropped as items.
constexpr int kCatalogueRootLevel = 1;
// Measures above this level cannot become table conditions.
constexpr int kFirstConditionLevel = 3;

QString conditionType(TItemRoot root) { return root == TItemRoot::Rows ? QStringLiteral("1") : QStringLiteral("2"); }

QString dropRefusal(const QString &name)
{
    return QStringLiteral("项目名称: [ ") + name + QStringLiteral(" ] 在目标项目下已存在！不能重名!");
}

QString siblingRefusal(const QString &name)
{
    return QStringLiteral("项目名称: [ ") + name + QStringLiteral(" ] 已经在同级中存在！不能重名!");
}

// Searches every depth, so names made by NewItemName are unique across the whole of both trees.
bool nameUsed(const std::vector<TDrawItem> &items, const QString &name)
{
    for (const TDrawItem &item : items)
        if (item.NEWNAME == name || nameUsed(item.Children, name))
            return true;
    return false;
}

// Depth-first search that pushes an index on descent and pops it on a miss, so on success path
// holds the first match in pre-order.
bool findConid(const std::vector<TDrawItem> &items, const QString &conid, TItemPath &path)
{
    for (int i = 0; i < int(items.size()); ++i) {
        path.Indices.push_back(i);
        if (items[i].CONID == conid || findConid(items[i].Children, conid, path))
            return true;
        path.Indices.pop_back();
    }
    return false;
}

// A moved subtree takes the type of its new root throughout.
void setConditionType(TDrawItem &item, const QString &type)
{
    item.CONDITIONTYPE = type;
    for (TDrawItem &child : item.Children)
        setConditionType(child, type);
}

// A measure whose condition (or a child's) failed its check is refused
// whole, before anything of it is placed.
void refuseUncheckedMeasure(const TMeasureNode &measure)
{
    if (!measure.Refusal.isEmpty())
        throw TTemplateRefusal(measure.Refusal);
    for (const TMeasureNode &child : measure.Children)
        refuseUncheckedMeasure(child);
}

// Each item gets a new CONID, with SEQNUM and USERNUM at -1 until numbering. It is marked
// calculated so its cells get statements, and its children are converted recursively.
TDrawItem fromMeasure(const TMeasureNode &measure, const QString &rptId, const QString &type)
{
    TDrawItem item;
    item.RPTID = rptId;
    item.CONID = NewConid();
    item.SEQNUM = -1;
    item.USERNUM = -1;
    item.SQLSEG = measure.CONDITION;
    item.LINKSEG = measure.FROMTABLE;
    item.NOTE = measure.REMARKS;
    item.CONDITIONTYPE = type;
    item.ISCALCULATE = kYes;
    item.NEWNAME = measure.MEASURENAME;
    for (const TMeasureNode &child : measure.Children)
        item.Children.push_back(fromMeasure(child, rptId, type));
    return item;
}

} // namespace

// The parent of a root path is the root itself.
TItemPath TItemPath::parent() const
{
    TItemPath p = *this;
    if (!p.Indices.empty())
        p.Indices.pop_back();
    return p;
}

TItemPath TItemPath::child(int index) const
{
    TItemPath p = *this;
    p.Indices.push_back(index);
    return p;
}

// True when other's indices begin with this path's indices. So {0,1} contains {0,1,2} but not
// {0,2}, and a root path contains every path under the same root.
bool TItemPath::contains(const TItemPath &other) const
{
    return Root == other.Root && other.Indices.size() >= Indices.size()
        && std::equal(Indices.begin(), Indices.end(), other.Indices.begin());
}

QString NewConid() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

void WriteItemText(sheet::Workbook &book, const QString &conid, const QString &text, int row)
{
    const sheet::Sheet *sheet = book.sheetAt(0);
    if (!sheet || conid.isEmpty())
        return;
    // The cells are gathered first and written afterwards, so the workbook changes only once the
    // walk over the sheet's rows is done.
    std::vector<std::pair<int, int>> cells;
    for (const auto &[r, rowCells] : sheet->Rows) {
        if (row > 0 && r != row)
            continue;
        for (const sheet::Cell &c : rowCells)
            if (c.Extra && c.Extra->Note == conid)
                cells.emplace_back(c.Column, r);
    }
    for (const auto &[col, r] : cells)
        book.SetCellText(col, r, 0, text);
}

std::vector<TDrawItem> &TItemTree::rootItems(TItemRoot root)
{
    return root == TItemRoot::Rows ? m_table.RowItems : m_table.ColumnItems;
}

const std::vector<TDrawItem> &TItemTree::rootItems(TItemRoot root) const
{
    return root == TItemRoot::Rows ? m_table.RowItems : m_table.ColumnItems;
}

const TDrawItem *TItemTree::At(const TItemPath &path) const
{
    const std::vector<TDrawItem> *items = &rootItems(path.Root);
    const TDrawItem *item = nullptr;
    // A root path has no indices and yields nullptr, as does an out-of-range index at any level.
    for (int index : path.Indices) {
        if (index < 0 || index >= int(items->size()))
            return nullptr;
        item = &(*items)[index];
        items = &item->Children;
    }
    return item;
}

TDrawItem *TItemTree::At(const TItemPath &path)
{
    return const_cast<TDrawItem *>(static_cast<const TItemTree *>(this)->At(path));
}

std::vector<TDrawItem> &TItemTree::ChildrenOf(const TItemPath &path)
{
    if (path.isRoot())
        return rootItems(path.Root);
    TDrawItem *item = At(path);
    // Unlike At, a path that names nothing throws here instead of returning null.
    if (!item)
        throw std::out_of_range("no item at the path");
    return item->Children;
}

std::optional<TItemPath> TItemTree::FindConid(const QString &conid) const
{
    // An empty CONID is never searched for, so items without an identifier are never matched.
    if (conid.isEmpty())
        return std::nullopt;
    // Row items are searched before column items.
    for (TItemRoot root : {TItemRoot::Rows, TItemRoot::Columns}) {
        TItemPath path{root, {}};
        if (findConid(rootItems(root), conid, path))
            return path;
    }
    return std::nullopt;
}

QString TItemTree::NewItemName(int index) const
{
    // Counts up from index until a name is free in both trees; with index 3 and "新项目3" taken, the
    // result is "新项目4".
    for (int n = index;; ++n) {
        const QString name = QStringLiteral("新项目") + QString::number(n);
        if (!nameUsed(m_table.RowItems, name) && !nameUsed(m_table.ColumnItems, name))
            return name;
    }
}

void TItemTree::refuseSameNameIn(
    const std::vector<TDrawItem> &siblings, const QString &name, const QString &message, const TDrawItem *except) const
{
    // Only direct siblings are compared; except lets an item keep its own name when it is renamed
    // or moved among its siblings.
    for (const TDrawItem &item : siblings)
        if (&item != except && item.NEWNAME == name)
            throw TTemplateRefusal(message);
}

std::optional<TItemPath> TItemTree::AddItem(const TItemPath &selected)
{
    // MenuState refuses the row root of a roster and any path that names nothing.
    if (!MenuState(selected).Add)
        return std::nullopt;
    TItemPath parent = selected;
    // By default the item is appended as the selection's last child, and the insert position also
    // seeds its name. In a roster it goes right after the selected item, among that item's
    // siblings.
    int index = int(ChildrenOf(selected).size());
    if (m_table.isRosterMode() && !selected.isRoot()) {
        parent = selected.parent();
        index = selected.Indices.back() + 1;
    }
    TDrawItem item;
    item.RPTID = m_table.RptId;
    item.CONID = NewConid();
    item.CONDITIONTYPE = conditionType(selected.Root);
    item.NEWNAME = NewItemName(index);
    std::vector<TDrawItem> &siblings = ChildrenOf(parent);
    siblings.insert(siblings.begin() + index, std::move(item));
    return parent.child(index);
}

std::optional<TItemPath> TItemTree::AddMeasure(const TItemPath &target, const TMeasureNode &measure)
{
    // Catalogue roots, and the row tree of a roster, take no measures.
    if (measure.Level <= kCatalogueRootLevel || (m_table.isRosterMode() && target.Root == TItemRoot::Rows))
        return std::nullopt;
    std::vector<TDrawItem> &children = ChildrenOf(target);
    // Both refusal checks run before push_back, so a refused drop leaves the tree unchanged.
    refuseSameNameIn(children, measure.MEASURENAME, dropRefusal(measure.MEASURENAME));
    refuseUncheckedMeasure(measure);
    children.push_back(fromMeasure(measure, m_table.RptId, conditionType(target.Root)));
    return target.child(int(children.size()) - 1);
}

std::optional<TItemPath> TItemTree::MoveItem(const TItemPath &from, const TItemPath &target)
{
    const TDrawItem *moved = At(from);
    // Ignores a source that names nothing, a target that is the dragged item or lies below it, and
    // a target that names nothing.
    if (!moved || from.contains(target) || (!target.isRoot() && !At(target)))
        return std::nullopt;
    const bool roster = m_table.isRosterMode();
    if (roster && target.Root == TItemRoot::Rows)
        return std::nullopt;
    // In a roster, a drop on an item places the dragged item before that item; otherwise the
    // dragged item becomes the target's first child.
    const bool before = roster && !target.isRoot();
    // Placing an item before its own next sibling would leave it where it is, so the two are
    // swapped instead.
    if (before && from.parent() == target.parent() && target.Indices.back() == from.Indices.back() + 1)
        return MoveDown(from);
    const std::vector<TDrawItem> &destination = before ? ChildrenOf(target.parent()) : ChildrenOf(target);
    // The moved item is excluded, so it does not clash with its own name when it stays among the
    // same siblings.
    refuseSameNameIn(destination, moved->NEWNAME, dropRefusal(moved->NEWNAME), moved);

    // The target is remembered by CONID because erasing the source can shift the indices on the
    // target's path.
    const QString targetConid = target.isRoot() ? QString() : At(target)->CONID;
    // Copied before the erase, because moved points into the vector being erased from.
    TDrawItem copy = *moved;
    std::vector<TDrawItem> &source = ChildrenOf(from.parent());
    source.erase(source.begin() + from.Indices.back());
    setConditionType(copy, conditionType(target.Root));
    return placeMoved(std::move(copy), target.Root, targetConid, before);
}

std::optional<TItemPath> TItemTree::placeMoved(TDrawItem moved, TItemRoot root, const QString &targetConid, bool before)
{
    TItemPath target{root, {}};
    // The target was not the moved item or below it, so it survives the erase and the lookup finds
    // it.
    if (!targetConid.isEmpty())
        target = *FindConid(targetConid);
    if (before) {
        std::vector<TDrawItem> &siblings = ChildrenOf(target.parent());
        const int index = target.Indices.back();
        siblings.insert(siblings.begin() + index, std::move(moved));
        return target.parent().child(index);
    }
    std::vector<TDrawItem> &children = ChildrenOf(target);
    children.insert(children.begin(), std::move(moved));
    return target.child(0);
}

void TItemTree::Rename(const TItemPath &path, const QString &name)
{
    TDrawItem *item = At(path);
    if (!item)
        return;
    // Compared among siblings with the item itself excluded; a refusal throws before the name
    // changes.
    refuseSameNameIn(ChildrenOf(path.parent()), name, siblingRefusal(name), item);
    item->NEWNAME = name;
}

void TItemTree::Delete(const TItemPath &path)
{
    if (!At(path))
        return;
    std::vector<TDrawItem> &siblings = ChildrenOf(path.parent());
    // Erases the item together with all its descendants.
    siblings.erase(siblings.begin() + path.Indices.back());
}

std::optional<TItemPath> TItemTree::MoveUp(const TItemPath &path)
{
    if (!MenuState(path).MoveUp)
        return std::nullopt;
    std::vector<TDrawItem> &siblings = ChildrenOf(path.parent());
    const int i = path.Indices.back();
    // MenuState guarantees a previous sibling; whole subtrees swap, and the returned path follows
    // the item.
    std::swap(siblings[i], siblings[i - 1]);
    return path.parent().child(i - 1);
}

std::optional<TItemPath> TItemTree::MoveDown(const TItemPath &path)
{
    if (!MenuState(path).MoveDown)
        return std::nullopt;
    std::vector<TDrawItem> &siblings = ChildrenOf(path.parent());
    const int i = path.Indices.back();
    // MenuState guarantees a next sibling here.
    std::swap(siblings[i], siblings[i + 1]);
    return path.parent().child(i + 1);
}

void TItemTree::ToggleGroup(const TItemPath &path)
{
    // Only an item with children can be made a group heading.
    if (MenuState(path).Group) {
        TDrawItem *item = At(path);
        item->NOVISIBLE = item->isGroup() ? kNo : kYes;
    }
}

void TItemTree::ToggleBlock(const TItemPath &path)
{
    // Only first-level row items can start a block.
    if (MenuState(path).Block) {
        TDrawItem *item = At(path);
        item->ISNEWLINE = item->startsBlock() ? kNo : kYes;
    }
}

bool TItemTree::AddTableCondition(const TMeasureNode &measure)
{
    // Rosters take no table conditions, and measures above the third level are not accepted.
    if (m_table.isRosterMode() || measure.Level < kFirstConditionLevel)
        return false;
    refuseUncheckedMeasure(measure);
    TTableCondition c;
    c.Caption = measure.MEASURENAME;
    c.RPTID = m_table.RptId;
    c.CONID = NewConid();
    c.SQLSEG = measure.CONDITION;
    c.LINKSEG = measure.FROMTABLE;
    c.NOTE = measure.REMARKS;
    // The condition is enclosed here, so SQLMUTI and PARAMETER are ready without calling
    // CombineCondition.
    const TEnclosedCondition enclosed = EncloseCondition(measure.CONDITION);
    c.SQLMUTI = enclosed.Sql;
    c.PARAMETER = enclosed.Parameters.join(u';');
    m_table.Conditions.push_back(std::move(c));
    return true;
}

void TItemTree::DeleteTableCondition(int index)
{
    // Out-of-range indices are ignored.
    if (index >= 0 && index < int(m_table.Conditions.size()))
        m_table.Conditions.erase(m_table.Conditions.begin() + index);
}

TItemMenuState TItemTree::MenuState(const TItemPath &path) const
{
    TItemMenuState s;
    if (path.isRoot()) {
        // A root offers only adding, and the row root of a roster offers nothing.
        s.Add = !(m_table.isRosterMode() && path.Root == TItemRoot::Rows);
        return s;
    }
    const TDrawItem *item = At(path);
    // A path that names nothing gets every entry switched off.
    if (!item)
        return s;
    const int index = path.Indices.back();
    s.Add = s.Rename = s.Delete = true;
    s.MoveUp = index > 0;
    // First-level siblings are taken from the root's vector, because At gives nullptr for a root
    // path.
    const std::vector<TDrawItem> &siblings = path.level() == 1 ? rootItems(path.Root) : At(path.parent())->Children;
    s.MoveDown = index + 1 < int(siblings.size());
    s.Group = !item->Children.empty();
    s.Block = path.Root == TItemRoot::Rows && path.level() == 1;
    return s;
}

void TItemTree::TypeOver(int col, int row, const QString &text)
{
    const QString note = m_table.Book.CellNote(col, row, 0);
    // The notes "&T" and "&S" mark the title and label cells; any other note is looked up as a
    // CONID.
    if (note == QLatin1String("&T")) {
        m_table.Params.Title = text;
        return;
    }
    if (note == QLatin1String("&S")) {
        m_table.Params.Label = text;
        return;
    }
    const auto path = FindConid(note);
    // A cell whose note names no item is ignored.
    if (!path)
        return;
    // If Rename throws on a duplicate name, the cell texts are left unwritten.
    Rename(*path, text);
    WriteItemText(m_table.Book, note, text, row);
}

} // namespace reports
