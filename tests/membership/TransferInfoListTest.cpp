// The transfer register window offscreen: who may open it, its tabs and
// columns, clicks that tick rows, the commands' guards and questions, and
// what a dismissal leaves in the list and the register.
#include "membership/ui/TransferInfoList.h"
#include "TransferRegisterFixture.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace workflows;
using namespace transfertest;

namespace {

class TransferInfoListTest : public TransferRegisterTest {
protected:
    // Builds the window on the fixture's database and shared ui service and shows it before
    // calling Prepare, so the lists are laid out by the time click measures row and column
    // positions. Prepare's result is only an expectation: the window is returned even when Prepare
    // refuses. An omitted placement is an empty TPlacement.
    std::unique_ptr<TfrmTransferInfoList> open(const TTransferUser &user, TPlacement placement = {})
    {
        auto window = std::make_unique<TfrmTransferInfoList>(db(), ui, user, std::move(placement));
        window->show();
        EXPECT_TRUE(window->Prepare());
        return window;
    }
    // Turns each top-level row into its cells joined with '|', in column order, so a whole tab can
    // be compared as one string. An empty list yields an empty QStringList, which the callers'
    // join turns into "".
    static QStringList listed(const QTreeWidget &list)
    {
        QStringList rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < list.columnCount(); ++c)
                cells << list.topLevelItem(i)->text(c);
            rows << cells.join('|');
        }
        return rows;
    }
    // Clicks 20 pixels to the right of the column's left edge, at the row's vertical centre. The
    // point is measured in viewport coordinates, which is what visualItemRect and
    // sectionViewportPosition both return. The tests rely on it landing inside that cell for each
    // column they use.
    static void click(QTreeWidget &list, int row, int column)
    {
        const QRect rect = list.visualItemRect(list.topLevelItem(row));
        const int x = list.header()->sectionViewportPosition(column) + 20;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    }
    // Because ASSERT_* inside a void helper only returns from the helper, a missing or hidden
    // button ends the press but not the calling test. The button's object name is streamed into
    // the failure message.
    void press(TfrmTransferInfoList &window, const QString &name)
    {
        auto *button = window.findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << utf8(name);
        ASSERT_TRUE(button->isVisible()) << utf8(name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

TEST_F(TransferInfoListTest, OnlyUsersOfAManagingUnitMayOpenIt)
{
    // Opens the window with a user of kCountyBranch whose flag is false. Prepare and Open both
    // refuse, and each shows the same message once, so the recorded texts hold it twice. No window
    // is registered with ui.
    TfrmTransferInfoList window(db(), ui, {kCountyBranch, false});
    EXPECT_FALSE(window.Prepare());
    EXPECT_FALSE(window.Open());
    EXPECT_EQ(utf8(ui.texts().join('|')), "没有权限使用此项功能！|没有权限使用此项功能！");
    EXPECT_TRUE(ui.windows().isEmpty());
}

TEST_F(TransferInfoListTest, TheTabsListTheirRowsWithTheirColumns)
{
    transferOut(wang, kCountyBranch, kCityBranch); // "0", county to city
    row(li, "4");
    // A row coming from kOtherCity into kCounty. Its direction is what places it under the In tab
    // for the county user.
    row(zhao, "1", "2999-12-31", kOtherCity, kCounty);
    // Only this row gets a receive date, so the Completed tab shows 20240310 in its extra column,
    // next to the departure date 20240301.
    db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET RECEIVEDATE='20240310' WHERE PARTYMEMBERID=:K")
        .bind("K", li)
        .exec();
    auto window = open(kCountyUser);
    auto *tabs = window->findChild<QTabWidget *>("Tabs");
    ASSERT_NE(tabs, nullptr);
    // The first tab is the current one when the window opens.
    EXPECT_EQ(tabs->currentIndex(), 0);
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    EXPECT_EQ(utf8(captions.join('|')), "要求转出的党员|要求转入的党员|被对方拒绝接收的党员|已成功转出的党员");

    // The expected header and rows for each tab. Completed has one more column than the others.
    // Refused lists nothing because no row was written with that tab's flag.
    const struct {
        TTransferTab tab;
        const char *header;
        const char *rows;
    } cases[] = {
        {TTransferTab::Out, "姓  名|转移时间|转出党组织|转入党组织",
            "王芳|20240301|中共乙县委员会下乙县第一支部|中共甲市委员会下甲市第一支部"},
        {TTransferTab::In, "姓  名|转移时间|转出党组织|转入党组织",
            "赵敏|20240301|中共丙市委员会下丙市第一支部|中共乙县委员会下乙县第一支部"},
        {TTransferTab::Refused, "姓  名|转移时间|转出党组织|转入党组织", ""},
        {TTransferTab::Completed, "姓  名|转出时间|转出党组织|转入时间|转入党组织",
            "李强|20240301|中共乙县委员会下乙县第一支部|20240310|中共丙市委员会下丙市第一支部"},
    };
    for (const auto &c : cases) {
        // The tab index is taken as the enum's value, so the order of TTransferTab has to match
        // the order of the tabs.
        tabs->setCurrentIndex(int(c.tab));
        QTreeWidget *list = window->List(c.tab);
        QStringList header;
        for (int i = 0; i < list->columnCount(); ++i)
            header << list->headerItem()->text(i);
        EXPECT_EQ(utf8(header.join('|')), c.header);
        EXPECT_EQ(utf8(listed(*list).join('\n')), c.rows);
    }
    // Loading every tab shows no message and asks no question.
    EXPECT_TRUE(ui.texts().isEmpty());
}

TEST_F(TransferInfoListTest, AClickAnywhereOnARowTogglesItsTick)
{
    transferOut(wang, kCountyBranch, kCityBranch);
    auto window = open(kCountyUser);
    QTreeWidget *list = window->List(TTransferTab::Out);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    const struct {
        int column;
        Qt::CheckState after;
    } clicks[] = {{2, Qt::Checked}, {0, Qt::Unchecked}, {3, Qt::Checked}};
    for (const auto &c : clicks) {
        click(*list, 0, c.column);
        // The tick lives in column 0 whichever column was clicked.
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), c.after) << c.column;
    }
}

