// The three pickers offscreen, driven through their controls by object name.
#include "support/WindowControls.h"
#include "support/RecordsFixture.h"

#include "codes/ui/FastTreeView.h"
#include "units/ui/ChoosePartyOrg.h"
#include "units/ui/OrgSelect.h"
#include "units/ui/ShowPartyMember.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// What a click on a node's check box does.
void tick(TFastTreeView &tree, const QString &code, bool on = true)
{
    // Sets the check state through the model with Qt::CheckStateRole, the role a click on the box
    // changes. The view's own handling of a check change (cascade, single choice) therefore runs
    // as it would for a user. ASSERT_TRUE only returns from this helper: when the code is not in
    // the tree, the failure is recorded and the caller carries on.
    const QModelIndex node = tree.FindNode(code);
    ASSERT_TRUE(node.isValid()) << code.toStdString();
    tree.model()->setData(node, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

QStringList tickedCodes(TFastTreeView &tree)
{
    // Walks the nodes in the tree's own order and keeps the id of each checked one. Comparing the
    // result with allCodes(), which is sorted by code, therefore also expects the tree to list its
    // nodes in code order.
    QStringList codes;
    for (int i = 0; i < tree.Tree().NodeCount(); ++i)
        if (tree.IsNodeChecked(tree.Tree().NodeAt(i)))
            codes << tree.IdAt(i);
    return codes;
}

QStringList codesOf(const std::vector<records::TOrgNode> &nodes)
{
    // Keeps the order the picker returned, so the comparisons check that order as well as the set.
    QStringList codes;
    for (const records::TOrgNode &node : nodes)
        codes << node.code;
    return codes;
}

// The driver hands each picker over as a QObject, and every picker is a widget. A window that is
// no longer visible after a button press has closed.
bool visible(QObject &window) { return static_cast<QWidget &>(window).isVisible(); }

// For looking at the windows: docs/records.md gives the command.
void screenshot(QObject &window, const QString &file)
{
    // Saves only when the variable names a folder, so ordinary runs write no files. A failed save
    // counts as a test failure only when a folder was asked for.
    if (const QString folder = qEnvironmentVariable("TESSALY_PICKER_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(static_cast<QWidget &>(window).grab().save(folder + QLatin1Char('/') + file));
    }
}

} // namespace

// Each test works below one top unit chosen in SetUp. An extra child is added so there is a known
// unit with no units below it and, as the select-all test relies on, no members.
class PickersTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // coalesce counts a NULL parent as empty, so the top is the lowest code without a parent.
        // trim drops padding so that top + ".099" builds a clean child code for the insert below.
        top = db().scalar(QStringLiteral("SELECT trim(D0107) FROM D01 WHERE coalesce(trim(D0127), '') = '' "
                                         "ORDER BY D0107 LIMIT 1")).toString();
        // A second unit right under the top one, so the top has siblings below it.
        db::Query(db(), QStringLiteral("INSERT INTO D01(D0107, D0127, D0101, D0121) "
                                       "VALUES(:C, :P, '第九十九党支部', '631')"))
            .bind(QStringLiteral(":C"), top + QStringLiteral(".099"))
            .bind(QStringLiteral(":P"), top)
            .exec();
    }
    // Binds :P to the top code for every query and keeps the first column of each row as text.
    QStringList codes(const QString &sql)
    {
        QStringList found;
        for (const QStringList &row : db::rowsAsText(db(), sql, {{QStringLiteral(":P"), top}}))
            found << row[0];
        return found;
    }
    // Every unit in the database, in code order: the set the full tree is expected to show.
    QStringList allCodes() { return codes(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107")); }
    // The top's direct children in code order, so front() and back() are its lowest and highest
    // coded children.
    QStringList topChildren() { return codes(QStringLiteral("SELECT D0107 FROM D01 WHERE D0127 = :P ORDER BY D0107")); }
    // The holding unit with the most members among other persons.
    QString unitWithMembers()
    {
        // Ties on the member count fall back to the row count and then to the code, so every run
        // picks the same unit.
        return db().scalar(QStringLiteral("SELECT A0160 FROM A01 GROUP BY A0160 "
                                          "ORDER BY sum(CASE WHEN A0159 IN ('4','5') THEN 1 ELSE 0 END) DESC, "
                                          "count(*) DESC, A0160 LIMIT 1")).toString();
    }

    // Set in SetUp; the window lambdas read it through this.
    QString top;
};

TEST_F(PickersTest, ChoosingOrganisationsRefusesNoTickAndCascadesATickOverTheSubtree)
{
    // A child's subtree is taken as every code that begins with that child's code. This follows
    // the dotted scheme in which a child's code is its parent's code plus ".nnn".
    const QString dropped = topChildren().front();
    QStringList rest;
    for (const QString &code : allCodes())
        if (!code.startsWith(dropped))
            rest << code;
    // The lambda gets each window the picker opens, drives its controls and returns the code the
    // dialog ends with. It runs inside the Choose call below, so every EXPECT in it is checked
    // during that call.
    ui.driveWindows([&](QObject &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("frmChoosePartyOrg"));
        EXPECT_EQ(window.property("windowTitle").toString(), QStringLiteral("打印党员名册--选择党组织"));
        auto &tree = child<TFastTreeView>(window, QStringLiteral("tvOrg"));
        auto &cascade = child<QCheckBox>(window, QStringLiteral("cbCascade"));
        EXPECT_TRUE(cascade.isVisible());
        EXPECT_TRUE(cascade.isChecked());
        EXPECT_EQ(tree.Tree().NodeCount(), allCodes().size());

        // With nothing ticked, OK only shows the message. The window staying visible shows the
        // dialog was not closed.
        press(window, QStringLiteral("btnOk"));
        EXPECT_EQ(ui.texts().last(), QStringLiteral("请选择一个党组织！"));
        EXPECT_TRUE(visible(window));

        // The cascade box starts checked here. Ticking the top therefore ticks every unit, and
        // unticking one child clears exactly its subtree.
        tick(tree, top);
        EXPECT_EQ(tickedCodes(tree), allCodes());
        tick(tree, dropped, false);
        EXPECT_EQ(tickedCodes(tree), rest);
        screenshot(window, QStringLiteral("ChoosePartyOrg.png"));
        press(window, QStringLiteral("btnOk"));
        EXPECT_FALSE(visible(window));
        return int(QDialog::Accepted);
    });
    // Called with both flags true, so the cascade box is shown and checked, as the lambda asserts.
    // The test with (true, false) finds the box unchecked, and the one with (false, true) finds it
    // hidden.
    const std::vector<records::TOrgNode> chosen =
        TfrmChoosePartyOrg::Choose(db(), ui, top, QStringLiteral("打印党员名册--选择党组织"), true, true);

    EXPECT_EQ(codesOf(chosen), rest);
    // Each returned node carries the name, parent and type stored for its code, as ReadOrg reads
    // them.
    for (const records::TOrgNode &node : chosen) {
        const auto stored = records::ReadOrg(db(), node.code);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ((QStringList{node.name, node.parent, node.type}),
                  (QStringList{stored->name, stored->parent, stored->type}));
    }
}

TEST_F(PickersTest, WithoutCascadeATickStaysOnItsNodeAndThePopupTicksSubtreeOrLevel)
{
    const QStringList children = topChildren();
    ASSERT_GE(children.size(), 2);
    // Built without a title; after Execute the window has the default title checked at the end.
    TfrmChoosePartyOrg window(db(), ui, top);
    ui.driveWindows([&](QObject &) {
        auto &tree = child<TFastTreeView>(window, QStringLiteral("tvOrg"));
        auto &cascade = child<QCheckBox>(window, QStringLiteral("cbCascade"));
        // Execute(true, false) starts with cascade off, so a tick stays on its node: ticking the
        // top ticks only the top.
        EXPECT_FALSE(cascade.isChecked());
        tick(tree, top);
        EXPECT_EQ(tickedCodes(tree), QStringList{top});

        // The popup actions work on the current node, so LocateNode has to come before each
        // trigger.
        tree.LocateNode(top);
        // The subtree action ticks the node and every node below it, even with cascade off.
        child<QAction>(window, QStringLiteral("actCheckSubtree")).trigger();
        EXPECT_EQ(tickedCodes(tree), allCodes());
        tick(tree, children.front(), false); // still no cascade: only that node
        EXPECT_EQ(tickedCodes(tree).size(), allCodes().size() - 1);

        // Cascade is switched on for one untick, which clears the top and so the whole tree. It is
        // then switched off again, so the level action starts from an empty tree without cascade.
        cascade.click();
        tick(tree, top, false);
        EXPECT_TRUE(tickedCodes(tree).isEmpty());
        cascade.click();

        tree.LocateNode(children.back());
        // The level action ticks the located node and its siblings, here all the top's children,
        // and nothing above or below them.
        child<QAction>(window, QStringLiteral("actCheckLevel")).trigger();
        EXPECT_EQ(tickedCodes(tree), children);
        press(window, QStringLiteral("btnOk"));
        return int(QDialog::Accepted);
    });
    // The result keeps tree order: the top's children in code order.
    EXPECT_EQ(codesOf(window.Execute(true, false)), children);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("选择党组织"));
}

