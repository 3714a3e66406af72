// The member and applicant screens' transfer commands open the transfer
// windows, a transfer out refreshes the screen's list, and the register's
// acceptance places the accepted person through the transfer-in dialog.
#include "ManageFixture.h"

#include "codes/ui/FastTreeView.h"
#include "codes/ui/FmCodeName.h"
#include "forms/RecordListModel.h"
#include "membership/ui/ComeOutWindow.h"
#include "membership/ui/ReceivePartyMemberWindow.h"
#include "membership/ui/TransferInfoList.h"
#include "support/WindowControls.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using records::TManageKind;

namespace {

// Converts to a UTF-8 std::string so gtest prints failing Chinese texts readably.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

class TransferWindowsOpeningTest : public ManageFixture {
protected:
    void SetUp() override
    {
        ManageFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Each window is recorded as "objectName:title". A code picker (TFmCodeName) is answered
        // by picking the node whose code is in code, and then accepted. Any other window goes to
        // the test's drive handler, or is rejected when no handler is set.
        ui.driveWindows([this](QObject &window) {
            opened << window.objectName() + QLatin1Char(':') + qobject_cast<QWidget *>(&window)->windowTitle();
            if (auto *picker = qobject_cast<TFmCodeName *>(&window)) {
                // If code is missing from the picker's tree, the test fails here, but the picker
                // is still accepted.
                EXPECT_TRUE(picker->Pick(picker->Tree()->FindNode(code)));
                return int(QDialog::Accepted);
            }
            return drive ? drive(*qobject_cast<QWidget *>(&window)) : int(QDialog::Rejected);
        });
    }

    static void press(QWidget &window, const QString &name) { child<QAbstractButton>(window, name).click(); }
    // Asserts that the node exists before selecting it; a failing ASSERT in this void helper
    // returns only from the helper, so the caller goes on with nothing selected.
    static void selectNode(QWidget &window, const QString &tree, const QString &code)
    {
        auto *view = &child<TFastTreeView>(window, tree);
        ASSERT_TRUE(view->FindNode(code).isValid()) << utf8(code);
        view->setCurrentIndex(view->FindNode(code));
    }

