// The editing rules of the drawing window's item tree, without widgets: two
// fixed roots (row items, column items) over a drawn sub-table's trees,
// adding, dragging, renaming, deleting, reordering and flagging items, the
// table conditions dropped from the measure catalogue, and which menu
// entries apply to an item. A refused change throws TTemplateRefusal with
// the message for the user and changes nothing.
#pragma once

#include "reports/DrawnTable.h"
#include "reports/MeasureCatalogue.h"

#include <optional>

namespace reports {

enum class TItemRoot { Rows, Columns };

// An item by its root and its index at each level; no indices: the root.
struct TItemPath {
    TItemRoot Root = TItemRoot::Rows;
    std::vector<int> Indices;

    bool isRoot() const { return Indices.empty(); }
    int level() const { return int(Indices.size()); }
    TItemPath parent() const;
    TItemPath child(int index) const;
    bool contains(const TItemPath &other) const; // other is this or below it
    bool operator==(const TItemPath &) const = default;
};

// Which entries of the item menus apply to the selected item.
struct TItemMenuState {
    bool Add = false;
    bool Rename = false;
    bool Delete = false;
    bool MoveUp = false;
    bool MoveDown = false;
    bool Group = false; // "显示为通栏"
    bool Block = false; // "项目分栏"
};

class TItemTree {
public:
    explicit TItemTree(TDrawnSubTable &table) : m_table(table) { }

    // nullptr for a root or a path that names nothing.
    TDrawItem *At(const TItemPath &path);
    const TDrawItem *At(const TItemPath &path) const;
    std::vector<TDrawItem> &ChildrenOf(const TItemPath &path);
    std::optional<TItemPath> FindConid(const QString &conid) const;

    // "增加项目"; nothing (nullopt) on the row root of a roster.
    std::optional<TItemPath> AddItem(const TItemPath &selected);
    // A measure with its descendants dropped on an item; nullopt when the
    // drop does not apply (a catalogue root, the row root of a roster).
    std::optional<TItemPath> AddMeasure(const TItemPath &target, const TMeasureNode &measure);
    // An item dragged onto another; nullopt when the drop is ignored.
    std::optional<TItemPath> MoveItem(const TItemPath &from, const TItemPath &target);
    void Rename(const TItemPath &path, const QString &name);
    void Delete(const TItemPath &path);
    std::optional<TItemPath> MoveUp(const TItemPath &path);
    std::optional<TItemPath> MoveDown(const TItemPath &path);
    void ToggleGroup(const TItemPath &path);
    void ToggleBlock(const TItemPath &path);

    // A measure of the third catalogue level or deeper becomes a table
    // condition; false for anything higher.
    bool AddTableCondition(const TMeasureNode &measure);
    void DeleteTableCondition(int index);

    TItemMenuState MenuState(const TItemPath &path) const;

    // Text typed over a cell of sheet 0: the title ("&T"), the table-number
    // label ("&S") or an item's heading, which renames the item and writes
    // the text into the row's other cells of that item.
    void TypeOver(int col, int row, const QString &text);

    // "新项目" + n, n from the index given, unique in both trees.
    QString NewItemName(int index) const;

private:
    std::vector<TDrawItem> &rootItems(TItemRoot root);
    const std::vector<TDrawItem> &rootItems(TItemRoot root) const;
    void refuseSameNameIn(const std::vector<TDrawItem> &siblings, const QString &name, const QString &message,
        const TDrawItem *except = nullptr) const;
    std::optional<TItemPath> placeMoved(TDrawItem moved, TItemRoot root, const QString &targetConid, bool before);

    TDrawnSubTable &m_table;
};

// A new item identifier: a GUID in braces.
QString NewConid();

// Heading cells: writes the text into every cell of sheet 0 whose note is
// the item's CONID (only those of the given row when row > 0).
void WriteItemText(sheet::Workbook &book, const QString &conid, const QString &text, int row = 0);

} // namespace reports
