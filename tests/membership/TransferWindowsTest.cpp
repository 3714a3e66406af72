// The transfer-out wizard and the transfer-in dialog offscreen, driven
// through their controls by object name with the scripted UI service: a
// member carried out by file and received into a party group of a second
// database, the network way with its validity, the choosing lists'
// messages, cancelling, and the placement of accepted register rows.
#include "support/RecordsFixture.h"

#include "codes/ui/FastTreeView.h"
#include "codes/ui/FmCodeName.h"
#include "membership/TransferOut.h"
#include "membership/ui/ComeOutWindow.h"
#include "membership/ui/ReceivePartyMemberWindow.h"
#include "packages/Package.h"
#include "units/ui/ChoosePartyOrg.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <deque>

using namespace workflows;

namespace {

// gtest streams std::string, so failure messages carry the QString converted to UTF-8 rather than
// as an unprintable object.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Eight-digit departure date typed into the wizard. The same digits show up in the written package
// name and in the departure row's C0317 that the tests read back.
const QString kDate = QStringLiteral("20240301");


// Looks up the button by object name and clicks it. The click emits the button's signals
// synchronously, so the window's handlers, and any modal window they open through the scripted
// service, finish before this returns.
void press(QWidget &window, const QString &name) { child<QAbstractButton>(window, name).click(); }

// Types into the box key by key, as the keyboard would (the box's
// validator sees every key).
void type(QWidget &window, const QString &name, const QString &text)
{
    // The box is cleared and focused first, so each call starts from empty text. Each character
    // becomes one KeyPress: a digit gets its own key code, and anything else is sent as Key_A with
    // the character as the event text. The box's validator therefore decides per key, e.g.
    // "2024a03019" loses the 'a' and the ninth digit.
    auto *edit = &child<QLineEdit>(window, name);
    edit->clear();
    edit->setFocus();
    for (const QChar c : text) {
        QKeyEvent down(
            QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &down);
    }
}

// Collects column 0 of the top-level rows in display order; nested rows are not visited.
QStringList names(QWidget &window, const QString &list)
{
    QStringList rows;
    auto *tree = &child<QTreeWidget>(window, list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows << tree->topLevelItem(i)->text(0);
    return rows;
}

// Requires an exact text match. The fatal assertion only returns from this helper, so the calling
// test goes on with whatever row was current before.
void selectRow(QWidget &window, const QString &list, const QString &name)
{
    auto *tree = &child<QTreeWidget>(window, list);
    const auto found = tree->findItems(name, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << utf8(name);
    tree->setCurrentItem(found.first());
}

// The node is found by its unit code, not its caption, and made current; an unknown code fails
// here.
void selectNode(QWidget &window, const QString &treeName, const QString &code)
{
    auto *tree = &child<TFastTreeView>(window, treeName);
    const QModelIndex node = tree->FindNode(code);
    ASSERT_TRUE(node.isValid()) << utf8(code);
    tree->setCurrentIndex(node);
}

// Wizard pages are identified by the object name of the current widget of the stacked widget named
// "Pages".
QString page(QWidget &window) { return child<QStackedWidget>(window, "Pages").currentWidget()->objectName(); }

// The receiving installation: a committee, a branch with its unit
// information, a party group below it without its own, and a county
// committee, which receives nobody.
void fillReceivingUnits(db::Connection &c)
{
    // The fourth column names the parent code, so 501 is the root, 501.001 and 501.002 hang under
    // it, and 501.001.001 hangs under 501.001; the third column differs per row and is what the
    // receiving window checks when it accepts or refuses a unit.
    c.exec(QStringLiteral("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES "
                          "('501','中共接收市委员会','121',''),('501.001','接收第一支部','631','501'),"
                          "('501.001.001','接收第一党小组','711','501.001'),('501.002','接收县委','611','501')"));
    // Only the branch gets a D16 row. A person received into the group below it still ends up with
    // this text in A0162, as the placement test checks.
    c.exec(QStringLiteral("INSERT INTO D16(D0107,D1601A) VALUES ('501.001','接收机械厂')"));
}

// Fixture for the transfer windows. Code pickers and unit choosers opened during a test are
// answered from the queues, and any other modal window goes to the scenario the test set. A second
// database for the receiving side is created only when a test asks for it.
class TransferWindowsTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        ASSERT_TRUE(home.isValid());
        // The wizard's user unit is the first unit by code whose parent is blank or missing, i.e.
        // a root of the demo data.
        top =
            db().scalar("SELECT D0107 FROM D01 WHERE COALESCE(TRIM(D0127),'')='' ORDER BY D0107").toString().trimmed();
        // The pickers pick what the test queued; the transfer windows run
        // the scenario the test gave.
        ui.driveWindows([this](QObject &window) {
            // The returned int is taken as the modal window's result. A picker with nothing queued
            // fails the test and returns 0, which the window sees as a rejection.
            if (auto *picker = qobject_cast<TFmCodeName *>(&window)) {
                if (codes.empty()) {
                    ADD_FAILURE() << "no code queued";
                    return 0;
                }
                // The queued code is picked in the picker's own tree and only then removed from
                // the queue, so the failure message still names it.
                EXPECT_TRUE(picker->Pick(picker->Tree()->FindNode(codes.front()))) << utf8(codes.front());
                codes.pop_front();
                return int(QDialog::Accepted);
            }
            if (auto *units = qobject_cast<TfrmChoosePartyOrg *>(&window)) {
                if (unitsToPick.empty()) {
                    ADD_FAILURE() << "no unit queued";
                    return 0;
                }
                // The unit chooser is answered by checking the queued unit's node and confirming,
                // the same way a user would.
                auto *tree = units->findChild<TFastTreeView *>();
                tree->Tree().SetNodeChecked(tree->FindNode(unitsToPick.front()), true);
                unitsToPick.pop_front();
                units->Confirm();
                return int(QDialog::Accepted);
            }
            // Reached only for windows that are neither a code picker nor a unit chooser; without
            // a scenario any such window is a failure.
            if (scenario)
                return scenario(*qobject_cast<QWidget *>(&window));
            ADD_FAILURE() << "unexpected window " << utf8(window.objectName());
            return 0;
        });
    }
    void TearDown() override
    {
        // The connection is closed before the drop, since PostgreSQL refuses to drop a database
        // that still has sessions open.
        second.reset();
        if (!m_second.isEmpty())
            TestCluster::instance().dropDatabase(m_second);
        RecordsTest::TearDown();
    }

    // Created on first use only, so tests that never receive pay nothing. The units are filled
    // once, together with the database.
    db::Connection &receiving()
    {
        if (!second) {
            m_second = TestCluster::instance().createDatabase();
            second = std::make_unique<db::Connection>(TestCluster::instance().settings(m_second));
            fillReceivingUnits(*second);
        }
        return *second;
    }

    // Every window gets the same scripted UI service, code tables and views. Only the connection,
    // version kind and user unit vary, and the home folder is the temporary directory that the
    // output and input folders sit under.
    TTransferWindowContext context(db::Connection &c, TVersionType kind, const QString &userUnit)
    {
        return {c, ui, *codeTables, *run.Views(), userUnit, kind, home.path()};
    }

    // Prepare must succeed before the window is shown; processing events afterwards lets the shown
    // state settle before the test presses anything.
    std::unique_ptr<TfrmComeOut> comeOut(TVersionType kind, bool applicant = false)
    {
        auto window = std::make_unique<TfrmComeOut>(context(db(), kind, top));
        EXPECT_TRUE(window->Prepare(false, applicant));
        window->show();
        QApplication::processEvents();
        return window;
    }

    // Chooses the person on the first page: the person's unit in the tree,
    // the person in the available list, ">".
    void choose(TfrmComeOut &window, const QString &key)
    {
        // The unit must be current before the person can be found, because the available list
        // holds only that unit's persons. Rows are matched by name, which is why member() picks
        // names unique within their unit.
        selectNode(window, "TreeOrg", unitOf(key));
        selectRow(window, "ListAvailable", nameOf(key));
        press(window, "BtnAdd");
    }
    // The transfer data page: a departure type picked, date, new unit.
    void enterData(TfrmComeOut &window)
    {
        // The code is queued before the button is pressed, because the press opens the picker at
        // once and the driver takes the front of the queue.
        codes.push_back(QStringLiteral("211"));
        press(window, "EditTypeButton");
        type(window, "EditDate", kDate);
        // setText bypasses key events, so the new unit box's content is set as is.
        child<QLineEdit>(window, "EditNewUnit").setText(QStringLiteral("接收市委"));
    }

    QString value(db::Connection &c, const QString &sql, const QString &key)
    {
        // Binds the key to :KEY and trims the result, so padded codes compare equal to their plain
        // form.
        return c.scalar(sql, {{"KEY", key}}).toString().trimmed();
    }
    QString nameOf(const QString &key) { return value(db(), "SELECT A0101 FROM A01 WHERE A0000=:KEY", key); }
    QString unitOf(const QString &key) { return value(db(), "SELECT A0160 FROM A01 WHERE A0000=:KEY", key); }
    QString statusOf(const QString &key) { return value(db(), "SELECT A0159 FROM A01 WHERE A0000=:KEY", key); }
    // A member whose name no other person of the unit shares.
    QString member(int skip = 0)
    {
        // Status 4 or 5 with a name unique in the unit; skip steps through such persons in A0000
        // order, so member(1) is the second one.
        return db()
            .scalar("SELECT A0000 FROM A01 a WHERE A0159 IN ('4','5') AND NOT EXISTS (SELECT 1 FROM A01 b "
                    "WHERE b.A0160 = a.A0160 AND b.A0101 = a.A0101 AND b.A0000 <> a.A0000) "
                    "ORDER BY A0000 OFFSET :SKIP LIMIT 1",
                {{"SKIP", skip}})
            .toString();
    }
    // The wizard writes its packages here, below the home folder passed in the context.
    QString outFolder() const { return QDir(home.path()).filePath(QStringLiteral("信息输出/人员转出")); }
    QStringList packagesWritten() const { return QDir(outFolder()).entryList(QDir::Files); }
    // Tests take ui.texts().size() before an action and compare only what came after, so older
    // messages cannot match by accident.
    QStringList newTexts(qsizetype from) const { return ui.texts().mid(from); }
    // QList::value gives an empty string when nothing was shown yet, instead of reading out of
    // range.
    QString lastText() const { return ui.texts().value(ui.texts().size() - 1); }

    QTemporaryDir home;
    QString top;
    // Both queues are consumed front first, one entry per picker or chooser window opened.
    std::deque<QString> codes;
    std::deque<QString> unitsToPick;
    std::function<int(QWidget &)> scenario;
    std::unique_ptr<db::Connection> second;

private:
    // Empty until receiving() runs; TearDown drops the database only when this is set.
    QString m_second;
};

TEST_F(TransferWindowsTest, TheWizardCarriesAMemberOutByFile)
{
    const QString key = member();
    const QString name = nameOf(key);
    // A stand-alone installation, so the wizard has no way page.
    auto window = comeOut(TVersionType::vtSingle);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("党员转出--选择党员"));
    choose(*window, key);
    EXPECT_EQ(names(*window, "ListChosen"), QStringList{name});
    EXPECT_FALSE(names(*window, "ListAvailable").contains(name));
    if (const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("transfer-out-choose.png"))));
    }

    // A stand-alone installation has no way to choose: the data page follows.
    press(*window, "BtnNext");
    EXPECT_EQ(page(*window), QStringLiteral("PageData"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("党员转出--信息维护"));
    enterData(*window);
    // The picked code 211 shows up as its text in the read-only box beside the button.
    EXPECT_EQ(child<QLineEdit>(*window, "EditTypeText").text(), QStringLiteral("转往本县（市、区）内"));
    press(*window, "BtnNext");
    EXPECT_EQ(page(*window), QStringLiteral("PageFolder"));
    EXPECT_EQ(child<QPushButton>(*window, "BtnNext").text(), QStringLiteral("确  定"));
    // The package name is the person's name, a fixed suffix and kDate, with the .rar extension.
    const QString package = name + QStringLiteral("_转出信息20240301.rar");
    EXPECT_NE(child<QLabel>(*window, "LabelFolderText").text().indexOf(package), -1);
    // Reaching the folder page writes nothing; only the confirmation there does.
    EXPECT_TRUE(packagesWritten().isEmpty());

    const qsizetype before = ui.texts().size();
    // The one message expected is the success message; no question about printing letters is
    // asked.
    press(*window, "BtnNext");
    // Only what was done: the letters cannot be printed yet, so nobody is asked to.
    EXPECT_EQ(newTexts(before), (QStringList{name + QStringLiteral("转往接收市委党委的文件已生成!")}));
    EXPECT_EQ(packagesWritten(), QStringList{package});
    // The package, opened from disk, records the transferred person's A0000 as its member id.
    EXPECT_EQ(packages::TOpenedPackage(QDir(outFolder()).filePath(package))
                  .Info()
                  .Value(packages::TPackageValue::PartyMemberId),
        key);
    // The output folder is created without read permission for group or others.
    EXPECT_EQ(QFileInfo(outFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{});
    // After the transfer the person's status is 6, and the C03 row holds the date, the departure
    // type and the new unit joined by slashes.
    EXPECT_EQ(statusOf(key), "6");
    EXPECT_EQ(value(db(), "SELECT C0317||'/'||C0321||'/'||C0327 FROM C03 WHERE A0000=:KEY", key),
        QStringLiteral("20240301/211/接收市委"));
    EXPECT_TRUE(window->Transferred());
    EXPECT_TRUE(child<QPushButton>(*window, "BtnLetter").isVisible());
    ASSERT_FALSE(ui.progressLogs().empty());
    // The progress window last reached position 1 for the single person and was closed.
    EXPECT_EQ(ui.progressLogs().back().positions.value(0), 1);
    EXPECT_TRUE(ui.progressLogs().back().closed);

    // The person is done: confirming again stops at them and writes nothing.
    const qsizetype again = ui.texts().size();
    // A second confirmation finds the person already transferred, shows one message naming them
    // and leaves the written files as they were.
    press(*window, "BtnNext");
    EXPECT_EQ(newTexts(again), QStringList{name + QStringLiteral("的组织关系已经转出！")});
    EXPECT_EQ(packagesWritten(), QStringList{package});

    if (const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("transfer-out.png"))));
    }
}

