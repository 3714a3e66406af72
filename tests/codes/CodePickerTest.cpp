// The code tree picker: which nodes may be picked, its own narrowed list,
// organisation trees in any order, and the window's double-click.
#include "codes/CodePicker.h"
#include "codes/ui/FastTreeView.h"
#include "codes/ui/FmCodeName.h"
#include "platform/Database.h"
#include "support/ScriptedUi.h"
#include "CodesDatabaseTest.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace codes;

namespace {

// The cases show that C0301 refuses the kinds 611, 621, 1 and 0 unless grouping is allowed. Item
// names ending in C0301 after a "." or "_" prefix, in any case, follow the same rules, while
// C0301A falls under the rule for other items.
TEST(CodePickerKindTest, OnlyNodesOfAnAllowedKindArePicked)
{
    // An item, the kind of the node, whether grouping codes may be picked, and the answer
    // KindAllowed should give.
    struct Case {
        const char *item, *kind;
        bool allowGrouping, expected;
    };
    const Case cases[] = {
        {"A0117", "1", false, true},  {"A0117", "0", false, false}, {"A0117", "0", true, true},
        {"C0301", "631", false, true}, {"C0301", "632", false, true}, {"C0301", "711", false, true},
        {"C0301", "799", false, true}, {"C0301", "611", false, false}, {"C0301", "621", false, false},
        {"C0301", "1", false, false}, {"C0301", "0", false, false},  {"C0301", "611", true, true},
        {"C03_C0301", "611", false, false}, {"c03.c0301", "631", false, true},
        {"C0301A", "611", false, true}, // another item: only grouping codes are refused
        {"kz43.code_name", "1", false, true}, {"kz43.code_name", "0", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCodePicker::KindAllowed(c.item, c.kind, c.allowGrouping), c.expected) << c.item << " " << c.kind;
}

// Adds unit rows and a synthetic double-click to the shared database fixture.
class CodePickerTest : public CodesDatabaseTest {
protected:
    // Units listed child before parent (SortID), as a tree edited over years is.
    void insertUnits()
    {
        // Unit 009.001 names parent 009, which is never inserted, so it is an orphan. The tree
        // test expects it to be left out. Kinds 611 and 621 mark units above branches, and 631,
        // 632 and 711 mark units that hold persons.
        db().exec(QStringLiteral(
            "INSERT INTO D01 (D0107,D0101,D0121,D0123,D0127,SORTID) VALUES "
            "('001.001.001','第一党支部','631','1','001.001',1),"
            "('001.001.002','第二党小组','711','1','001.001',2),"
            "('001.001','机关党委','611','1','001',3),"
            "('001','市委','121','1','',4),"
            "('001.002','党总支','621','1','001',5),"
            "('001.002.001','联合党支部','632','1','001.002',6),"
            "('009.001','无上级的支部','631','1','009',7)"));
    }

    // Double-clicks a node at a point inside it, or beside it when offset says so.
    static void doubleClick(TFastTreeView *view, const QModelIndex &node, int offsetX = 8)
    {
        // Scrolling first puts the node's visual rectangle inside the viewport, so the computed
        // point hits the node rather than lying off screen.
        view->scrollTo(node);
        const QRect r = view->visualRect(node);
        // offsetX is measured from the left edge of the node's rectangle. A negative value lands
        // in the indentation where the branch lines are drawn, and a value near the width lands
        // past the node's text.
        const QPoint pos(r.left() + offsetX, r.center().y());
        QMouseEvent press(QEvent::MouseButtonPress, pos, view->viewport()->mapToGlobal(pos), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, view->viewport()->mapToGlobal(pos), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, view->viewport()->mapToGlobal(pos), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        // A real double-click reaches a Qt view as press, release, double-click, release: the
        // double-click event takes the place of the second press.
        QApplication::sendEvent(view->viewport(), &press);
        QApplication::sendEvent(view->viewport(), &release);
        QApplication::sendEvent(view->viewport(), &dbl);
        QApplication::sendEvent(view->viewport(), &release);
    }


    // Collects the messages the windows would show, so tests can read them back through messages()
    // instead of a dialog blocking the run.
    ScriptedUi ui;
};

// Open takes table, item, filter, whether grouping may be picked and the current code, and returns
// the current node. The node count equal to the shared list's count means each listed code becomes
// one node, and code 999 is absent because it is out of use.
TEST_F(CodePickerTest, TheTreeShowsCodesInUseWithTheirGroupsAndFindsTheCurrentOne)
{
    TCodePicker picker(tables());
    const QModelIndex current = picker.Open("ZB50", "D0121", {}, false, "631");
    const TNodeTreeModel &tree = picker.Tree();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(tree.Item(current).Text, QStringLiteral("631:党支部"));
    EXPECT_EQ(tree.Id(current.parent()), "6");
    EXPECT_FALSE(tree.FindNode("999").isValid()) << "out of use";
    EXPECT_EQ(tree.NodeCount(), tables().GetCodeDataSource("ZB50")->Count());
    EXPECT_FALSE(picker.CanPick(tree.FindNode("6")));
    EXPECT_TRUE(picker.CanPick(current));
}

// The filter narrows a list the picker owns. The shared list keeps both its pointer and its count,
// so other screens holding it see no change.
TEST_F(CodePickerTest, AFilterNarrowsThePickersOwnListOnly)
{
    const TCodeListPtr shared = tables().GetCodeDataSource("KZ43");
    const int sharedCount = shared->Count();
    TCodePicker picker(tables());
    picker.Open("kz43", "kz43.code_name", "code like '2%'", false);
    EXPECT_LT(picker.Tree().NodeCount(), sharedCount);
    EXPECT_FALSE(picker.Tree().FindNode("11").isValid());
    EXPECT_TRUE(picker.Tree().FindNode("2Z12").isValid());
    EXPECT_EQ(tables().GetCodeDataSource("KZ43"), shared);
    EXPECT_EQ(shared->Count(), sharedCount);

    picker.Open("kz43", "kz43.code_name", {}, false);
    EXPECT_EQ(picker.Tree().NodeCount(), sharedCount) << "the next opening starts from the whole list";
}

// SortID lists 001 fourth, yet it is the root at row 0, so nesting follows the parent column and
// not row order. Node text is "code:name". Pickability here follows the kinds checked by
// KindAllowed for C0301.
TEST_F(CodePickerTest, UnitsListedBeforeTheirParentsStillNest)
{
    insertUnits();
    TCodePicker picker(tables());
    picker.Open("D01", "C0301", {}, false, "001.001.001");
    const TNodeTreeModel &tree = picker.Tree();
    EXPECT_EQ(tree.NodeCount(), 6) << "the unit without a parent stays out";
    EXPECT_EQ(tree.Id(tree.NodeAt(0)), "001");
    EXPECT_EQ(tree.Id(tree.FindNode("001.001.001").parent()), "001.001");
    EXPECT_EQ(tree.Id(tree.FindNode("001.002.001").parent()), "001.002");
    EXPECT_EQ(tree.Item(tree.FindNode("001.001")).Text, QStringLiteral("001.001:机关党委"));

    struct Case {
        const char *unit;
        bool pickable;
    };
    const Case cases[] = {{"001", false}, {"001.001", false}, {"001.001.001", true},
                          {"001.001.002", true}, {"001.002", false}, {"001.002.001", true}};
    for (const Case &c : cases)
        EXPECT_EQ(picker.CanPick(tree.FindNode(c.unit)), c.pickable) << c.unit;
}

// The first argument of Prepare is selected on opening, and the title becomes the window title.
// The test keeps using the same view after the second Prepare, so a reopened window refills that
// tree.
TEST_F(CodePickerTest, ADoubleClickOnANodePicksItWhenItsKindAllows)
{
    TFmCodeName window(tables(), ui);
    ASSERT_TRUE(window.Prepare("611", "ZB50", false, {}, QStringLiteral("组织类别"), "D0121"));
    window.show();
    QApplication::processEvents();
    TFastTreeView *view = window.Tree();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("组织类别"));
    EXPECT_EQ(view->SelectedId(), "611");
    EXPECT_TRUE(view->isExpanded(view->FindNode("1"))) << "the first node opens when it has children";

    doubleClick(view, view->FindNode("6")); // a grouping code
    EXPECT_FALSE(window.Picked());
    EXPECT_TRUE(window.isVisible());

    // -6 puts the click left of the node, on its branch line.
    doubleClick(view, view->FindNode("632"), -6); // on the branch line, not the node
    EXPECT_FALSE(window.Picked());

    doubleClick(view, view->FindNode("632"), view->visualRect(view->FindNode("632")).width() - 2); // blank beside it
    EXPECT_FALSE(window.Picked());

    doubleClick(view, view->FindNode("632"));
    EXPECT_TRUE(window.Picked());
    EXPECT_EQ(window.Code(), "632");
    // A successful pick closes the window, so the caller can read Code() once the window has
    // returned.
    EXPECT_FALSE(window.isVisible());

    // Passing true as the third argument allows grouping codes, which is why node 6 can then be
    // picked.
    ASSERT_TRUE(window.Prepare({}, "ZB50", true, {}, QStringLiteral("组织类别"), "D0121"));
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(window.Picked()) << "each opening starts unpicked";
    doubleClick(view, view->FindNode("6"));
    EXPECT_EQ(window.Code(), "6") << "grouping codes may be picked where allowed";
}

// The window opens with the focus in its search box: what the user types
// right away finds a code (typed into the tree it found nothing).
TEST_F(CodePickerTest, TypingRightAfterOpeningSearches)
{
    TFmCodeName window(tables(), ui);
    ASSERT_TRUE(window.Prepare({}, "ZB50", false, {}, QStringLiteral("组织类别"), "D0121"));
    window.show();
    // QApplication::focusWidget only reports a widget inside the active window, so the window is
    // made active before the focus is checked.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("SearchBox"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), search);
    // Falls back to the window so the key loop still has a target if the focus check above failed.
    QWidget *typedInto = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    for (const QChar ch : QStringLiteral("632")) {
        // The key code is unknown and only the text is carried, the same way typed characters
        // reach a line edit.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(typedInto, &press);
    }
    EXPECT_EQ(search->text(), QStringLiteral("632"));
    EXPECT_EQ(window.Tree()->SelectedId(), "632");
}

TEST_F(CodePickerTest, TheBranchItemTakesOnlyUnitsThatHoldPersons)
{
    insertUnits();
    TFmCodeName window(tables(), ui);
    ASSERT_TRUE(window.Prepare("001.001.002", "D01", false, {}, QStringLiteral("所在党支部"), "C0301"));
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.Tree()->SelectedId(), "001.001.002");
    // A screenshot is saved only when TESSALY_SCREENSHOTS names a folder, and never otherwise.
    if (const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("picker.png")));
    for (const char *unit : {"001", "001.001", "001.002"}) {
        // Pick refuses units that hold no persons, and the window stays unpicked.
        EXPECT_FALSE(window.Pick(window.Tree()->FindNode(unit))) << unit;
        EXPECT_FALSE(window.Picked());
    }
    // The selected unit lies under 001.001, while this one lies under 001.002, so it is located
    // before being clicked.
    window.Tree()->LocateNode("001.002.001");
    doubleClick(window.Tree(), window.Tree()->FindNode("001.002.001"));
    EXPECT_EQ(window.Code(), "001.002.001");
}