TEST_F(PickersTest, ASingleChoiceKeepsOnlyTheLastTick)
{
    const QStringList children = topChildren();
    TfrmChoosePartyOrg window(db(), ui, top);
    ui.driveWindows([&](QObject &) {
        auto &tree = child<TFastTreeView>(window, QStringLiteral("tvOrg"));
        // A single choice hides the cascade box and disables both popup actions.
        EXPECT_FALSE(child<QCheckBox>(window, QStringLiteral("cbCascade")).isVisible());
        EXPECT_FALSE(child<QAction>(window, QStringLiteral("actCheckSubtree")).isEnabled());
        EXPECT_FALSE(child<QAction>(window, QStringLiteral("actCheckLevel")).isEnabled());
        tick(tree, top);
        EXPECT_EQ(tickedCodes(tree), QStringList{top}); // no cascade with a single choice
        // A new tick clears the previous one, so only the last ticked node stays.
        tick(tree, children.front());
        tick(tree, children.back());
        EXPECT_EQ(tickedCodes(tree), QStringList{children.back()});
        // Unticking the only ticked node leaves none, and OK is refused again with the same
        // message.
        tick(tree, children.back(), false);
        press(window, QStringLiteral("btnOk"));
        EXPECT_EQ(ui.texts().last(), QStringLiteral("请选择一个党组织！"));
        tick(tree, children.front());
        press(window, QStringLiteral("btnOk"));
        return int(QDialog::Accepted);
    });
    // Execute(false, true) returns the one node that was ticked when OK was pressed.
    EXPECT_EQ(codesOf(window.Execute(false, true)), QStringList{children.front()});
}

