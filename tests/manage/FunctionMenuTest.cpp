// Function menus built from the function table and its rights: which
// functions get actions and menu entries, under which parent, with which
// text; and the actions and menu bar a screen builds from them.
#include "support/AppTestSupport.h"
#include "manage/FunctionMenu.h"
#include "manage/ui/FunctionMenuBuilder.h"
#include "platform/Database.h"
#include "support/TestCluster.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// Converts to a UTF-8 std::string so gtest compares against the narrow literals below and prints
// readable text when a check fails.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Where each built function sits: its tree parent and how often it occurs.
struct Placement {
    // Points into the vector the menu holds, so it is valid only while that TFunctionMenu lives.
    const TFunctionItem *item = nullptr;
    // The parent as seen from where the walk found the item. Top-level items get whatever the
    // caller passes, so it can be compared with the item's own ParentId.
    int treeParent = 0;
    // Counts visits, so a function built into the tree more than once shows up as a value above 1.
    int occurrences = 0;
};

// Walks the tree depth first and records each item under its Id, with the parent taken from the
// tree's shape rather than from the item. A repeated Id overwrites item and parent but keeps
// counting.
void Place(const std::vector<TFunctionItem> &level, int parent, std::map<int, Placement> &placed)
{
    for (const TFunctionItem &item : level) {
        Placement &p = placed[item.Id];
        p.item = &item;
        p.treeParent = parent;
        ++p.occurrences;
        Place(item.Children, item.Id, placed);
    }
}

// Collects the ids of one level only, in the order the menu holds them; children are not included.
std::vector<int> Ids(const std::vector<TFunctionItem> &level)
{
    std::vector<int> ids;
    for (const TFunctionItem &item : level)
        ids.push_back(item.Id);
    return ids;
}

// A small function group 999 beside the standard ones.
class FunctionMenuTest : public DatabaseTest {
protected:
    // One t_function row plus its rights. An empty rights vector inserts no rights row, which
    // differs from {0}, a row that grants nothing.
    struct Row {
        int id;
        const char *title;
        // Bound as text. 999111 hangs under "99911", which begins with "9991", so a match on a
        // prefix instead of the whole value would misplace it.
        const char *parent;
        int menuVisible;
        // Selects the menu kind. Load without a flag leaves the flag-3 rows 9995 and 99917 out,
        // while Load(..., 3) picks them.
        int flag;
        int visible;
        const char *location;
        // Each value becomes its own rights row. Several rows for one function are possible only
        // after SetUp drops the primary key.
        std::vector<int> rights; // one rights row each; none: no row
    };

    // Adds group 999 on top of the standard data and gives each row its rights.
    void SetUp() override
    {
        // Runs first so that db() is open before the key is dropped and the rows are inserted.
        DatabaseTest::SetUp();
        // The rights table may hold several rows for a function; drop the key
        // so that the test can give it some.
        db().exec(QStringLiteral("ALTER TABLE t_rights_fun DROP CONSTRAINT t_rights_fun_pkey"));
        // List order becomes SORT order, not id order. 99910 comes last with sort 18, although its
        // id is lower than 99911's.
        const std::vector<Row> rows = {
            {9991, "文件", "999", 1, 2, 1, "", {1}},
            {9992, "无权菜单", "999", 1, 2, 1, "", {}},
            {99921, "无权菜单的子项", "9992", 1, 2, 1, "", {1}},
            {9993, "-", "999", 1, 2, 1, "", {}},
            {9994, "仅动作", "999", 0, 2, 1, "", {1}},
            {99941, "仅动作的子项", "9994", 1, 2, 1, "", {1}},
            {9995, "另类菜单", "999", 1, 3, 1, "", {1}},
            {9996, "帮助", "999", 1, 2, 1, "", {2}},
            {99911, "新增", "9991", 1, 2, 1, "(F2)", {1}},
            {99912, "-", "9991", 1, 2, 1, "", {}},
            {99913, "隐藏", "9991", 0, 2, 1, "", {1}},
            {99914, "无权", "9991", 1, 2, 1, "", {0}},
            {99915, "负权", "9991", 1, 2, 1, "", {-1}},
            {99916, "无行", "9991", 1, 2, 1, "", {}},
            {99917, "其他类", "9991", 1, 3, 1, "", {1}},
            {99918, "停用", "9991", 1, 2, 0, "", {1}},
            {99919, "重复", "9991", 1, 2, 1, "", {0, 1, 1}},
            {99910, "-", "9991", 0, 2, 1, "", {}},
            {999111, "子项", "99911", 1, 2, 1, "", {1}},
        };
        // Pre-incremented at binding, so the first row gets sort 1 and the 19th gets 19.
        int sort = 0;
        for (const Row &row : rows) {
            db::Query(db(), QStringLiteral("INSERT INTO t_function (id, title, menuvisible, parentid, location, "
                                           "visible, flag, sort) VALUES (:ID, :TITLE, :MV, :PARENT, :LOCATION, "
                                           ":VISIBLE, :FLAG, :SORT)"))
                .bind({{QStringLiteral(":ID"), row.id}, {QStringLiteral(":TITLE"), QString::fromUtf8(row.title)},
                       {QStringLiteral(":MV"), row.menuVisible}, {QStringLiteral(":PARENT"), QString::fromUtf8(row.parent)},
                       {QStringLiteral(":LOCATION"), QString::fromUtf8(row.location)},
                       {QStringLiteral(":VISIBLE"), row.visible}, {QStringLiteral(":FLAG"), row.flag},
                       {QStringLiteral(":SORT"), ++sort}})
                .exec();
            // One insert per vector element. 99919 gets three rows (0, 1, 1); 9992 and the
            // separators get none.
            for (int rights : row.rights)
                db::Query(db(), QStringLiteral("INSERT INTO t_rights_fun (funid, rights) VALUES (:ID, :RIGHTS)"))
                    .bind({{QStringLiteral(":ID"), row.id}, {QStringLiteral(":RIGHTS"), rights}})
                    .exec();
        }
    }
};