TEST_F(TransferInfoListTest, CommandsWithoutATickedRowSayWhatToDoAndChangeNothing)
{
    transferOut(wang, kCountyBranch, kCityBranch);
    row(li, "2");
    row(zhao, "1", "2999-12-31", kOtherCity, kCounty);
    auto window = open(kCountyUser);
    const struct {
        TTransferTab tab;
        const char *button;
        const char *message;
    } cases[] = {
        {TTransferTab::Out, "ButtonApproveOut", "请先选中要转出人员！"},
        {TTransferTab::Out, "ButtonRefuseOut", "请先选中要拒绝人员"},
        {TTransferTab::In, "ButtonAcceptIn", "请先选中要转入党员！"},
        {TTransferTab::In, "ButtonRefuseIn", "请先选中要拒绝党员！"},
        {TTransferTab::Refused, "ButtonDelete2", "请先选中要拒绝人员"},
    };
    for (const auto &c : cases) {
        window->ShowTab(c.tab);
        // The count is taken before each press, so each command has to add exactly one message.
        // The last message is then the one that command showed.
        const int shown = int(ui.messages().size());
        press(*window, QString::fromLatin1(c.button));
        ASSERT_EQ(int(ui.messages().size()), shown + 1) << c.button;
        EXPECT_EQ(utf8(ui.messages().last().text), c.message);
        EXPECT_EQ(utf8(ui.messages().last().caption), "提示");
    }
    // The three flags are concatenated in order and stay as they were written, "0", "2" and "1".
    EXPECT_EQ(utf8(flag(wang) + flag(li) + flag(zhao)), "021");
    // A command that refused for want of a ticked row does not mark the window as changed.
    EXPECT_FALSE(window->Changed());
}