TEST_F(PickersTest, ChoosingMembersListsTheClickedUnitsMembersAndNeedsATick)
{
    const QString unit = unitWithMembers();
    // Members are the A01 rows of the unit whose A0159 is '4' or '5', the same test
    // unitWithMembers ranks by.
    const QStringList members =
        codes(QStringLiteral("SELECT A0000 FROM A01 WHERE A0160 = '%1' AND A0159 IN ('4','5')").arg(unit));
    ASSERT_FALSE(members.isEmpty());
    QString chosen;
    TfrmShowPartyMember window(db(), ui, top);
    ui.driveWindows([&](QObject &) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("选择党员"));
        auto &tree = child<TFastTreeView>(window, QStringLiteral("tvOrg"));
        auto &list = child<QListWidget>(window, QStringLiteral("lvMember"));
        // The window opens with the top unit selected.
        EXPECT_EQ(tree.SelectedId(), top);
        // Locating a unit refills the list with that unit's members; each item keeps its A0000
        // code under Qt::UserRole.
        tree.LocateNode(unit);
        QStringList listed;
        for (int i = 0; i < list.count(); ++i)
            listed << list.item(i)->data(Qt::UserRole).toString();
        // The set comparison ignores list order; the size check catches a member listed twice.
        EXPECT_EQ(QSet(listed.begin(), listed.end()), QSet(members.begin(), members.end()));
        EXPECT_EQ(listed.size(), members.size());

        // OK with no member ticked shows the message and leaves the window open.
        press(window, QStringLiteral("btnOk"));
        EXPECT_EQ(ui.texts().last(), QStringLiteral("请至少选择列表中的1个人员！"));
        EXPECT_TRUE(visible(window));
        // Ticking the last item makes its code the only expected result.
        list.item(list.count() - 1)->setCheckState(Qt::Checked);
        chosen = listed.last();
        screenshot(window, QStringLiteral("ShowPartyMember.png"));
        press(window, QStringLiteral("btnOk"));
        return int(QDialog::Accepted);
    });
    // Execute returns the A0000 codes of the ticked items.
    const QStringList result = window.Execute();
    EXPECT_EQ(result, QStringList{chosen});
}