// Prepare returns false when the table cannot be read. It then shows exactly one message,
// captioned 提示, that names the table.
TEST_F(CodePickerTest, AFailedReadIsShownAndNothingIsPicked)
{
    TFmCodeName window(tables(), ui);
    EXPECT_FALSE(window.Prepare({}, "KZ98", false, {}, QStringLiteral("代码"), "X"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().front().caption, QStringLiteral("提示"));
    EXPECT_TRUE(ui.messages().front().text.contains("kz98", Qt::CaseInsensitive));
    EXPECT_FALSE(window.Picked());
}

// The 60-character CODE_ABR2 is the display column of KZ tables, so the window widens. The last
// Prepare argument is the caller's edge: the window's right edge sits there, but a window wider
// than 200 would start left of 0, so it is held at x = 0.
TEST_F(CodePickerTest, TheWindowWidensForLongNamesAndKeepsLeftOfTheCallersEdge)
{
    db().exec(QStringLiteral("INSERT INTO KZ53 (CODE,CODE_NAME,CODE_ABR1,CODE_ABR2,SUP_CODE,ININO,CODE_LEAF,INVALID) "
                             "VALUES ('L','长','长','") + QString(60, QChar(u'长')) + "','',0,'1','1')");
    TFmCodeName window(tables(), ui);
    ASSERT_TRUE(window.Prepare({}, "KZ53", false, {}, QStringLiteral("批准机关级别"), "A1414", 200));
    window.show();
    QApplication::processEvents();
    EXPECT_GT(window.width(), TFmCodeName::DesignWidth);
    EXPECT_EQ(window.x(), 0) << "not left of the screen";

    TFmCodeName narrow(tables(), ui);
    ASSERT_TRUE(narrow.Prepare({}, "KZ40", false, {}, QStringLiteral("是否"), "C1254", 900));
    narrow.show();
    QApplication::processEvents();
    EXPECT_EQ(narrow.width(), TFmCodeName::DesignWidth);
    EXPECT_EQ(narrow.x() + narrow.width(), 900);
}

} // namespace