    QStringList opened;
    // The code every picker chooses; a test sets it before dispatching the command that leads to a
    // picker.
    QString code;
    // Per-test handler for the windows that are not pickers; while it is empty, those windows are
    // rejected.
    std::function<int(QWidget &)> drive;
    // Temporary folder that the transfer-out step writes its file into; SetUp stops the test if
    // the folder could not be created.
    QTemporaryDir folder;
};

TEST_F(TransferWindowsOpeningTest, EachScreenOpensItsTransferWindows)
{
    const struct {
        TManageKind kind;
        int number;
        const char *window;
    } cases[] = {
        {TManageKind::Member, 23342, "frmComeOut:党员转出--选择党员"},
        {TManageKind::Member, 23341, "frmReceivePartyMember:党员转入"},
        {TManageKind::Applicant, 23641, "frmComeOut:人员转出--选择人员"},
        {TManageKind::Applicant, 23642, "frmReceivePartyMember:人员转入"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        auto screen = Open(c.kind, TopUnit());
        opened.clear();
        // The message count is taken before dispatching, so a note added by a command would change
        // the count and fail the check.
        const qsizetype messages = ui.messages().size();
        screen->Dispatch(c.number);
        EXPECT_EQ(utf8(opened.join('|')), c.window);
        EXPECT_EQ(ui.messages().size(), messages) << "no placeholder note";
    }
}

TEST_F(TransferWindowsOpeningTest, AMemberTransferredOutLeavesTheScreensList)
{
    // Picks a unit that holds more than one person with status '4' or '5', so that after one
    // member transfers out the screen's list still has rows to show.
    const QString branch =
        UnitWhere(QStringLiteral("D0107 IN (SELECT A0160 FROM A01 WHERE A0159 IN ('4','5') GROUP BY A0160 "
                                 "HAVING count(*) > 1)"));
    auto screen = Open(TManageKind::Member, branch);
    // The list loads asynchronously; the test waits for its count before reading ListedCount or
    // the first row.
    screen->QryInfoList()->WaitForCount();
    const qint64 listed = screen->ListedCount();
    // The first listed member's A0101 is used to find the same person in the window's
    // ListAvailable tree.
    const QString name =
        screen->QryInfoList()->index(0, screen->QryInfoList()->ColumnOf(QStringLiteral("A0101"))).data().toString();
    // Every picker opened during the transfer-out steps, such as the one behind EditTypeButton,
    // chooses 211.
    code = QStringLiteral("211");
    // Walks frmComeOut through its pages: pick the branch, add the person, then type, date and
    // receiving unit, then the folder. The file is produced by the last Next, so closing with
    // Cancel afterwards still leaves the transfer done.
    drive = [&](QWidget &window) {
        if (window.objectName() != QStringLiteral("frmComeOut"))
            return int(QDialog::Rejected);
        selectNode(window, "TreeOrg", branch);
        auto *available = &child<QTreeWidget>(window, "ListAvailable");
        const auto found = available->findItems(name, Qt::MatchExactly);
        EXPECT_FALSE(found.isEmpty());
        // Stops at once when the person is not listed, rather than clicking Add and Next with
        // nothing selected.
        if (found.isEmpty())
            return int(QDialog::Rejected);
        available->setCurrentItem(found.first());
        press(window, "BtnAdd");
        press(window, "BtnNext");
        press(window, "EditTypeButton");
        child<QLineEdit>(window, "EditDate").setText(QStringLiteral("20240301"));
        child<QLineEdit>(window, "EditNewUnit").setText(QStringLiteral("接收市委"));
        press(window, "BtnNext");
        child<QLineEdit>(window, "EditFolder").setText(folder.path());
        press(window, "BtnNext");
        press(window, "BtnCancel");
        return int(QDialog::Rejected);
    };
    screen->Dispatch(23342);
    // The closing note combines the person's name with the receiving unit typed into EditNewUnit.
    EXPECT_EQ(ui.texts().last(), name + QStringLiteral("转往接收市委党委的文件已生成!"));
    // The transfer makes the list reload, so the test waits for the new count before comparing it.
    screen->QryInfoList()->WaitForCount();
    EXPECT_EQ(screen->ListedCount(), listed - 1);
}

TEST_F(TransferWindowsOpeningTest, AcceptingInTheRegisterPlacesThroughTheTransferInDialog)
{
    const QString branch = UnitWhere(QStringLiteral("D0121 IN ('631','632')"));
    // The first person, by A0000, with status '4' or '5' who is not already in branch, so the
    // acceptance has to move this person there.
    const QString key = db().scalar("SELECT A0000 FROM A01 WHERE A0159 IN ('4','5') AND A0160 <> :B ORDER BY A0000 "
                                    "LIMIT 1",
                                {{"B", branch}})
                            .toString();
    // An incoming transfer row for key with FLAG '1', addressed to TopUnit(); after acceptance the
    // test expects FLAG '4'.
    db::Query(db(),
        "INSERT INTO SYS_PARTYMEMBER_TRANSFER(PARTYMEMBERID,PARTYMEMBERNAME,COMEOUTORGNAME,RECEIVEORGNAME,"
        "USABLEDATE,PERSONSTATUS,PARTYTYPE,FLAG,OUTDATE) VALUES(:KEY,'王芳','999',:UNIT,'2999-12-31','5','0','1',"
        "'20240301')")
        .bind({{"KEY", key}, {"UNIT", TopUnit()}})
        .exec();
    // Code that every picker opened here chooses, including the one opened by EditPlaceTypeButton.
    code = QStringLiteral("111");
    drive = [&](QWidget &window) {
        // Inside the register: show the In tab, check its single row, queue Yes for the
        // confirmation, then AcceptIn. AcceptIn opens frmReceivePartyMember, which this same
        // handler serves while the register's call is still running.
        if (auto *list = qobject_cast<TfrmTransferInfoList *>(&window)) {
            list->ShowTab(workflows::TTransferTab::In);
            QTreeWidget *rows = list->List(workflows::TTransferTab::In);
            EXPECT_EQ(rows->topLevelItemCount(), 1);
            if (rows->topLevelItemCount() == 1)
                rows->topLevelItem(0)->setCheckState(0, Qt::Checked);
            ui.answer(IUiService::Answer::Yes);
            list->AcceptIn();
            return int(QDialog::Rejected);
        }
        if (window.objectName() == QStringLiteral("frmReceivePartyMember")) {
            selectNode(window, "TreeBranch", branch);
            press(window, "EditPlaceTypeButton");
            press(window, "BtnOk");
            // BtnOk closes the dialog only when the placement goes through; a window that is still
            // visible is reported as rejected.
            return window.isVisible() ? int(QDialog::Rejected) : int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    auto screen = Open(TManageKind::Member, TopUnit());
    QCoreApplication::processEvents();
    // Networked from here on, past the reminders of the screen's first showing.
    info.VersionType = TVersionType::vtNetWorkClient;
    // Clears the windows opened during the screen's first showing, so only those from action 23344
    // are counted.
    opened.clear();
    screen->Dispatch(23344);
    // Three windows, in order of opening: the register, the transfer-in dialog opened from it, and
    // the picker opened from that dialog; only the first two are checked by title.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0], QStringLiteral("frmTransferInfoList:组织关系转接信息列表"));
    EXPECT_EQ(opened[1], QStringLiteral("frmReceivePartyMember:党员转入--选择接收党组织"));
    // value() returns an empty string instead of failing when no text was shown at all.
    EXPECT_EQ(ui.texts().value(ui.texts().size() - 1), QStringLiteral("人员信息已经成功接收!"));
    EXPECT_EQ(
        db().scalar("SELECT FLAG FROM SYS_PARTYMEMBER_TRANSFER WHERE PARTYMEMBERID=:KEY", {{"KEY", key}}).toString(),
        "4");
    // The stored unit is trimmed before comparing, so trailing blanks in A0160 do not matter.
    EXPECT_EQ(db().scalar("SELECT A0160 FROM A01 WHERE A0000=:KEY", {{"KEY", key}}).toString().trimmed(), branch);
}

} // namespace
