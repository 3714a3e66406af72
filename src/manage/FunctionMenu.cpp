/*
 * Loads one function group's menu from the function and rights tables and arranges it as a tree.
 * Load queries every visible function of the menu kind whose parent code starts with the group
 * number, together with each function's highest rights. Build turns the flat rows into levels by
 * matching each row's parent text to its parent's id, keeping only entries with rights and
 * separators shown in the menu. Actions and Find walk the finished tree and hand out pointers into
 * it, valid only while the menu object lives unchanged.
 */
#include "manage/FunctionMenu.h"

#include "platform/Database.h"

namespace {

const QString SeparatorTitle = QStringLiteral("-");

// An installation may hold several rights rows for a function; the greatest
// one decides, so each function is loaded once. The group filter and the
// menu kind are bound; PARENTID is text.
const QString LoadSql = QStringLiteral(
    " SELECT A.ID,A.Title,A.MenuVisible,A.PicName,B.Rights,A.ParentID,A.Location "
    " FROM T_Function A LEFT OUTER JOIN "
    " (SELECT FunID, MAX(Rights) AS Rights FROM T_Rights_Fun GROUP BY FunID) B "
    " ON B.FunID = A.ID "
    " WHERE A.ParentID LIKE :PARENTID "
    " AND A.Visible = 1 "
    " AND A.Flag = :FLAG ORDER BY A.Sort, A.ID ");

QString Caption(const TFunctionRow &row)
{
    // Example: Title "Backup" with Location "F2" gives " Backup F2"; with no location it gives "
    // Backup ".
    const QString caption = QLatin1Char(' ') + row.Title + QLatin1Char(' ');
    return row.Location.isEmpty() ? caption : caption + row.Location;
}

void CollectActions(const std::vector<TFunctionItem> &level, std::vector<const TFunctionItem *> &actions)
{
    // Each level's actions come before the actions of its children: for top items A (children B,
    // C) and D the order is A, D, B, C.
    for (const TFunctionItem &item : level)
        if (item.HasAction())
            actions.push_back(&item);
    for (const TFunctionItem &item : level)
        CollectActions(item.Children, actions);
}

// Depth-first; the first match wins, so a duplicate id deeper in the tree is never returned.
const TFunctionItem *FindIn(const std::vector<TFunctionItem> &level, int id)
{
    for (const TFunctionItem &item : level) {
        if (item.Id == id)
            return &item;
        if (const TFunctionItem *found = FindIn(item.Children, id))
            return found;
    }
    return nullptr;
}

} // namespace

TFunctionMenu TFunctionMenu::Load(db::Connection &connection, int group, int flag)
{
    db::Query query(connection, LoadSql);
    // The pattern "24%" also matches parents such as "241" or "2410", so all descendants of the
    // group are loaded; BuildLevel then places each row by exact parent text.
    query.bind(QStringLiteral(":PARENTID"), QString::number(group) + QLatin1Char('%'))
        .bind(QStringLiteral(":FLAG"), flag)
        .exec();
    std::vector<TFunctionRow> rows;
    while (query.next()) {
        TFunctionRow row;
        row.Id = query.value(QStringLiteral("ID")).toInt();
        row.Title = query.text(QStringLiteral("Title"));
        row.MenuVisible = query.value(QStringLiteral("MenuVisible")).toInt();
        // A function with no rights row has a null Rights value, which reads as 0, so it is
        // dropped unless it is a separator.
        row.Rights = query.value(QStringLiteral("Rights")).toInt();
        row.ParentId = query.text(QStringLiteral("ParentID"));
        row.Location = query.text(QStringLiteral("Location"));
        rows.push_back(row);
    }
    return Build(group, rows);
}

TFunctionMenu TFunctionMenu::Build(int group, const std::vector<TFunctionRow> &rows)
{
    TFunctionMenu menu;
    menu.m_group = group;
    menu.m_items = menu.BuildLevel(QString::number(group), rows);
    // The main menu takes only entries with an action.
    std::erase_if(menu.m_items, [](const TFunctionItem &item) { return !item.HasAction(); });
    return menu;
}

std::vector<TFunctionItem> TFunctionMenu::BuildLevel(const QString &parent, const std::vector<TFunctionRow> &rows) const
{
    std::vector<TFunctionItem> level;
    for (const TFunctionRow &row : rows) {
        // Exact text: the children of 23111 are not those of 2311.
        if (row.ParentId != parent)
            continue;
        const bool separator = row.Title == SeparatorTitle;
        // Separators skip the rights test but still need MenuVisible 1 to be kept.
        if (row.Rights <= 0 && !separator)
            continue;
        const bool entry = row.MenuVisible == 1;
        if (separator && !entry)
            continue;
        TFunctionItem item;
        item.Id = row.Id;
        item.Title = row.Title;
        item.Separator = separator;
        item.MenuVisible = entry;
        item.ParentId = parent.toInt();
        if (!separator)
            item.Caption = Caption(row);
        level.push_back(item);
    }
    // Only entries that exist carry a level; a separator never does.
    for (TFunctionItem &item : level)
        if (item.MenuVisible && !item.Separator)
            item.Children = BuildLevel(QString::number(item.Id), rows);
    return level;
}

std::vector<const TFunctionItem *> TFunctionMenu::Actions() const
{
    std::vector<const TFunctionItem *> actions;
    CollectActions(m_items, actions);
    return actions;
}

const TFunctionItem *TFunctionMenu::Find(int id) const
{
    return FindIn(m_items, id);
}
