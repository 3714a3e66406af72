// The leaving, death and suspension dialog offscreen, driven through its
// controls by object name: choosing the member, the entry boxes, and what
// "确  定" leaves in the database (rows, operation log) or refuses.
#include "forms/OperationLog.h"
#include "rights/RunStructure.h"
#include "codes/CodeTables.h"
#include "codes/ui/FastTreeView.h"
#include "codes/ui/FmCodeName.h"
#include "platform/Database.h"
#include "forms/RecordHooks.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "membership/ui/PartyMemberChangeWindow.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using workflows::TOperationLogMemberChange;

namespace {

// Gives gtest a std::string in UTF-8, so the Chinese texts compare against the UTF-8 literals
// below and print readably when an expectation fails.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// The organisation handed to every window as its scope; the choose page's tree holds only this
// unit and the units under it, so "002" never shows.
const QString kScope = QStringLiteral("001");
// Every person joins on this day (C0201, C0201A and the branch entry C0304), which makes 20100630
// the first refused event date.
const QString kJoined = QStringLiteral("20100701");
// The event date typed in the saving tests: after the joining day and not in the future.
const QString kDate = QStringLiteral("20240301");

// Each test starts from the same five persons in two branches of "001" and drives one dialog
// through its child widgets by object name.
class PartyMemberChangeWindowTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Two top units of type '121' ("001" in scope, "002" outside it) and two units of type
        // '631' under "001".
        db().exec(QStringLiteral("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES"
                                 "('001','中共某某市委员会','121',''),('001.001','第一党支部','631','001'),"
                                 "('001.002','第二党支部','631','001'),('002','中共另一市委员会','121','')"));
        // Only 王芳's key is kept; she is the person every dialog opened by key works on, with
        // status 5 and SORTID 2.
        m_wang = person(QStringLiteral("王芳"), QStringLiteral("5"), QStringLiteral("001.001"), 2);
        // The other four fill the lists: in 001.001 only 李强 (SORTID 1) and 王芳 (SORTID 2) are
        // listed, 张伟 (status 6) and 赵敏 (status 3) are not, and 陈静 is the only person of 001.002.
        person(QStringLiteral("李强"), QStringLiteral("4"), QStringLiteral("001.001"), 1);
        person(QStringLiteral("张伟"), QStringLiteral("6"), QStringLiteral("001.001"), 0);
        person(QStringLiteral("赵敏"), QStringLiteral("3"), QStringLiteral("001.001"), 3);
        person(QStringLiteral("陈静"), QStringLiteral("5"), QStringLiteral("001.002"), 1);