TEST_F(TransferWindowsTest, TheDataPageRefusesWithItsMessagesAndKeepsThePage)
{
    const QString key = member();
    const QString status = statusOf(key);
    // With the area kind, the second page is still the data page.
    auto window = comeOut(TVersionType::vtArea);
    choose(*window, key);
    press(*window, "BtnNext");
    enterData(*window);
    const struct {
        const char *date;
        const char *newUnit;
        const char *message;
    } cases[] = {
        {"", "接收市委", "请填写转离党支部日期！"},
        {"2024030", "接收市委", "转离党支部日期长度应为8位！"},
        {"20241340", "接收市委", "请填写正确的转离党支部日期！"},
        {"20240301", " ", "请填写转往新单位党组织名称！"},
    };
    // Each case is typed fresh over the previous one: empty, seven digits, month 13, and a new
    // unit of only a space, which counts as empty. Each one must give its own message while the
    // data page stays current.
    for (const auto &c : cases) {
        type(*window, "EditDate", QString::fromUtf8(c.date));
        child<QLineEdit>(*window, "EditNewUnit").setText(QString::fromUtf8(c.newUnit));
        press(*window, "BtnNext");
        EXPECT_EQ(lastText(), QString::fromUtf8(c.message)) << c.date;
        EXPECT_EQ(page(*window), QStringLiteral("PageData")) << c.date;
    }
    // Letters typed into the date box never arrive; a ninth digit neither.
    type(*window, "EditDate", QStringLiteral("2024a03019"));
    // The validator drops the letter and stops at eight digits, so "2024a03019" ends up as
    // "20240301".
    EXPECT_EQ(child<QLineEdit>(*window, "EditDate").text(), QStringLiteral("20240301"));
    // None of the refused attempts changed the person's status or wrote a package.
    EXPECT_EQ(statusOf(key), status);
    EXPECT_TRUE(packagesWritten().isEmpty());
}

