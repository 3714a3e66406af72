// The menu of one function group as the function table and its rights
// describe it: which functions become actions and which get menu entries,
// in which order and under which parent. No widgets here; the screens turn
// it into actions and a menu bar (app/ui/FunctionMenuBuilder.h).
//
// Rules: a function appears only with rights (the greatest RIGHTS of its
// rows above 0); separators ("-") stay without rights. A function with
// rights gets an action, whether or not it is shown in the menu
// (MENUVISIBLE 1); screens bind buttons to actions by name. Levels are built
// only below menu entries that exist, so a function without rights, or not
// shown, hides its whole branch. Separators at the top level are dropped.
#pragma once

#include <QString>
#include <vector>

namespace db { class Connection; }

// One built function: an action, a menu entry, or both.
struct TFunctionItem {
    int Id = 0;
    QString Title;
    // The action's text; empty when the function has no action (separators).
    QString Caption;
    bool Separator = false;
    // True when the function has a menu entry; false for action-only rows.
    bool MenuVisible = false;
    // Number of the parent function, or the group at the top level.
    int ParentId = 0;
    // Entries of the next level, in menu order (menu entries only have any).
    std::vector<TFunctionItem> Children;

    bool HasAction() const { return !Caption.isEmpty(); }
};

// One row of the function table as the loader reads it.
struct TFunctionRow {
    int Id = 0;
    QString Title;
    int MenuVisible = 0;
    // Greatest rights of the function; 0 when it has no rights row.
    int Rights = 0;
    QString ParentId;
    QString Location;
};

class TFunctionMenu {
public:
    // Menu kind the management screens and system maintenance build.
    static constexpr int MenuFlag = 2;

    // Loads the visible functions of the group of the given kind and builds
    // the menu. Throws db::Error when the tables cannot be read.
    static TFunctionMenu Load(db::Connection &connection, int group, int flag = MenuFlag);
    // Builds the menu of the group from rows in SORT order.
    static TFunctionMenu Build(int group, const std::vector<TFunctionRow> &rows);

    int Group() const { return m_group; }
    // The top level, in menu order. Action-only functions are here too, with
    // MenuVisible false, so that each item sits under its parent.
    const std::vector<TFunctionItem> &Items() const { return m_items; }
    // Every function with an action, in build order: each level before the
    // levels below its entries.
    std::vector<const TFunctionItem *> Actions() const;
    // The built function of that number, or null.
    const TFunctionItem *Find(int id) const;

private:
    std::vector<TFunctionItem> BuildLevel(const QString &parent, const std::vector<TFunctionRow> &rows) const;

    int m_group = 0;
    std::vector<TFunctionItem> m_items;
};
