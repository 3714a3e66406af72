/*
 * Implements the commands of the member, applicant and history screens on top of TfmManageScreen.
 * The member screen adds popup entries for status changes, printing and locating. On networked
 * installations it runs the transfer reminders once, after the screen is first shown. It also
 * opens the transfer windows, all built from one shared context. The applicant and history screens
 * handle only their card, transfer, check and roster numbers. Most commands call Refresh only when
 * the window they open reports a change, and a number a screen does not handle returns false.
 */
#include "manage/ui/PersonScreens.h"

#include "platform/AppError.h"
#include "platform/UiService.h"
#include "forms/RecordListModel.h"
#include "units/ui/ChoosePartyOrg.h"
#include "units/ui/ShowPartyMember.h"
#include "membership/ui/ComeOutWindow.h"
#include "membership/ui/ReceivePartyMemberWindow.h"
#include "membership/ui/TransferInfoList.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using records::TManageKind;

namespace {

TTransferWindowContext transferWindows(const TManageContext &manage)
{
    // Collects what every transfer window needs: connection, UI, code tables, views, the user's
    // unit, the version type and the program folder.
    return {manage.sheet.connection, manage.sheet.ui, manage.sheet.codeTables, manage.views,
        manage.info.CurrentUser.PartyOrgID, manage.info.VersionType, manage.programFolder};
}

} // namespace

TfmPMManage::TfmPMManage(const TManageContext &context, QWidget *parent)
    : TfmManageScreen(context, TManageKind::Member, parent)
{
    const struct {
        const char *caption;
        int number;
    } entries[] = {{"党员出党", 23323}, {"党员死亡", 23324}, {"停止党籍", 23325},
                   {"打印党员卡片", 23392}, {"打印组织关系介绍信", 23393}, {"打印党员证明信", 23394}};
    for (const auto &entry : entries) {
        QAction *item = ListPopup()->addAction(QString::fromUtf8(entry.caption));
        item->setObjectName(QStringLiteral("Popup%1").arg(entry.number));
        const int number = entry.number;
        connect(item, &QAction::triggered, this, [this, number] {
            // Example: 23324 - 23322 = 2; the three status numbers map to modes 1 to 3. From the
            // popup, the current row's key is passed, so the change applies to that person.
            if (number >= 23323 && number <= 23325)
                ChangeStatus(number - 23322, CurrentKey());
            else
                NotYetProvided(number);
        });
    }
    QAction *locate = ListPopup()->addAction(QStringLiteral("定位党组织"));
    locate->setObjectName(QStringLiteral("PopupLocate"));
    // The popup entry only clicks the locate button, so both go through one handler.
    connect(locate, &QAction::triggered, LocateButton(), [this] { LocateButton()->click(); });
    // Visibility is checked each time the popup opens, so the entry shows only while the button
    // does.
    connect(ListPopup(), &QMenu::aboutToShow, this, [this, locate] { locate->setVisible(LocateButton()->isVisible()); });
}

bool TfmPMManage::Command(int number)
{
    switch (number) {
    case 23321:
    case 23331:
        // NeedPersonUnit refuses units that persons cannot be added to; both numbers share this
        // path.
        if (NeedPersonUnit())
            OpenPersonCard(records::TCardMode::New);
        return true;
    case 23323:
    case 23324:
    case 23325:
        // From the menu no key is passed, so the user chooses the person in the window.
        ChangeStatus(number - 23322, {});
        return true;
    case 23371:
        AskDataCheck(QStringLiteral("请先选择党组织！"));
        return true;
    case 23373:
        // Needs both a selected unit and at least one listed row.
        if (NeedUnit(EmptyListMessage()) && NeedRows(EmptyListMessage()))
            OpenPersonCard(records::TCardMode::Existing);
        return true;
    case 23341:
        // Refreshes only when the receive window reports a change.
        if (RunReceivePartyMember(transferWindows(Manage()), false, TfrmReceivePartyMember::Mode::Package, this))
            Refresh();
        return true;
    case 23342:
        if (RunComeOut(transferWindows(Manage()), false, false, this))
            Refresh();
        return true;
    case 23344:
        OpenTransferRegister();
        return true;
    case 23384:
        // Does nothing when the creator of the screens set no openScreen.
        if (Manage().openScreen && NeedUnit(QStringLiteral("请先选择党组织！")))
            Manage().openScreen(TManageKind::History, SelectedUnit()->code);
        return true;
    case 23391: {
        QStringList codes;
        // The codes of the chosen units go to OpenRoster, which also covers the units below each
        // one.
        for (const records::TOrgNode &unit : TfrmChoosePartyOrg::Choose(Context().connection, Ui(),
                 Manage().info.CurrentUser.PartyOrgID, QStringLiteral("打印党员名册--选择党组织"), true, true))
            codes << unit.code;
        OpenRoster(QStringLiteral("PartyMember"), codes);
        return true;
    }
    case 23392:
    case 23394:
        // Goes on only when a person was chosen.
        if (!TfrmShowPartyMember(Context().connection, Ui(), Manage().info.CurrentUser.PartyOrgID, this)
                 .Execute()
                 .isEmpty())
            NotYetProvided(number);
        return true;
    case 23393:
        if (NeedRows(EmptyListMessage())
            && Ui().askYesNo(QStringLiteral("是否要对'%1'开具组织关系介绍信？").arg(CurrentName())))
            NotYetProvided(number);
        return true;
    default:
        return false;
    }
}