TEST_F(TransferWindowsTest, TheNetworkWayRefusesAValidityOutsideOneToNinetyDays)
{
    // The receiver tree on the network way lists units from this database, so the two receiving
    // units are added to it.
    db().exec("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES ('501','中共接收市委员会','121',''),"
              "('501.001','接收第一支部','631','501')");
    const QString key = member();
    const QString status = statusOf(key);
    auto window = comeOut(TVersionType::vtNetWorkClient);
    choose(*window, key);
    press(*window, "BtnNext");
    EXPECT_EQ(page(*window), QStringLiteral("PageWay"));
    EXPECT_EQ(child<QLabel>(*window, "LabelWayText").text(),
        value(db(), "SELECT D0101 FROM D01 WHERE D0107=:KEY", unitOf(key)) + QStringLiteral("下的") + nameOf(key));
    EXPECT_TRUE(child<QRadioButton>(*window, "RadioFile").isChecked());
    child<QRadioButton>(*window, "RadioNetwork").setChecked(true);
    press(*window, "BtnNext");
    EXPECT_EQ(page(*window), QStringLiteral("PageReceiver"));
    // The validity box starts at 90 days.
    EXPECT_EQ(child<QLineEdit>(*window, "EditDays").text(), QStringLiteral("90"));

    // Days are checked only after a receiving unit is chosen, so this press gives the unit message
    // first.
    press(*window, "BtnNext");
    EXPECT_EQ(lastText(), QStringLiteral("请先选择一个接收党组织！"));
    selectNode(*window, "TreeReceiver", QStringLiteral("501.001"));
    const struct {
        const char *days;
        const char *message;
    } refused[] = {
        {"", "请输入有效期天数"}, {"0", "有效期只能大于0并且小于90天"}, {"91", "有效期只能大于0并且小于90天"}};
    // Empty, 0 and 91 are refused while the receiver page stays; 90 is accepted next, so the
    // allowed range is 1 to 90.
    for (const auto &c : refused) {
        type(*window, "EditDays", QString::fromUtf8(c.days));
        press(*window, "BtnNext");
        EXPECT_EQ(lastText(), QString::fromUtf8(c.message)) << c.days;
        EXPECT_EQ(page(*window), QStringLiteral("PageReceiver")) << c.days;
    }
    type(*window, "EditDays", QStringLiteral("90"));
    press(*window, "BtnNext");
    EXPECT_EQ(page(*window), QStringLiteral("PageData"));
    // On the network way the new unit is the chosen receiver's caption and cannot be edited.
    EXPECT_EQ(child<QLineEdit>(*window, "EditNewUnit").text(), QStringLiteral("接收第一支部"));
    EXPECT_TRUE(child<QLineEdit>(*window, "EditNewUnit").isReadOnly());
    EXPECT_EQ(child<QPushButton>(*window, "BtnNext").text(), QStringLiteral("确  定"));
    // No register row is written until the data page is confirmed.
    EXPECT_EQ(value(db(), "SELECT count(*) FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY", key), "0");

    codes.push_back(QStringLiteral("221"));
    press(*window, "EditTypeButton");
    type(*window, "EditDate", kDate);
    press(*window, "BtnNext");
    // The register row holds the receiver's code, its caption, the departure date and the usable
    // date, which is today plus the 90 days, formatted by the server.
    EXPECT_EQ(ui.texts().last(), nameOf(key) + QStringLiteral("的组织关系已转出!"));
    // The register row waits for the receiving side; the member stays where they are.
    EXPECT_EQ(value(db(),
                  "SELECT RECEIVEORGNAME||'/'||RECEIVEORGCAPTION||'/'||OUTDATE||'/'||USABLEDATE "
                  "FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY",
                  key),
        QStringLiteral("501/接收第一支部/20240301/")
            + db().scalar("SELECT to_char(current_date + 90,'YYYY-MM-DD')").toString());
    // On the network way the status is left as it was and no package is written; only the
    // departure type is recorded in C03.
    EXPECT_EQ(statusOf(key), status);
    EXPECT_EQ(value(db(), "SELECT C0321 FROM C03 WHERE A0000=:KEY", key), "221");
    EXPECT_TRUE(packagesWritten().isEmpty());

    // "上一步" goes back the way it came.
    press(*window, "BtnPrior");
    // Prior goes back through the receiver page to the way page, the reverse of the path taken.
    EXPECT_EQ(page(*window), QStringLiteral("PageReceiver"));
    press(*window, "BtnPrior");
    EXPECT_EQ(page(*window), QStringLiteral("PageWay"));
}