TEST_F(FunctionMenuTest, RightsVisibilityAndLevelsDecideWhatIsBuilt)
{
    // Default flag, so only the flag-2 rows of group 999 are candidates.
    const TFunctionMenu menu = TFunctionMenu::Load(db(), 999);
    std::map<int, Placement> placed;
    // Passing the group as the top parent lets the top-level expectations use 999, just as
    // ParentId does.
    Place(menu.Items(), 999, placed);

    struct Case {
        int id;
        const char *why;
        bool built;
        bool action;
        bool entry;
        int parent;
        // Captions are the title padded with one space on each side, followed by the location. For
        // 99911, " 新增 " + "(F2)" gives " 新增 (F2)". Separators keep an empty caption.
        const char *caption;
    };
    // Together these show the rule: a function is built only if it is in use, of the chosen flag,
    // has some rights row above 0, and every ancestor is built and shown in the menu. A separator
    // is built without rights, as an entry with no action, and only below a shown parent and when
    // it is itself menu-visible.
    const std::vector<Case> cases = {
        {9991, "granted top-level menu", true, true, true, 999, " 文件 "},
        {9992, "no rights row", false, false, false, 0, ""},
        {99921, "child of a function without rights", false, false, false, 0, ""},
        {9993, "separator in the main menu", false, false, false, 0, ""},
        {9994, "granted but not shown", true, true, false, 999, " 仅动作 "},
        {99941, "child of a function not shown", false, false, false, 0, ""},
        {9995, "another menu kind", false, false, false, 0, ""},
        {9996, "top-level entry without a level below", true, true, true, 999, " 帮助 "},
        {99911, "location appended", true, true, true, 9991, " 新增 (F2)"},
        {99912, "separator without rights", true, false, true, 9991, ""},
        {99913, "action for buttons only", true, true, false, 9991, " 隐藏 "},
        {99914, "rights 0", false, false, false, 0, ""},
        {99915, "negative rights", false, false, false, 0, ""},
        {99916, "no rights row", false, false, false, 0, ""},
        {99917, "another menu kind below a built entry", false, false, false, 0, ""},
        {99918, "not in use", false, false, false, 0, ""},
        {99919, "several rights rows, one granting", true, true, true, 9991, " 重复 "},
        {99910, "separator not shown", false, false, false, 0, ""},
        {999111, "parent number that begins with another's", true, true, true, 99911, " 子项 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.why);
        const auto it = placed.find(c.id);
        // The tree walk and Find must agree on every id, including 999111, which sits two levels
        // down.
        ASSERT_EQ(it != placed.end(), c.built);
        ASSERT_EQ(menu.Find(c.id) != nullptr, c.built);
        if (!c.built)
            continue;
        const TFunctionItem &item = *it->second.item;
        // 99919 has three rights rows, and the join must still yield a single item rather than one
        // per row.
        EXPECT_EQ(it->second.occurrences, 1);
        // Checks the position in the tree against the ParentId the item stores, so both must name
        // the same parent.
        EXPECT_EQ(it->second.treeParent, c.parent);
        EXPECT_EQ(item.ParentId, c.parent);
        // Only separators lack an action among the built items, and 99912 is the only one built.
        EXPECT_EQ(item.HasAction(), c.action);
        // 9994 and 99913 are built with actions but flagged as not shown, so toolbar-style uses
        // can still reach them.
        EXPECT_EQ(item.MenuVisible, c.entry);
        EXPECT_EQ(utf8(item.Caption), c.caption);
    }
    // Each level in SORT order; actions level by level, each level before
    // the levels below its entries.
    EXPECT_EQ(Ids(menu.Items()), (std::vector<int>{9991, 9994, 9996}));
    // 99912 stays as a separator entry. 99910, 99914–99918 drop out for visibility, rights, flag
    // or use.
    EXPECT_EQ(Ids(menu.Find(9991)->Children), (std::vector<int>{99911, 99912, 99913, 99919}));
    std::vector<int> actions;
    for (const TFunctionItem *item : menu.Actions())
        actions.push_back(item->Id);
    // Level by level: the three top items, then the action children of 9991 in SORT order without
    // separator 99912, then 999111. 9994 has an action, but its child 99941 is never built.
    EXPECT_EQ(actions, (std::vector<int>{9991, 9994, 9996, 99911, 99913, 99919, 999111}));
}

// The group is the parent number the top level hangs under and the prefix
// of the rows loaded; the flag picks the menu kind.
TEST_F(FunctionMenuTest, GroupAndFlagSelectTheRows)
{
    struct Case {
        int group;
        int flag;
        std::vector<int> top;
    };
    // Group 9992 lists 99921 at the top although 9992 itself has no rights, because the group is
    // only the parent number and not a built item.
    const std::vector<Case> cases = {
        {999, 3, {9995}},
        {9991, 2, {99911, 99913, 99919}}, // a separator has no place at the top
        {99, 2, {}},                      // rows of 999 load, but none hangs under 99
        {9992, 2, {99921}},
        {998, 2, {}},
    };
    for (const Case &c : cases) {
        // The flag is passed explicitly here, so flag 3 selects 9995 alone among group 999's top
        // rows.
        const TFunctionMenu menu = TFunctionMenu::Load(db(), c.group, c.flag);
        EXPECT_EQ(menu.Group(), c.group);
        EXPECT_EQ(Ids(menu.Items()), c.top) << "group " << c.group << " flag " << c.flag;
    }
}

// The member screen's menu from the standard rows, with two functions
// revoked.
class FunctionMenuBarTest : public DatabaseTest {
protected:
    // Builds group 233 from the standard rows once per test, after revoking two functions.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Sets rights to 0 rather than deleting the rows, so the revocation goes through the value
        // check, not a missing row.
        db().exec(QStringLiteral("UPDATE t_rights_fun SET rights = 0 WHERE funid IN (2334, 23373)"));
        window.menuBar()->setObjectName(QStringLiteral("MainMenu"));
        // Kept so tests can inspect what Build returned; the rebuild test replaces it.
        actions = Build();
    }

    QList<QAction *> Build()
    {
        // The callback records each dispatched function number in firing order. Actions go to the
        // window and entries to the menu bar.
        return TFunctionMenuBuilder::Build(TFunctionMenu::Load(db(), 233), &window, window.menuBar(),
                                           [this](int number) { dispatched.push_back(number); });
    }

    // Greatest rights and title of a function.
    std::pair<int, QString> Function(int id)
    {
        // The LEFT JOIN keeps a function with no rights rows, and coalesce turns its missing max
        // into 0. Grouping by title folds several rights rows into one.
        const auto rows = db::rowsAsText(db(),
                                         QStringLiteral("SELECT coalesce(max(r.rights), 0), f.title FROM t_function f "
                                                        "LEFT JOIN t_rights_fun r ON r.funid = f.id WHERE f.id = :ID "
                                                        "GROUP BY f.title"),
                                         {{QStringLiteral(":ID"), id}});
        // An unknown id yields {0, empty title}, so the checks below fail for it.
        return rows.empty() ? std::pair<int, QString>{0, QString()}
                            : std::pair<int, QString>{rows.front().at(0).toInt(), rows.front().at(1)};
    }

    QMainWindow window;
    QList<QAction *> actions;
    // Numbers reach this list in the order entries or actions fire, which is what the dispatch
    // checks compare.
    std::vector<int> dispatched;
};