TEST_F(PickersTest, SelectAllTicksEveryListedMemberAndAnotherUnitStartsUnticked)
{
    const QString unit = unitWithMembers();
    const QStringList members =
        codes(QStringLiteral("SELECT A0000 FROM A01 WHERE A0160 = '%1' AND A0159 IN ('4','5')").arg(unit));
    TfrmShowPartyMember window(db(), ui, top);
    ui.driveWindows([&](QObject &) {
        auto &tree = child<TFastTreeView>(window, QStringLiteral("tvOrg"));
        auto &all = child<QCheckBox>(window, QStringLiteral("cbSelectAll"));
        tree.LocateNode(unit);
        // Select-all ticks every listed member, and Ticked() gives their codes.
        all.click();
        EXPECT_EQ(window.Ticked().size(), members.size());
        // Moving to the unit SetUp added empties the list and unchecks select-all.
        tree.LocateNode(top + QStringLiteral(".099")); // no members
        EXPECT_EQ(child<QListWidget>(window, QStringLiteral("lvMember")).count(), 0);
        EXPECT_FALSE(all.isChecked());
        // Coming back lists the members again, all unticked, so ticks are not kept across a change
        // of unit.
        tree.LocateNode(unit);
        EXPECT_TRUE(window.Ticked().isEmpty());
        all.click();
        press(window, QStringLiteral("btnOk"));
        return int(QDialog::Accepted);
    });
    const QStringList chosen = window.Execute();
    // Compared as sets, since this test does not fix the order of the returned codes.
    EXPECT_EQ(QSet(chosen.begin(), chosen.end()), QSet(members.begin(), members.end()));
}