TEST_F(TransferWindowsTest, TheChoosingListsKeepOnePersonOnceAndInTheirUnit)
{
    const QString first = member();
    QString other;
    // Steps through members from the second one until one in a different unit is found; the
    // assertion ends the test if the demo runs out.
    for (int skip = 1; other.isEmpty() || unitOf(other) == unitOf(first); ++skip) {
        other = member(skip);
        ASSERT_FALSE(other.isEmpty()) << "the demo has members in two units";
    }
    auto window = comeOut(TVersionType::vtSingle);
    // Each press must add exactly one message, the one given.
    const auto says = [&](const char *button, const QString &message) {
        const qsizetype before = ui.texts().size();
        press(*window, QString::fromUtf8(button));
        EXPECT_EQ(newTexts(before), QStringList{message}) << button;
    };
    // With no unit chosen, Next, Add and Remove each give their own message for the empty list.
    says("BtnNext", QStringLiteral("请先选择人员！"));
    says("BtnAdd", QStringLiteral("人员选择列表不能为空！"));
    says("BtnRemove", QStringLiteral("转出人员列表不能为空！"));

    selectNode(*window, "TreeOrg", unitOf(first));
    // The unit's persons are listed but none is selected, so Add gives a different message than
    // with an empty list.
    child<QTreeWidget>(*window, "ListAvailable").clearSelection();
    says("BtnAdd", QStringLiteral("请选择一个转出人员！"));
    selectRow(*window, "ListAvailable", nameOf(first));
    press(*window, "BtnAdd");
    // The unit listed again offers the person once more, but they are chosen once.
    selectNode(*window, "TreeOrg", unitOf(other));
    selectNode(*window, "TreeOrg", unitOf(first));
    selectRow(*window, "ListAvailable", nameOf(first));
    says("BtnAdd", QStringLiteral("转出人员%1信息重复！").arg(nameOf(first)));
    says("BtnAddAll", QStringLiteral("转出人员%1信息重复！").arg(nameOf(first)));
    EXPECT_EQ(names(*window, "ListChosen"), QStringList{nameOf(first)});

    // A person chosen in another unit does not go back into this unit's list.
    selectNode(*window, "TreeOrg", unitOf(other));
    selectRow(*window, "ListAvailable", nameOf(other));
    press(*window, "BtnAdd");
    EXPECT_EQ(names(*window, "ListChosen"), (QStringList{nameOf(first), nameOf(other)}));
    selectRow(*window, "ListChosen", nameOf(first));
    // The chosen person belongs to a unit other than the one now shown in the tree, so Remove
    // refuses.
    says("BtnRemove", QStringLiteral("转出人员所属党组织不正确！"));
    // "<<" takes back from the last, up to the first of another unit.
    says("BtnRemoveAll", QStringLiteral("转出人员%1所属党组织不正确！").arg(nameOf(first)));
    // Remove-all gave back the other unit's person from the end and stopped at the first one,
    // naming them.
    EXPECT_EQ(names(*window, "ListChosen"), QStringList{nameOf(first)});
    EXPECT_TRUE(names(*window, "ListAvailable").contains(nameOf(other)));
}