TEST_F(FunctionMenuBarTest, EntriesAndActionsExistOnlyForGrantedFunctions)
{
    QMenuBar *bar = window.menuBar();
    // Every entry and action names a function that is granted (or a
    // separator), and every action carries its parent's number.
    for (QObject *entry : bar->findChildren<QObject *>()) {
        if (!entry->objectName().startsWith(QStringLiteral("Menu")))
            continue;
        // Drops the four-character "Menu" prefix, so "Menu23333" yields 23333.
        const auto [rights, title] = Function(entry->objectName().mid(4).toInt());
        EXPECT_TRUE(rights > 0 || title == QStringLiteral("-")) << utf8(entry->objectName());
    }
    ASSERT_FALSE(actions.isEmpty());
    for (QAction *action : actions) {
        // Actions belong to the window, not to the menus, so they outlive the menu entries.
        EXPECT_EQ(action->parent(), &window);
        // ActionNumber reads the digits after "Action", so "Action23331" is looked up as 23331.
        EXPECT_GT(Function(ActionNumber(action)).first, 0) << utf8(action->objectName());
        const QString parent = db().scalar(QStringLiteral("SELECT parentid FROM t_function WHERE id = :ID"),
                                           {{QStringLiteral(":ID"), ActionNumber(action)}}).toString();
        // The action's data is its parent number as text, so the action for 23333 must carry
        // "2333".
        EXPECT_EQ(action->data().toString(), parent) << utf8(action->objectName());
    }

    enum Kind { Absent, Submenu, Leaf, Separator };
    struct Case {
        const char *name;
        Kind kind;
        const char *container; // object name of the menu holding it; empty: the menu bar
    };
    // Menu2334's revocation takes 23341 and 23344 with it. 23319 still appears inside Menu2331,
    // whose entry 23331 is hidden.
    const std::vector<Case> cases = {
        {"Menu2333", Submenu, ""},
        {"Menu23333", Leaf, "Menu2333"},
        {"Menu23338", Separator, "Menu2333"},
        {"Menu23331", Absent, ""}, // not shown in the menu; its action exists
        {"Menu2334", Absent, ""},  // revoked, and with it its whole branch
        {"Menu23341", Absent, ""},
        {"Menu23344", Absent, ""},
        {"Menu23373", Absent, ""}, // revoked leaf
        {"Menu2337", Submenu, ""},
        {"Menu23319", Submenu, "Menu2331"},
        {"Menu233191", Leaf, "Menu23319"},
        {"Menu2336", Submenu, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        QMenu *menu = bar->findChild<QMenu *>(name);
        // A submenu is found as a QMenu and stands in the bar through its menuAction. A leaf or
        // separator is a QAction named directly.
        QAction *entry = menu ? menu->menuAction() : bar->findChild<QAction *>(name);
        ASSERT_EQ(entry == nullptr, c.kind == Absent);
        if (c.kind == Absent)
            continue;
        EXPECT_EQ(menu != nullptr, c.kind == Submenu);
        EXPECT_EQ(entry->isSeparator(), c.kind == Separator);
        // With no container name the entry must sit on the bar itself; otherwise the named submenu
        // is looked up.
        QWidget *container = *c.container ? bar->findChild<QMenu *>(QString::fromLatin1(c.container))
                                          : static_cast<QWidget *>(bar);
        ASSERT_NE(container, nullptr);
        // Requires the entry in the container's own action list, not just anywhere among its
        // descendants.
        EXPECT_TRUE(container->actions().contains(entry));
    }
    // 23331 has an action though it has no entry, and a submenu such as 2333 also gets an action.
    for (const char *name : {"Action23331", "Action23333", "Action2333", "Action233191"})
        EXPECT_NE(window.findChild<QAction *>(QString::fromLatin1(name)), nullptr) << name;
    // Revoked functions, their children and separator 23338 get no action.
    for (const char *name : {"Action2334", "Action23341", "Action23373", "Action23338"})
        EXPECT_EQ(window.findChild<QAction *>(QString::fromLatin1(name)), nullptr) << name;

    // Top-level entry texts in bar order, each padded with spaces like the captions, joined with
    // '|'.
    QStringList titles;
    for (QAction *entry : bar->actions())
        titles << entry->text();
    EXPECT_EQ(utf8(titles.join(u'|')), " 信息管理 | 信息维护 | 党员变动 | 统计 | 打印 | 历史党员 | 帮助 ");
    window.resize(640, 120);
    saveScreenshot(window, QStringLiteral("function-menu-bar"));
    saveScreenshot(*bar->findChild<QMenu *>(QStringLiteral("Menu2331")), QStringLiteral("function-menu-2331"));
}

TEST_F(FunctionMenuBarTest, EntriesRunTheirActionsAndFollowThem)
{
    QMenuBar *bar = window.menuBar();
    auto *add = window.findChild<QAction *>(QStringLiteral("Action23331"));
    ASSERT_NE(add, nullptr);
    // The action fires on its own even without a menu entry, and dispatches 23331.
    add->trigger();
    // Menu23333 is an entry distinct from Action23333. Triggering it must reach the action's
    // dispatch, giving 23333 exactly once.
    auto *remove = bar->findChild<QAction *>(QStringLiteral("Menu23333"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(utf8(remove->text()), " 删除党员 ");
    remove->trigger();
    // Opening a submenu runs nothing.
    bar->findChild<QMenu *>(QStringLiteral("Menu2333"))->menuAction()->trigger();
    // Only the two triggers above dispatched. The submenu's own trigger added nothing.
    EXPECT_EQ(dispatched, (std::vector<int>{23331, 23333}));

    // What the screen does to an action shows in its entry.
    auto *settings = window.findChild<QAction *>(QStringLiteral("Action23399"));
    auto *settingsEntry = bar->findChild<QAction *>(QStringLiteral("Menu23399"));
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settingsEntry, nullptr);
    // The entry follows the action's visibility, enabled state and text. Enabling is changed while
    // visible to show that the two are tracked apart.
    settings->setVisible(false);
    EXPECT_FALSE(settingsEntry->isVisible());
    settings->setVisible(true);
    settings->setEnabled(false);
    EXPECT_TRUE(settingsEntry->isVisible());
    EXPECT_FALSE(settingsEntry->isEnabled());
    settings->setText(QStringLiteral("列表"));
    EXPECT_EQ(utf8(settingsEntry->text()), "列表");
    auto *print = window.findChild<QAction *>(QStringLiteral("Action2339"));
    // Hiding the action of a function that has a submenu hides that submenu's entry in the bar.
    print->setVisible(false);
    EXPECT_FALSE(bar->findChild<QMenu *>(QStringLiteral("Menu2339"))->menuAction()->isVisible());
}

// A screen rebuilds its menu, possibly from inside one of its commands:
// afterwards each name is there once and each command runs once.
TEST_F(FunctionMenuBarTest, RebuildingReplacesActionsAndEntries)
{
    QMenuBar *bar = window.menuBar();
    // Counts taken before the rebuild, to check it neither drops nor duplicates anything.
    const int topLevel = int(bar->actions().size());
    const int built = int(actions.size());
    auto *quit = bar->findChild<QAction *>(QStringLiteral("Menu23339"));
    ASSERT_NE(quit, nullptr);
    // An extra connection on the old quit action. Build's own connection was made earlier, so the
    // dispatch runs first and then this slot clears and rebuilds while the triggering objects are
    // still in use.
    QObject::connect(window.findChild<QAction *>(QStringLiteral("Action23339")), &QAction::triggered, &window, [this] {
        TFunctionMenuBuilder::Clear(&window, window.menuBar());
        actions = Build();
    });
    quit->trigger();
    // Flushes deferred deletions, so any objects Clear released with deleteLater are gone before
    // children are counted by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(int(bar->actions().size()), topLevel);
    EXPECT_EQ(int(actions.size()), built);
    // Exactly one of each name shows the old objects were removed rather than left beside the new
    // ones.
    for (const char *name : {"Action23339", "Action23331", "Action233191"})
        EXPECT_EQ(window.findChildren<QAction *>(QString::fromLatin1(name)).size(), 1) << name;
    for (const char *name : {"Menu2333", "Menu23319"})
        EXPECT_EQ(bar->findChildren<QMenu *>(QString::fromLatin1(name)).size(), 1) << name;
    EXPECT_EQ(bar->findChildren<QAction *>(QStringLiteral("Menu23339")).size(), 1);

    // The old action, along with the test's extra connection, is gone. The new entry must
    // therefore dispatch 23339 once without rebuilding again.
    dispatched.clear();
    bar->findChild<QAction *>(QStringLiteral("Menu23339"))->trigger();
    EXPECT_EQ(dispatched, (std::vector<int>{23339}));
}

TEST(ActionNumberTest, ReadsTheNumberAfterTheFirstSixCharacters)
{
    struct Case {
        const char *name;
        int number;
    };
    // "Action" followed by nothing, by "23x" or an empty name all read as 0, so the whole rest
    // must be digits.
    const std::vector<Case> cases = {
        {"Action23331", 23331}, {"Action2331911", 2331911}, {"Action", 0}, {"Action23x", 0}, {"", 0},
    };
    for (const Case &c : cases) {
        // A fresh object per case, so names do not carry over.
        QObject object;
        object.setObjectName(QString::fromLatin1(c.name));
        EXPECT_EQ(ActionNumber(&object), c.number) << c.name;
    }
    // A null object also reads as 0 rather than being dereferenced.
    EXPECT_EQ(ActionNumber(nullptr), 0);
}

} // namespace