        // Order matters: the operation log takes the run structure and the code tables by
        // reference, so both are built first and live as fixture members for as long as the log
        // does.
        run.load(db());
        codeTables = std::make_unique<codes::TCodeTables>(db());
        operationLog = std::make_unique<TOperationLog>(TVersionType::vtNetWorkClient, *run.Structure(), *codeTables);
        log = std::make_unique<TOperationLogMemberChange>(*operationLog, QStringLiteral("tester"));
        // The code pickers pick what the test queued, in order.
        ui.driveWindows([this](QObject &window) {
            auto *picker = qobject_cast<TFmCodeName *>(&window);
            if (!picker || picks.empty()) {
                ADD_FAILURE() << "unexpected window " << utf8(window.objectName());
                return 0;
            }
            pickerTitles << picker->windowTitle();
            if (picker->windowTitle() == QStringLiteral("出党原因"))
                reasonPickerOffers11 = picker->Tree()->FindNode(QStringLiteral("11")).isValid();
            EXPECT_TRUE(picker->Pick(picker->Tree()->FindNode(picks.front()))) << utf8(picks.front());
            picks.pop_front();
            return int(QDialog::Accepted);
        });
    }

    // Writes one person into A01, C02 and C03 with the shared joining date, a joining type, a
    // full-member date, and empty departure fields (C0317, C0321). Keys run P-1, P-2, …, so 王芳,
    // created first, is P-1.
    QString person(const QString &name, const QString &status, const QString &unit, int sortId)
    {
        const QString key = QStringLiteral("P-%1").arg(++m_persons);
        const QVariantMap values{{"KEY", key}, {"NAME", name}, {"STATUS", status}, {"UNIT", unit},
                                 {"SORT", sortId}, {"JOINED", kJoined}};
        db::Query(db(), "INSERT INTO A01(A0000,A0101,A0159,A0160,SORTID) VALUES(:KEY,:NAME,:STATUS,:UNIT,:SORT)")
            .bind(values)
            .exec();
        db::Query(db(), "INSERT INTO C02(A0000,C0201,C0201A,C0211,C0217) VALUES(:KEY,:JOINED,:JOINED,'111','20110701')")
            .bind(values)
            .exec();
        db::Query(db(), "INSERT INTO C03(A0000,C0301,C0304,C0307,C0317,C0321) VALUES(:KEY,:UNIT,:JOINED,'001','','')")
            .bind(values)
            .exec();
        return key;
    }

    // Built anew on each call, yet it refers to the fixture's members, which must outlive every
    // window made from it.
    TMemberChangeContext context() { return {db(), ui, *codeTables, *log, rules, kScope}; }

    // Without a key the window starts on the choose page; with one it goes straight to the event
    // page. processEvents lets the shown window lay out and take focus before a test reads
    // geometry or the focused widget.
    std::unique_ptr<TfrmPartyMemberChange> open(TStatusChange mode, const QString &key = {})
    {
        auto window = std::make_unique<TfrmPartyMemberChange>(context());
        EXPECT_TRUE(window->Prepare(mode, key));
        window->show();
        QApplication::processEvents();
        return window;
    }

    static void press(QWidget &window, const QString &name) { child<QPushButton>(window, name).click(); }
    // Sends press and release straight to the widget, so the key reaches it whether or not it has
    // focus.
    static void key(QWidget *widget, int code, const QString &text = {})
    {
        QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &down);
        QApplication::sendEvent(widget, &up);
    }
    // Types character by character, as the keyboard would.
    static void type(QWidget &window, const QString &name, const QString &text)
    {
        auto *edit = &child<QLineEdit>(window, name);
        // Digits are sent as their own key codes (Key_0 + value); every other character goes in as
        // Key_A.
        for (const QChar c : text)
            key(edit, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
    }
    // A null point, including an explicit (0,0), becomes the widget's centre; a release reports no
    // buttons still held, as a real click would.
    static void mouse(QWidget *target, QEvent::Type event, QPoint at = {})
    {
        if (at.isNull())
            at = target->rect().center();
        QMouseEvent e(event, at, target->mapToGlobal(at), Qt::LeftButton,
                      event == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    // Clicks go to the viewport, where the tree receives mouse input, at the centre of the node's
    // row; a failed ASSERT here ends only this helper, not the calling test.
    static void clickUnit(QWidget &window, const QString &unit)
    {
        auto *tree = &child<TFastTreeView>(window, QStringLiteral("TreeOrg"));
        const QModelIndex node = tree->FindNode(unit);
        ASSERT_TRUE(node.isValid()) << utf8(unit);
        const QPoint at = tree->visualRect(node).center();
        mouse(tree->viewport(), QEvent::MouseButtonPress, at);
        mouse(tree->viewport(), QEvent::MouseButtonRelease, at);
    }
    // Joins the listed names with '|', so a whole list compares as one string such as "李强|王芳".
    static QString listed(QWidget &window)
    {
        auto *list = &child<QListWidget>(window, QStringLiteral("ListMember"));
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names.join('|');
    }
    // Empty when nothing in the window has focus.
    static QString focused(QWidget &window) { return window.focusWidget() ? window.focusWidget()->objectName() : QString(); }

    // The whole leave page: date, type, reason and level through their pickers, authority.
    void fillLeaving(QWidget &window, const QString &date)
    {
        type(window, QStringLiteral("EditLeaveDate"), date);
        child<QRadioButton>(window, QStringLiteral("Radio231")).click();
        picks = {QStringLiteral("21"), QStringLiteral("3")};
        mouse(&child(window, QStringLiteral("EditLeaveReasonText")), QEvent::MouseButtonDblClick);
        child<QAbstractButton>(window, QStringLiteral("EditAuthorityLevelButton")).click();
        child<QLineEdit>(window, QStringLiteral("EditAuthority")).setText(QStringLiteral(" 市纪委 "));
    }

    // Reads one column of 王芳's row in the given table, trimmed; the table and column are spliced
    // into the SQL and come from the tests' own constants.
    QString item(const QString &set, const QString &name)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE A0000 = :KEY").arg(name, set), {{"KEY", m_wang}})
            .toString()
            .trimmed();
    }
    // Counts 王芳's A14 rows; a leaving writes one, the other changes none.
    int punishments() { return db().scalar("SELECT COUNT(*) FROM A14 WHERE A0000 = :KEY", {{"KEY", m_wang}}).toInt(); }
    // string_agg over no rows gives NULL, which comes back as an empty string, so "" means nothing
    // was logged.
    QString logged() { return db().scalar("SELECT string_agg(logaction || ' ' || logtarget, ',') FROM loginfo").toString(); }

    // Nothing of a change was written.
    void expectUnchanged()
    {
        EXPECT_EQ(utf8(item("A01", "A0159")), "5");
        EXPECT_EQ(utf8(item("C02", "C0221A") + item("C02", "C0231") + item("C03", "C0317") + item("C03", "C0321")), "");
        EXPECT_EQ(punishments(), 0);
        EXPECT_EQ(utf8(logged()), "");
    }

    // Only when TESSALY_SCREENSHOTS names a folder; otherwise nothing is grabbed or saved.
    static void screenshot(QWidget &window, const QString &name)
    {
        if (const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !folder.isEmpty()) {
            EXPECT_TRUE(window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
        }
    }

    QString m_wang;
    int m_persons = 0;
    TRunStructure run;
    std::unique_ptr<codes::TCodeTables> codeTables;
    std::unique_ptr<TOperationLog> operationLog;
    std::unique_ptr<TOperationLogMemberChange> log;
    records::IRecordRules rules;
    ScriptedUi ui;
    // Consumed front first by the window handler set in SetUp, one code per picker that opens.
    std::deque<QString> picks;
    QStringList pickerTitles;
    // Starts true, so the check that the reason picker lacks "11" also fails when that picker
    // never opened.
    bool reasonPickerOffers11 = true;
};

TEST_F(PartyMemberChangeWindowTest, TheChoosePageListsTheClickedUnitsMembersAndNeedsOne)
{
    // No key, so the dialog must start on the choose page with only Next among its navigation
    // buttons.
    auto window = open(TStatusChange::LeaveParty);
    EXPECT_EQ(window->CurrentPage(), TfrmPartyMemberChange::PageChoose);
    EXPECT_EQ(utf8(window->windowTitle()), "党员出党--选择党员");
    EXPECT_TRUE(child(*window, "BtnPrior").isHidden());
    EXPECT_TRUE(child(*window, "BtnOk").isHidden());
    auto *tree = &child<TFastTreeView>(*window, QStringLiteral("TreeOrg"));
    // Three nodes: "001" and its two units; "002" lies outside the scope.
    EXPECT_EQ(tree->Tree().NodeCount(), 3) << "only the units under the user's organisation";
    EXPECT_FALSE(tree->FindNode(QStringLiteral("002")).isValid());
    EXPECT_TRUE(tree->isExpanded(tree->FindNode(kScope)));

    // Next with no member chosen shows a message and stays on the choose page.
    press(*window, QStringLiteral("BtnNext"));
    EXPECT_EQ(utf8(ui.texts().join('|')), "请选中党员");
    EXPECT_EQ(window->CurrentPage(), TfrmPartyMemberChange::PageChoose);

    clickUnit(*window, QStringLiteral("001.002"));
    EXPECT_EQ(utf8(listed(*window)), "陈静");
    clickUnit(*window, QStringLiteral("001.001"));
    // 张伟 (status 6) and 赵敏 (status 3) are left out, and the rest follow SORTID, 1 then 2.
    EXPECT_EQ(utf8(listed(*window)), "李强|王芳") << "members only, in the unit's order";
    screenshot(*window, QStringLiteral("member-change-choose"));

    // Row 1 of "李强|王芳" is 王芳, whose unit and name make the heading.
    child<QListWidget>(*window, QStringLiteral("ListMember")).setCurrentRow(1);
    press(*window, QStringLiteral("BtnNext"));
    EXPECT_EQ(window->CurrentPage(), TfrmPartyMemberChange::PageLeave);
    EXPECT_EQ(utf8(window->windowTitle()), "党员出党--信息维护");
    EXPECT_EQ(utf8(child<QLabel>(*window, QStringLiteral("LabelHeading")).text()), "第一党支部:王芳");
    EXPECT_FALSE(child(*window, "BtnPrior").isHidden());
    EXPECT_EQ(utf8(focused(*window)), "EditLeaveDate");

    press(*window, QStringLiteral("BtnPrior"));
    EXPECT_EQ(window->CurrentPage(), TfrmPartyMemberChange::PageChoose);
    EXPECT_EQ(utf8(window->windowTitle()), "党员出党--选择党员");
    // Still one message: going back asks nothing more.
    EXPECT_EQ(ui.texts().size(), 1);
}

// Each mode opened with a key lands on its own page, showing only OK. The title keeps its "选择党员"
// ending even though the choose page is skipped.
TEST_F(PartyMemberChangeWindowTest, OpeningForAMemberGoesStraightToTheEventsPage)
{
    const struct {
        TStatusChange mode;
        TfrmPartyMemberChange::Page page;
        const char *title;
    } cases[] = {
        {TStatusChange::LeaveParty, TfrmPartyMemberChange::PageLeave, "党员出党--选择党员"},
        {TStatusChange::Death, TfrmPartyMemberChange::PageDeath, "党员死亡--选择党员"},
        {TStatusChange::StopMembership, TfrmPartyMemberChange::PageStop, "停止党籍--选择党员"},
    };
    for (const auto &c : cases) {
        auto window = open(c.mode, m_wang);
        EXPECT_EQ(window->CurrentPage(), c.page) << c.title;
        EXPECT_EQ(utf8(window->windowTitle()), c.title);
        EXPECT_EQ(utf8(child<QLabel>(*window, QStringLiteral("LabelHeading")).text()), "第一党支部:王芳");
        EXPECT_TRUE(child(*window, "BtnPrior").isHidden()) << c.title;
        EXPECT_TRUE(child(*window, "BtnNext").isHidden()) << c.title;
        EXPECT_FALSE(child(*window, "BtnOk").isHidden()) << c.title;
        screenshot(*window, QStringLiteral("member-change-page%1").arg(int(c.page)));
    }
    // A key with no person: Prepare fails and shows no message.
    TfrmPartyMemberChange unknown(context());
    EXPECT_FALSE(unknown.Prepare(TStatusChange::Death, QStringLiteral("no such person")));
    EXPECT_TRUE(ui.texts().isEmpty());
}

// Each row types its input, optionally presses Backspace, and checks what the box shows. Only the
// suspension date is cut at eight: "2024030199" stops at "20240301", and "202403019" keeps eight
// digits that Backspace shortens to "2024030".
TEST_F(PartyMemberChangeWindowTest, DateBoxesTakeDigitsOnlyAndTheSuspensionDateEightAtMost)
{
    const struct {
        TStatusChange mode;
        const char *box;
        QString typed;
        bool backspace;
        const char *shown;
    } cases[] = {
        {TStatusChange::LeaveParty, "EditLeaveDate", "2024a03-01", false, "20240301"},
        {TStatusChange::LeaveParty, "EditLeaveDate", "20240", true, "2024"},
        {TStatusChange::Death, "EditDeathDate", "2024.03.01x", false, "20240301"},
        {TStatusChange::StopMembership, "EditStopDate", "2024030199", false, "20240301"},
        {TStatusChange::StopMembership, "EditStopDate", "202403019", true, "2024030"},
    };
    for (const auto &c : cases) {
        auto window = open(c.mode, m_wang);
        type(*window, c.box, c.typed);
        if (c.backspace)
            key(&child(*window, c.box), Qt::Key_Backspace);
        EXPECT_EQ(utf8(child<QLineEdit>(*window, c.box).text()), c.shown) << utf8(c.typed);
    }
}

// fillLeaving opens the reason picker and then the level picker; each box then shows the name of
// the code picked, not the code.
TEST_F(PartyMemberChangeWindowTest, CodeBoxesShowTheNameOfThePickedCode)
{
    auto window = open(TStatusChange::LeaveParty, m_wang);
    fillLeaving(*window, kDate);
    EXPECT_EQ(utf8(pickerTitles.join('|')), "出党原因|批准机关级别");
    EXPECT_FALSE(reasonPickerOffers11) << "reasons of punishment only (code like '2%'), no rewards";
    EXPECT_EQ(utf8(child<QLineEdit>(*window, QStringLiteral("EditLeaveReasonText")).text()), "违反政治纪律");
    EXPECT_EQ(utf8(child<QLineEdit>(*window, QStringLiteral("EditAuthorityLevelText")).text()), "市（地、州、盟）");
    screenshot(*window, QStringLiteral("member-change"));

    // The reason box takes no editing key: Backspace leaves the name, and Return moves focus on to
    // the authority box.
    auto *reason = &child<QLineEdit>(*window, QStringLiteral("EditLeaveReasonText"));
    reason->setFocus();
    key(reason, Qt::Key_Backspace);
    EXPECT_EQ(utf8(reason->text()), "违反政治纪律");
    key(reason, Qt::Key_Return);
    EXPECT_EQ(utf8(focused(*window)), "EditAuthority");
}

// 王芳 joined on 20100701, so 20100630 is refused and 20100701 accepted.
TEST_F(PartyMemberChangeWindowTest, LeavingAcceptsTheJoiningDayButNotTheDayBefore)
{
    auto window = open(TStatusChange::LeaveParty, m_wang);
    fillLeaving(*window, QStringLiteral("20100630"));
    // Focus is parked on Cancel so that the check after the refusal proves the window moved focus
    // to the date box itself.
    child(*window, QStringLiteral("BtnCancel")).setFocus();
    press(*window, QStringLiteral("BtnOk"));
    EXPECT_EQ(utf8(ui.texts().join('|')), "请输入正确的出党时间");
    EXPECT_EQ(utf8(focused(*window)), "EditLeaveDate");
    EXPECT_TRUE(window->isVisible());
    expectUnchanged();

    child<QLineEdit>(*window, QStringLiteral("EditLeaveDate")).setText(kJoined);
    // The next question, "确定王芳出党吗?", is answered OK.
    ui.answer(IUiService::Answer::Ok);
    press(*window, QStringLiteral("BtnOk"));
    EXPECT_EQ(utf8(ui.texts().join('|')), "请输入正确的出党时间|确定王芳出党吗?|保存成功");
    EXPECT_TRUE(window->Saved());
    EXPECT_EQ(utf8(item("C02", "C0221")), utf8(kJoined));
    // The leaving's A14 row joins its code, the trimmed authority, the level picked ("3") and the
    // reason picked ("21").
    EXPECT_EQ(utf8(db().scalar("SELECT A1404 || '|' || A1411A || '|' || A1414 || '|' || A1417 FROM A14 "
                               "WHERE A0000 = :KEY",
                               {{"KEY", m_wang}})
                       .toString()),
              "4327|市纪委|3|21");
}

// Each row fills its page incompletely or wrongly, parks focus on Cancel and presses OK. Exactly
// one message with the caption "提示" follows, focus moves to the box or radio button named, and the
// database stays as SetUp left it.
TEST_F(PartyMemberChangeWindowTest, RefusedInputNamesItsBoxAndWritesNothing)
{
    // Computed when the test runs, so the death date stays in the future whenever it runs.
    const QString nextYear = QDate::currentDate().addYears(1).toString(QStringLiteral("yyyyMMdd"));
    const struct {
        TStatusChange mode;
        std::function<void(QWidget &)> fill;
        const char *message;
        const char *focus;
    } cases[] = {
        {TStatusChange::LeaveParty,
         [this](QWidget &w) {
             // A whole leave page but an authority of blanks, which counts as no authority.
             fillLeaving(w, kDate);
             child<QLineEdit>(w, QStringLiteral("EditAuthority")).setText(QStringLiteral("  "));
         },
         "请输入批准机关", "EditAuthority"},
        {TStatusChange::LeaveParty, [](QWidget &w) { type(w, QStringLiteral("EditLeaveDate"), kDate); },
         "请选中出党类型", "Radio251"},
        {TStatusChange::Death,
         [&](QWidget &w) {
             type(w, QStringLiteral("EditDeathDate"), nextYear);
             child<QRadioButton>(w, QStringLiteral("Radio212")).click();
         },
         "请输入正确的死亡时间", "EditDeathDate"},
        {TStatusChange::Death, [](QWidget &w) { type(w, QStringLiteral("EditDeathDate"), kDate); },
         "请选择死亡类型", "Radio213"},
        {TStatusChange::StopMembership, [](QWidget &w) { type(w, QStringLiteral("EditStopDate"), "20100630"); },
         "请输入停止党籍时间", "EditStopDate"},
    };
    for (const auto &c : cases) {
        auto window = open(c.mode, m_wang);
        c.fill(*window);
        child(*window, QStringLiteral("BtnCancel")).setFocus();
        // Counted before OK so earlier messages don't matter; the ASSERT stops this row before
        // back() would read the wrong message.
        const qsizetype before = ui.messages().size();
        press(*window, QStringLiteral("BtnOk"));
        ASSERT_EQ(ui.messages().size(), before + 1) << c.message;
        EXPECT_EQ(utf8(ui.messages().back().text), c.message);
        EXPECT_EQ(utf8(ui.messages().back().caption), "提示");
        EXPECT_EQ(utf8(focused(*window)), c.focus) << c.message;
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->Saved());
        expectUnchanged();
    }
}

// Cancelling the confirmation keeps the window open on its page with its input and writes nothing.
TEST_F(PartyMemberChangeWindowTest, ACancelledQuestionKeepsTheDialogAndTheInput)
{
    const struct {
        TStatusChange mode;
        const char *dateBox;
        const char *question;
    } cases[] = {
        {TStatusChange::StopMembership, "EditStopDate", "确定王芳停止党籍吗?"},
        {TStatusChange::LeaveParty, "EditLeaveDate", "确定王芳出党吗?"},
    };
    for (const auto &c : cases) {
        auto window = open(c.mode, m_wang);
        if (c.mode == TStatusChange::LeaveParty)
            fillLeaving(*window, kDate);
        else
            type(*window, c.dateBox, kDate);
        ui.answer(IUiService::Answer::Cancel);
        press(*window, QStringLiteral("BtnOk"));
        EXPECT_EQ(utf8(ui.texts().back()), c.question);
        EXPECT_TRUE(window->isVisible()) << c.question;
        // The page numbers sit one above the mode values, which is why int(mode) + 1 names the
        // page each mode opens.
        EXPECT_EQ(window->CurrentPage(), int(c.mode) + 1);
        EXPECT_EQ(utf8(child<QLineEdit>(*window, c.dateBox).text()), utf8(kDate));
        EXPECT_FALSE(window->Saved());
        expectUnchanged();
    }
}

TEST_F(PartyMemberChangeWindowTest, ADatabaseErrorReachesTheUserAndLeavesNothing)
{
    // The check refuses the value '004' that a suspension writes to C0321, so the save fails at
    // that step.
    db().exec("ALTER TABLE C03 ADD CONSTRAINT no_suspension CHECK (C0321 <> '004')");
    auto window = open(TStatusChange::StopMembership, m_wang);
    type(*window, QStringLiteral("EditStopDate"), kDate);
    ui.answer(IUiService::Answer::Ok);
    press(*window, QStringLiteral("BtnOk"));
    // Two messages: the question, then the database error carrying the constraint's name.
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(utf8(ui.messages().front().text), "确定王芳停止党籍吗?");
    EXPECT_TRUE(ui.messages().back().text.contains(QStringLiteral("no_suspension"))) << utf8(ui.messages().back().text);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Saved());
    // Status and log are still as before, so the writes made before the failing one are not kept.
    expectUnchanged();

    // The window stays usable: with the cause gone the same input saves.
    db().exec("ALTER TABLE C03 DROP CONSTRAINT no_suspension");
    // Each press asks again, so the answer is queued again.
    ui.answer(IUiService::Answer::Ok);
    press(*window, QStringLiteral("BtnOk"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("保存成功"));
    EXPECT_TRUE(window->Saved());
    EXPECT_EQ(utf8(item("A01", "A0159")), "6");
}

// One save per kind of change. kindRadio "" means the row clicks no radio button; leaving chooses
// its type inside fillLeaving. kind, departure and punishment are what C0231, C0321 and the A14
// codes must hold afterwards, with "" for no A14 row.
struct SaveCase {
    const char *name;
    TStatusChange mode;
    const char *dateBox;
    const char *kindRadio; // "" when the page has none
    const char *question, *kind, *departure, *punishment, *log;
};

// Makes gtest print a failing parameter by its name.
void PrintTo(const SaveCase &c, std::ostream *os) { *os << c.name; }

class PartyMemberChangeWindowSaves : public PartyMemberChangeWindowTest, public ::testing::WithParamInterface<SaveCase> {};

// A confirmed save closes the dialog as Accepted, sets status 6, stamps the date into C02 and C03,
// records 001.001 as the unit left, and writes exactly one log entry.
TEST_P(PartyMemberChangeWindowSaves, ConfirmingWritesTheEventsRowsAndItsLogEntry)
{
    const SaveCase &c = GetParam();
    auto window = open(c.mode, m_wang);
    if (c.mode == TStatusChange::LeaveParty)
        fillLeaving(*window, kDate);
    else
        type(*window, c.dateBox, kDate);
    if (*c.kindRadio)
        child<QRadioButton>(*window, c.kindRadio).click();
    ui.answer(IUiService::Answer::Ok);
    press(*window, QStringLiteral("BtnOk"));
    EXPECT_EQ(utf8(ui.texts().join('|')), std::string(c.question) + "|保存成功");
    EXPECT_TRUE(window->Saved());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(utf8(item("A01", "A0159")), "6");
    EXPECT_EQ(utf8(item("C02", "C0231")), c.kind);
    EXPECT_EQ(utf8(item("C02", "C0221A")), utf8(kDate));
    EXPECT_EQ(utf8(item("C03", "C0317")), utf8(kDate));
    EXPECT_EQ(utf8(item("C03", "C0321")), c.departure);
    EXPECT_EQ(utf8(item("C03", "C0323")), "001.001");
    EXPECT_EQ(utf8(db().scalar("SELECT string_agg(A1404, ',') FROM A14 WHERE A0000 = :KEY", {{"KEY", m_wang}})
                       .toString()),
              c.punishment);
    EXPECT_EQ(utf8(logged()), c.log);
}

// Each case's name becomes its test name: Leaving, Death, Suspension.
INSTANTIATE_TEST_SUITE_P(
    Workflows, PartyMemberChangeWindowSaves,
    ::testing::Values(SaveCase{"Leaving", TStatusChange::LeaveParty, "EditLeaveDate", "", "确定王芳出党吗?", "231",
                               "003", "4327", "出党操作 (001.001)王芳"},
                      SaveCase{"Death", TStatusChange::Death, "EditDeathDate", "Radio212", "确定王芳已死亡吗?", "212",
                               "005", "", "死亡操作 (001.001)王芳"},
                      SaveCase{"Suspension", TStatusChange::StopMembership, "EditStopDate", "",
                               "确定王芳停止党籍吗?", "261", "004", "", "停止党籍操作 (001.001)王芳"}),
    [](const auto &info) { return std::string(info.param.name); });

// RunPartyMemberChange shows the dialog through ui; the handler stands in for the user, typing a
// date and pressing the given button, and the dialog's result becomes its return.
TEST_F(PartyMemberChangeWindowTest, TheMemberScreensEntryShowsTheDialogAndTellsWhetherItSaved)
{
    const struct {
        const char *button;
        bool saved;
    } cases[] = {{"BtnCancel", false}, {"BtnOk", true}};
    for (const auto &c : cases) {
        // Replaces SetUp's picker handler; the suspension page opens no picker.
        ui.driveWindows([&](QObject &shown) {
            auto &window = static_cast<QDialog &>(shown);
            type(window, QStringLiteral("EditStopDate"), kDate);
            press(window, c.button);
            return window.result();
        });
        // Only the OK run reaches the question; Cancel closes before anything is asked.
        if (c.saved)
            ui.answer(IUiService::Answer::Ok);
        EXPECT_EQ(RunPartyMemberChange(context(), TStatusChange::StopMembership, m_wang, nullptr), c.saved) << c.button;
        // The Cancel run goes first and leaves status 5, so the OK run still starts from a member
        // who can be suspended.
        EXPECT_EQ(utf8(item("A01", "A0159")), c.saved ? "6" : "5");
    }
    // One window per run, each named frmPartyMemberChange.
    EXPECT_EQ(utf8(ui.windows().join('|')), "frmPartyMemberChange|frmPartyMemberChange");
}

} // namespace