// What each question's answer leaves in the list and in the register.
TEST_F(TransferInfoListTest, QuestionsDecideAndTheAffectedRowsLeaveTheList)
{
    // Each case starts from a single register row with startFlag, answers the command's question
    // with answer, and states how many rows the tab keeps and what flag the row ends with.
    const struct {
        const char *name;
        const char *startFlag;
        TTransferTab tab;
        const char *button;
        IUiService::Answer answer;
        const char *question;
        int rowsLeft;
        const char *flagAfter;
    } cases[] = {
        {"refuse out, cancelled", "0", TTransferTab::Out, "ButtonRefuseOut", IUiService::Answer::Cancel,
            "确定拒绝以上选中人员？", 1, "0"},
        {"refuse out", "0", TTransferTab::Out, "ButtonRefuseOut", IUiService::Answer::Ok, "确定拒绝以上选中人员？", 0,
            "gone"},
        {"refuse in", "1", TTransferTab::In, "ButtonRefuseIn", IUiService::Answer::Ok, "确定拒绝以上选中党员？", 0,
            "2"},
        {"put back refused", "2", TTransferTab::Refused, "ButtonDelete2", IUiService::Answer::Ok,
            "确定将以上选中人员放回原支部？", 0, "7"},
        {"delete completed", "4", TTransferTab::Completed, "ButtonDelete3", IUiService::Answer::Ok,
            "确定将以上选中人员删除？", 0, "8"},
        {"delete all completed", "4", TTransferTab::Completed, "ButtonDeleteAll3", IUiService::Answer::Ok,
            "确定将以上选中人员删除？", 0, "8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The register is emptied on every pass, so each case starts from its own single row.
        db().exec("DELETE FROM SYS_PARTYMEMBER_TRANSFER");
        // A row with flag "1" has to be incoming, from kOtherCity into kCounty, to be listed under
        // the In tab.
        if (QLatin1String(c.startFlag) == QLatin1String("1"))
            row(wang, c.startFlag, "2999-12-31", kOtherCity, kCounty);
        else
            row(wang, c.startFlag);
        // A fresh ScriptedUi and window per case, so texts() holds only this case's question and
        // Changed starts false.
        ScriptedUi answers;
        answers.answer(c.answer);
        TfrmTransferInfoList window(db(), answers, kCountyUser);
        window.show();
        ASSERT_TRUE(window.Prepare());
        window.ShowTab(c.tab);
        QTreeWidget *list = window.List(c.tab);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        // The delete-all command works without a ticked row, so only the other commands get a
        // click first.
        if (!QString::fromLatin1(c.button).startsWith(QLatin1String("ButtonDeleteAll")))
            click(*list, 0, 1);
        // The button is clicked directly, without press's visibility checks.
        QTest::mouseClick(window.findChild<QPushButton *>(QString::fromLatin1(c.button)), Qt::LeftButton);
        EXPECT_EQ(utf8(answers.texts().join('|')), c.question);
        EXPECT_EQ(list->topLevelItemCount(), c.rowsLeft);
        EXPECT_EQ(utf8(flag(wang)), c.flagAfter);
        // Changed is expected to be true exactly in the cases where the row left the list. In the
        // cancelled case, both the row and its flag stay.
        EXPECT_EQ(window.Changed(), c.rowsLeft == 0);
    }
}

TEST_F(TransferInfoListTest, ARowMovedOnByAnotherClientIsReportedAndShownAsItIsNow)
{
    row(wang, "2");
    row(li, "2");
    row(zhao, "2"); // not ticked
    auto window = open(kCountyUser);
    window->ShowTab(TTransferTab::Refused);
    QTreeWidget *list = window->List(TTransferTab::Refused);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // Ticks the first two rows. The third stays unticked, as its comment says.
    click(*list, 0, 0);
    click(*list, 1, 0);
    // Another client sent 王芳's row back to the receiving side meanwhile.
    db::Query(db(), "UPDATE SYS_PARTYMEMBER_TRANSFER SET FLAG='1' WHERE PARTYMEMBERID=:K").bind("K", wang).exec();
    // Queues Ok as the answer to the put-back question.
    ui.answer(IUiService::Answer::Ok);
    QTest::mouseClick(window->findChild<QPushButton *>("ButtonDelete2"), Qt::LeftButton);
    // The last text is the message that names the one ticked row another client had moved on
    // meanwhile.
    EXPECT_EQ(utf8(ui.texts().last()), utf8(TTransferCommands::ChangedMessage({QStringLiteral("王芳")})));
    // The moved row keeps the "1" set behind the window's back. The other ticked row gets "7", as
    // in the put-back case. The unticked row keeps "2".
    EXPECT_EQ(utf8(flag(wang) + flag(li) + flag(zhao)), "172");
    // Read again: 王芳 is with the receiving side, 李强 was dismissed.
    EXPECT_EQ(utf8(listed(*list).join(QLatin1Char(10))),
        "赵敏|20240301|中共乙县委员会下乙县第一支部|中共丙市委员会下丙市第一支部");
}

TEST_F(TransferInfoListTest, AcceptingAsksPerRowAndACancelledPlacementKeepsTheRowsListed)
{
    row(wang, "1", "2999-12-31", kOtherCity, kCounty);
    row(li, "1", "2999-12-31", kOtherCity, kCounty);
    // The placement callback counts its calls and returns false, which the window treats as a
    // cancelled placement.
    int placements = 0;
    auto window = open(kCountyUser, [&] {
        ++placements;
        return false;
    });
    window->ShowTab(TTransferTab::In);
    QTreeWidget *list = window->List(TTransferTab::In);
    click(*list, 0, 0);
    click(*list, 1, 0);
    // The answers are queued in order. The first question, in the order of the expected texts,
    // gets No and the second gets Yes, so placement is asked for only once.
    ui.answer(IUiService::Answer::No);
    ui.answer(IUiService::Answer::Yes);
    press(*window, "ButtonAcceptIn");
    EXPECT_EQ(utf8(ui.texts().join('|')),
        "是否同意将李强的组织关系，由中共丙市委员会下丙市第一支部转往中共乙县委员会下乙县第一支部|"
        "是否同意将王芳的组织关系，由中共丙市委员会下丙市第一支部转往中共乙县委员会下乙县第一支部");
    // Only the row answered Yes reaches placement. Its false return leaves both rows listed and
    // both flags at "1".
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(utf8(flag(wang) + flag(li)), "11");
    // When TESSALY_SCREENSHOTS names a folder, the window's image is saved there as a side
    // product. Otherwise nothing is written.
    if (const QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("transfer-register.png"))));
    }
}

} // namespace