TEST_F(TransferWindowsTest, CancellingTheWizardLeavesNothing)
{
    const QString key = member();
    const QString status = statusOf(key);
    const QString departure =
        value(db(), "SELECT COALESCE(C0317,'-')||'/'||COALESCE(C0321,'-') FROM C03 WHERE A0000=:KEY", key);
    QStringList pages;
    // The scenario runs while RunComeOut holds the wizard modal. It reaches the folder page,
    // cancels there and returns the dialog's result.
    scenario = [&](QWidget &window) {
        auto &wizard = dynamic_cast<TfrmComeOut &>(window);
        choose(wizard, key);
        press(wizard, "BtnNext");
        enterData(wizard);
        press(wizard, "BtnNext");
        pages << page(wizard);
        press(wizard, "BtnCancel");
        return wizard.result();
    };
    // The cancelled run returns false, and the only window recorded is the wizard.
    EXPECT_FALSE(RunComeOut(context(db(), TVersionType::vtSingle, top), false, false));
    EXPECT_EQ(ui.windows().value(0), QStringLiteral("frmComeOut"));
    EXPECT_EQ(pages, QStringList{QStringLiteral("PageFolder")});
    EXPECT_EQ(statusOf(key), status);
    EXPECT_EQ(
        value(db(), "SELECT COALESCE(C0317,'-')||'/'||COALESCE(C0321,'-') FROM C03 WHERE A0000=:KEY", key), departure);
    // The output folder was never created, since nothing was written.
    EXPECT_FALSE(QFileInfo::exists(outFolder()));
}