namespace {

workflows::TTransferUser transferUser(const TUser &user) { return {user.PartyOrgID, user.isSystemUser()}; }

} // namespace

void TfmPMManage::showEvent(QShowEvent *event)
{
    TfmManageScreen::showEvent(event);
    // After the screen has painted, so the question stands over it.
    if (!m_reminded)
        QTimer::singleShot(0, this, [this] { svc::Guarded(Ui(), [this] { RemindTransfers(); }); });
}

void TfmPMManage::RemindTransfers()
{
    const TVersionType kind = Manage().info.VersionType;
    // Non-networked installations return without setting the flag, so each later show schedules
    // the check and returns again.
    if (m_reminded || (kind != TVersionType::vtNetWorkClient && kind != TVersionType::vtNetWorkServer))
        return;
    // Set before asking, so the reminders do not repeat even if Remind throws.
    m_reminded = true;
    workflows::TTransferCommands reminders(Context().connection, Ui(), transferUser(Manage().info.CurrentUser));
    if (reminders.Remind())
        OpenTransferRegister();
}

void TfmPMManage::OpenTransferRegister()
{
    // Accepted rows are placed into a branch at once; the rows of a
    // cancelled placement go back to waiting for acceptance.
    const workflows::TPlacement placement = [this] {
        return RunReceivePartyMember(transferWindows(Manage()), false, TfrmReceivePartyMember::Mode::Register, this);
    };
    TfrmTransferInfoList window(Context().connection, Ui(), transferUser(Manage().info.CurrentUser), placement, this);
    if (window.Open())
        Refresh();
}

void TfmPMManage::ChangeStatus(int mode, const QString &personKey)
{
    if (!Manage().changeStatus) {
        // Without a changeStatus window, the status number is rebuilt from the mode, e.g. mode 1
        // gives 23323, and reported as not yet provided.
        NotYetProvided(23322 + mode);
        return;
    }
    if (Manage().changeStatus(mode, personKey, this))
        Refresh();
}

TfmAppPMManage::TfmAppPMManage(const TManageContext &context, QWidget *parent)
    : TfmManageScreen(context, TManageKind::Applicant, parent)
{
}

bool TfmAppPMManage::Command(int number)
{
    switch (number) {
    case 23671:
        if (NeedPersonUnit())
            OpenPersonCard(records::TCardMode::New);
        return true;
    case 23673:
        if (NeedUnit(EmptyListMessage()) && NeedRows(EmptyListMessage()))
            OpenPersonCard(records::TCardMode::Existing);
        return true;
    case 23675:
        AskDataCheck(QStringLiteral("请先选择组织！"));
        return true;
    case 23641:
        if (RunComeOut(transferWindows(Manage()), false, true, this))
            Refresh();
        return true;
    case 23642:
        if (RunReceivePartyMember(transferWindows(Manage()), true, TfrmReceivePartyMember::Mode::Package, this))
            Refresh();
        return true;
    case 23691:
        OpenRosterOfUnit(QStringLiteral("ApplyPartyMember"), QStringLiteral("请先选择组织！"));
        return true;
    case 23692:
        OpenRosterOfUnit(QStringLiteral("ActiveMember"), QStringLiteral("请先选择组织！"));
        return true;
    case 23693:
        OpenRosterOfUnit(QStringLiteral("ArrangedMember"), QStringLiteral("请先选择组织！"));
        return true;
    default:
        return false;
    }
}

TfmHisPMManage::TfmHisPMManage(const TManageContext &context, QWidget *parent)
    : TfmManageScreen(context, TManageKind::History, parent)
{
}

bool TfmHisPMManage::Command(int number)
{
    if (number != 23473)
        return false;
    // The history screen needs only listed rows, not a selected unit, before opening the current
    // row.
    if (NeedRows(EmptyListMessage()))
        OpenPersonCard(records::TCardMode::Existing);
    return true;
}