TEST_F(PickersTest, TheReceivingUnitTakesOnlyAFreeValidExtension)
{
    const QString receiving = top + QStringLiteral(".099"); // no units below it
    const QString taken = QStringLiteral("099");              // top + ".099" exists
    std::optional<TOrgSelection> result;
    // The window opens on the receiving unit, shown in edtOrgCode, with every unit in the tree.
    TfrmOrgSelect window(db(), ui, receiving);
    ui.driveWindows([&](QObject &) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("整建制转入--接收党组织"));
        auto &tree = child<TFastTreeView>(window, QStringLiteral("tvOrg"));
        auto &chosen = child<QLineEdit>(window, QStringLiteral("edtOrgCode"));
        auto &extension = child<QLineEdit>(window, QStringLiteral("edtExtension"));
        auto &duplicate = child<QLabel>(window, QStringLiteral("lblDuplicate"));
        auto &next = child<QPushButton>(window, QStringLiteral("btnNext"));
        EXPECT_EQ(tree.Tree().NodeCount(), allCodes().size()); // every unit, not only the user's
        EXPECT_EQ(chosen.text(), receiving);
        EXPECT_EQ(child<QLabel>(window, QStringLiteral("lblHint")).text(),
                  QStringLiteral("提示：扩展代码为三位， 并且不能与库中已存在的代码重复。"));

        // Locating a unit makes it the chosen one and writes its code into edtOrgCode.
        tree.LocateNode(top);
        EXPECT_EQ(chosen.text(), top);
        // Next is enabled only for "998". The empty and two-character cases are too short. The dot
        // and quote cases have three characters and are still refused. "099" is taken because
        // top.099 exists, and it is the only case that shows the duplicate message.
        const struct {
            QString typed;
            bool enabled;
            bool duplicate;
        } cases[] = {
            {QString(), false, false},
            {QStringLiteral("01"), false, false},
            {QStringLiteral("0.1"), false, false},
            {QStringLiteral("0'1"), false, false},
            {taken, false, true},
            {QStringLiteral("998"), true, false},
        };
        for (const auto &c : cases) {
            extension.setText(c.typed);
            EXPECT_EQ(next.isEnabled(), c.enabled) << c.typed.toStdString();
            EXPECT_EQ(duplicate.text(), c.duplicate ? QStringLiteral("扩展代码重复，请重新设置") : QString())
                << c.typed.toStdString();
        }
        // The edit keeps at most three characters, so a fourth typed one is dropped.
        extension.setText(QStringLiteral("9981"));
        EXPECT_EQ(extension.text(), QStringLiteral("998"));

        // The taken extension of the top is free under another unit.
        extension.setText(taken);
        // Locating another unit rechecks the extension already typed, so Next turns on without
        // retyping; top.099 has no units below it.
        tree.LocateNode(receiving);
        EXPECT_TRUE(next.isEnabled());
        screenshot(window, QStringLiteral("OrgSelect.png"));
        press(window, QStringLiteral("btnNext"));
        return int(QDialog::Accepted);
    });
    // Execute returns the chosen unit as receivingCode, and that code plus "." plus the extension
    // as newCode.
    result = window.Execute();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->receivingCode, receiving);
    EXPECT_EQ(result->newCode, receiving + QLatin1Char('.') + taken);
}

TEST_F(PickersTest, CancellingAPickerAfterAChoiceReturnsNothing)
{
    const QString unit = unitWithMembers();
    ui.driveWindows([&](QObject &window) {
        // The tree is looked up in every window, so each of the three pickers must have a tvOrg.
        auto &tree = child<TFastTreeView>(window, QStringLiteral("tvOrg"));
        if (window.objectName() == QLatin1String("frmChoosePartyOrg"))
            tick(tree, top);
        if (window.objectName() == QLatin1String("frmShowPartyMember")) {
            tree.LocateNode(unit);
            child<QCheckBox>(window, QStringLiteral("cbSelectAll")).click();
        }
        if (window.objectName() == QLatin1String("frmOrgSelect"))
            child<QLineEdit>(window, QStringLiteral("edtExtension")).setText(QStringLiteral("998"));
        // A choice is made before Cancel, so the empty results show that Cancel discards it.
        press(window, QStringLiteral("btnCancel"));
        return int(QDialog::Rejected);
    });
    TfrmChoosePartyOrg organisations(db(), ui, top);
    EXPECT_TRUE(organisations.Execute(true, true).empty());
    TfrmShowPartyMember members(db(), ui, top);
    EXPECT_TRUE(members.Execute().isEmpty());
    TfrmOrgSelect receiving(db(), ui, top);
    EXPECT_FALSE(receiving.Execute().has_value());
    // The ui records each window it opened by object name: each picker opened once, in this order.
    EXPECT_EQ(ui.windows(), (QStringList{QStringLiteral("frmChoosePartyOrg"), QStringLiteral("frmShowPartyMember"),
                                         QStringLiteral("frmOrgSelect")}));
}