TEST_F(TransferWindowsTest, AnApplicantGoesOutAndTheWizardCloses)
{
    // An applicant: status 1, 2 or 3; the wizard is prepared with applicant set.
    const QString key =
        db().scalar("SELECT A0000 FROM A01 WHERE A0159 IN ('1','2','3') ORDER BY A0000 LIMIT 1").toString();
    ASSERT_FALSE(key.isEmpty());
    const QString name = nameOf(key);
    scenario = [&](QWidget &window) {
        auto &wizard = dynamic_cast<TfrmComeOut &>(window);
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("人员转出--选择人员"));
        choose(wizard, key);
        press(wizard, "BtnNext");
        enterData(wizard);
        press(wizard, "BtnNext");
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("人员转出--文件导出"));
        // The third Next writes the package and closes the wizard instead of staying on the folder
        // page.
        press(wizard, "BtnNext");
        EXPECT_FALSE(wizard.isVisible()) << "the wizard closed";
        return wizard.result();
    };
    // No question about letters: applicants have none.
    EXPECT_TRUE(RunComeOut(context(db(), TVersionType::vtNetWorkServer, top), false, true));
    EXPECT_EQ(lastText(), name + QStringLiteral("转往接收市委党委的文件已生成!"));
    EXPECT_EQ(packagesWritten(), QStringList{name + QStringLiteral("_转出信息20240301.rar")});
    // Going out removes the applicant's A01 row from this database.
    EXPECT_EQ(value(db(), "SELECT count(*) FROM A01 WHERE A0000=:KEY", key), "0");
}

TEST_F(TransferWindowsTest, ARefusedDatabaseChangeIsShownAndLeavesThePersonAndNoPackage)
{
    const QString key = member();
    const QString status = statusOf(key);
    const QString departure = "SELECT COALESCE(C0317,'-')||'/'||COALESCE(C0327,'-') FROM C03 WHERE A0000=:KEY";
    const QString departed = value(db(), departure, key);
    // The server refuses the status change, after the package was written and the departure recorded.
    db::Connection super(TestCluster::instance().superuserSettings(databaseName()));
    // The trigger is created as superuser and raises on any update of A0159, so the status change
    // fails after the earlier steps of the transfer ran.
    super.exec("CREATE FUNCTION public.refuse_status() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'status change refused'; END $$");
    super.exec("CREATE TRIGGER refuse_status BEFORE UPDATE OF A0159 ON public.A01 FOR EACH ROW EXECUTE FUNCTION "
               "public.refuse_status()");
    auto window = comeOut(TVersionType::vtSingle);
    choose(*window, key);
    press(*window, "BtnNext");
    enterData(*window);
    press(*window, "BtnNext");
    press(*window, "BtnNext");
    // The warning carries the server's error text and is shown after the progress window closed.
    // Status and departure keep their earlier values, no package remains, and the wizard stays on
    // its folder page untransferred.
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_EQ(ui.messages().last().icon, IUiService::Icon::Warning);
    EXPECT_NE(lastText().indexOf("status change refused"), -1) << utf8(lastText());
    EXPECT_TRUE(ui.progressLogs().back().closed) << "the progress window closed before the message";
    EXPECT_EQ(statusOf(key), status);
    EXPECT_EQ(value(db(), departure, key), departed);
    EXPECT_TRUE(packagesWritten().isEmpty());
    EXPECT_FALSE(window->Transferred());
    EXPECT_EQ(page(*window), QStringLiteral("PageFolder")) << "the wizard stays with its input";
}

