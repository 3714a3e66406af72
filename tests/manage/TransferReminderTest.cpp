// The member screen's transfer reminders: only on networked installations,
// at most one question per opening, and "Yes" (or action 23344) opens the
// register window.
#include "ManageFixture.h"

#include "manage/ui/PersonScreens.h"

#include <QCoreApplication>
#include <QDialog>

using records::TManageKind;

namespace {

// Fixture that seeds one pending row in SYS_PARTYMEMBER_TRANSFER whose outgoing unit is bound to
// TopUnit(), and records the windows the screen tries to open instead of showing them.
class TransferReminderTest : public ManageFixture {
protected:
    void SetUp() override
    {
        ManageFixture::SetUp();
        // A branch's request waiting for the user's committee.
        db::Query(db(),
            "INSERT INTO SYS_PARTYMEMBER_TRANSFER(PARTYMEMBERID,PARTYMEMBERNAME,COMEOUTORGNAME,"
            "RECEIVEORGNAME,USABLEDATE,PERSONSTATUS,PARTYTYPE,FLAG) "
            "VALUES('P-1','王芳',:UNIT,'999','2999-12-31','5','0','0')")
            .bind("UNIT", TopUnit())
            .exec();
        // Every window the UI would run is recorded by object name and rejected at once, so no
        // dialog blocks the test and each case can compare the exact list of windows opened.
        ui.driveWindows([this](QObject &window) {
            opened << window.objectName();
            return int(QDialog::Rejected);
        });
    }

    // Object names of the windows opened, in order; each case clears it before opening the screen.
    QStringList opened;
};

TEST_F(TransferReminderTest, NetworkedInstallationsAskOncePerOpening)
{
    // questions and windows hold the expected texts joined by '|', and are empty when nothing may
    // be asked or opened; for example, vtNetWorkServer answers Yes and so expects the register
    // window, while vtNetWorkClient answers No and expects none.
    const struct {
        TVersionType kind;
        IUiService::Answer answer;
        const char *questions;
        const char *windows;
    } cases[] = {
        {TVersionType::vtSingle, IUiService::Answer::No, "", ""},
        {TVersionType::vtArea, IUiService::Answer::No, "", ""},
        {TVersionType::vtNetWorkClient, IUiService::Answer::No, "有党员需要转接组织关系，现在是否办理？", ""},
        {TVersionType::vtNetWorkServer, IUiService::Answer::Yes, "有党员需要转接组织关系，现在是否办理？",
            "frmTransferInfoList"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(versionTypeName(c.kind).toStdString());
        info.VersionType = c.kind;
        // The scripted UI keeps its messages across cases, so only messages past this index belong
        // to the current case.
        const int before = int(ui.messages().size());
        opened.clear();
        // An answer is queued only for the cases that expect a question; the single-user and area
        // kinds ask nothing, so no answer is queued for them.
        if (*c.questions)
            ui.answer(c.answer);
        auto screen = Open(TManageKind::Member, TopUnit());
        QCoreApplication::processEvents(); // the reminder follows the first showing
        auto &members = dynamic_cast<TfmPMManage &>(*screen);
        members.RemindTransfers(); // a second activation asks nothing
        // Hiding and showing the screen gives it one more activation; the events are processed
        // afterwards so that any deferred reminder would already have run before the messages are
        // collected.
        screen->hide();
        screen->show();
        QCoreApplication::processEvents();
        QStringList asked;
        for (int i = before; i < ui.messages().size(); ++i)
            asked << ui.messages()[i].text;
        // Comparing the joined string makes a repeated question show up as "text|text" and fail,
        // which is what limits the reminder to one question per opening.
        EXPECT_EQ(asked.join('|').toUtf8().toStdString(), c.questions);
        EXPECT_EQ(opened.join('|').toUtf8().toStdString(), c.windows);
    }
}

TEST_F(TransferReminderTest, TheRegisterOpensFromItsAction)
{
    info.VersionType = TVersionType::vtNetWorkClient;
    ui.answer(IUiService::Answer::No);
    auto screen = Open(TManageKind::Member, TopUnit());
    QCoreApplication::processEvents();
    screen->Dispatch(23344);
    // Action 23344 opens the register even though the reminder was just answered No.
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmTransferInfoList")});
}

} // namespace