class ReceiveWindowTest : public TransferWindowsTest {
protected:
    // A member's package written by the first database.
    QString package(bool applicant = false)
    {
        // The package is written straight through TComeOut from the first database into the output
        // folder, without the wizard; the person is an applicant or a member.
        const QString key = applicant
            ? db().scalar("SELECT A0000 FROM A01 WHERE A0159 IN ('1','2','3') ORDER BY A0000 LIMIT 1").toString()
            : member();
        TComeOut out(db(), *run.Views());
        const auto written = out.TransferByFile(
            {*out.ReadPerson(key)}, {QStringLiteral("211"), kDate, QStringLiteral("接收市委")}, outFolder());
        // An empty path is returned when nothing was written, so the test fails on its own
        // expectations rather than crashing.
        EXPECT_EQ(written.size(), 1u);
        return written.empty() ? QString() : written.front().path;
    }

    std::unique_ptr<TfrmReceivePartyMember> receive(
        TfrmReceivePartyMember::Mode mode, TVersionType kind, db::Connection &c, const QString &userUnit)
    {
        auto window = std::make_unique<TfrmReceivePartyMember>(context(c, kind, userUnit));
        // The mode decides what the window receives: a package file or the register rows.
        EXPECT_TRUE(window->Prepare(false, mode));
        window->show();
        QApplication::processEvents();
        return window;
    }
};

TEST_F(ReceiveWindowTest, APackageIsPlacedIntoAPartyGroupAndACountyCommitteeRefused)
{
    const QString path = package();
    const QString key = packages::TOpenedPackage(path).Info().Value(packages::TPackageValue::PartyMemberId);
    // The receiving database with user unit 501, its committee.
    auto window = receive(TfrmReceivePartyMember::Mode::Package, TVersionType::vtSingle, receiving(), "501");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("党员转入"));
    // OK stays disabled until a package has been read.
    EXPECT_FALSE(child<QPushButton>(*window, "BtnOk").isEnabled());

    // The queued path answers the next file dialog; the dialog opens in the input folder below
    // home.
    ui.choosePath(path);
    press(*window, "BtnBrowse");
    EXPECT_EQ(ui.pathDialogFolders().last(), QDir(home.path()).filePath(QStringLiteral("信息输入/人员转入")));
    EXPECT_EQ(names(*window, "ListPerson"), QStringList{nameOf(key)});
    EXPECT_TRUE(child<QPushButton>(*window, "BtnOk").isEnabled());

    // A committee cannot hold persons: refused, and the branch chosen before stays.
    unitsToPick = {QStringLiteral("501.001.001"), QStringLiteral("501.002")};
    press(*window, "BtnBranch");
    press(*window, "BtnBranch");
    EXPECT_EQ(lastText(), QStringLiteral("接收组织类型应为“党支部、联合支部、党小组、未建党组织”，请重新选择！"));
    EXPECT_EQ(child<QLineEdit>(*window, "EditBranch").text(), QStringLiteral("接收第一党小组"));

    press(*window, "BtnOk");
    // With no in-type picked, OK refuses and inserts nothing into the receiving database.
    EXPECT_EQ(lastText(), QStringLiteral("转入党支部变动类型不能为空！"));
    EXPECT_EQ(value(receiving(), "SELECT count(*) FROM A01 WHERE A0000=:KEY", key), "0");

    codes.push_back(QStringLiteral("111"));
    press(*window, "EditInTypeButton");
    type(*window, "EditInDate", QStringLiteral("20240305"));
    if (const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("transfer-in.png"))));
    }
    // Accepting closes the window. The person lands in the party group with the branch's unit
    // text, and the C03 row records the group, the in-date and type 111.
    press(*window, "BtnOk");
    EXPECT_EQ(lastText(), QStringLiteral("人员信息已经成功接收!"));
    EXPECT_TRUE(window->Received());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(value(receiving(), "SELECT A0160||'/'||A0162 FROM A01 WHERE A0000=:KEY", key),
        QStringLiteral("501.001.001/接收机械厂"));
    EXPECT_EQ(value(receiving(), "SELECT C0301||'/'||C0304||'/'||C0307 FROM C03 WHERE A0000=:KEY", key),
        QStringLiteral("501.001.001/20240305/111"));
}

TEST_F(ReceiveWindowTest, PackagesTheScreenDoesNotReceiveAreRefusedBeforeAnything)
{
    const QString applicantPackage = package(true);
    // A file with the archive extension whose content is not an archive.
    QFile junk(QDir(home.path()).filePath("junk.rar"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    auto window = receive(TfrmReceivePartyMember::Mode::Package, TVersionType::vtSingle, receiving(), "501");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {applicantPackage, QStringLiteral("选择的不是党员转入信息包，请重新选择")},
        {junk.fileName(), QStringLiteral("无效的数据包！")},
    };
    // Messages are matched by their start only; an applicant package and a broken file are both
    // refused before any person is listed, and OK stays disabled.
    for (const auto &c : cases) {
        ui.choosePath(c.path);
        press(*window, "BtnBrowse");
        EXPECT_TRUE(lastText().startsWith(c.message)) << utf8(lastText());
        EXPECT_TRUE(names(*window, "ListPerson").isEmpty());
        EXPECT_FALSE(child<QPushButton>(*window, "BtnOk").isEnabled());
    }
    // A cancelled file dialog changes nothing.
    const qsizetype before = ui.texts().size();
    // No path means the dialog was cancelled: no message is shown and the receiving database stays
    // empty.
    ui.choosePath(std::nullopt);
    press(*window, "BtnBrowse");
    EXPECT_EQ(ui.texts().size(), before);
    EXPECT_EQ(receiving().scalar("SELECT count(*) FROM A01").toInt(), 0);
}

TEST_F(ReceiveWindowTest, AcceptedRegisterRowsArePlacedIntoTheChosenBranch)
{
    // The receiving units are added to this database, because register rows are placed here.
    db().exec("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES ('501','中共接收市委员会','121',''),"
              "('501.001','接收第一支部','631','501')");
    const QString wang = member();
    const QString li = member(1);
    TComeOut out(db(), *run.Views());
    TTransferOutInput network{
        QStringLiteral("211"), kDate, QStringLiteral("接收第一支部"), QStringLiteral("501.001"), QStringLiteral("30")};
    // Both members go out by network with a 30-day validity. Their register rows then get FLAG 3
    // and 5, and the register mode lists both as waiting.
    out.TransferByNetwork(TVersionType::vtNetWorkServer, {*out.ReadPerson(wang), *out.ReadPerson(li)}, network, top);
    db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET FLAG='3' WHERE PARTYMEMBERID=:KEY").bind("KEY", wang).exec();
    db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET FLAG='5' WHERE PARTYMEMBERID=:KEY").bind("KEY", li).exec();

    auto window = receive(TfrmReceivePartyMember::Mode::Register, TVersionType::vtNetWorkClient, db(), "501");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("党员转入--选择接收党组织"));
    EXPECT_EQ(page(*window), QStringLiteral("PageBranch"));
    QStringList waiting = names(*window, "ListWaiting");
    // Both lists are sorted because the waiting order is not checked.
    waiting.sort();
    QStringList expected{nameOf(wang), nameOf(li)};
    expected.sort();
    EXPECT_EQ(waiting, expected);

    codes.push_back(QStringLiteral("121"));
    press(*window, "EditPlaceTypeButton");
    type(*window, "EditPlaceDate", QStringLiteral("20240305"));
    // Type and date are given, but OK refuses first without a chosen unit, then refuses the
    // committee 501. Both rows are still waiting afterwards.
    press(*window, "BtnOk");
    EXPECT_EQ(lastText(), QStringLiteral("请先选择一个接收党组织！"));
    selectNode(*window, "TreeBranch", QStringLiteral("501"));
    press(*window, "BtnOk");
    EXPECT_EQ(lastText(), QStringLiteral("组织类型应为“党支部、联合支部、党小组、未建党组织”，请重新选择！"));
    EXPECT_EQ(db().scalar("SELECT count(*) FROM SYS_PARTYMEMBER_TRANSFER WHERE FLAG IN ('3','5')").toInt(), 2);

    if (const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("transfer-placement.png"))));
    }
    selectNode(*window, "TreeBranch", QStringLiteral("501.001"));
    press(*window, "BtnOk");
    EXPECT_EQ(lastText(), QStringLiteral("人员信息已经成功接收!"));
    EXPECT_TRUE(window->Received());
    // Both persons are moved to the branch. The C03 departure date is empty and the in-type is
    // 121.
    for (const QString &key : {wang, li}) {
        EXPECT_EQ(unitOf(key), "501.001");
        EXPECT_EQ(value(db(), "SELECT COALESCE(C0317,'')||'/'||C0307 FROM C03 WHERE A0000=:KEY", key),
            QStringLiteral("/121"));
    }
    // The row that had FLAG 3 ends as 4, while the row that had FLAG 5 is deleted.
    EXPECT_EQ(value(db(), "SELECT FLAG FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY", wang), "4");
    EXPECT_EQ(value(db(), "SELECT count(*) FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY", li), "0");
}

} // namespace
