#include "manage/ui/OrgManage.h"

#include "codes/ui/FastTreeView.h"
#include "metadata/CustomStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "units/OrgDeletion.h"
#include "forms/RecordEditor.h"
#include "forms/RecordListModel.h"
#include "forms/ui/InformationList.h"
#include "units/ui/OrgRegCard.h"
#include "units/ui/OrgSelect.h"
#include "units/ui/OrgSheetExtras.h"

using records::TManageKind;

namespace {

// The commands that make sense before the first unit exists.
bool allowedWithoutUnits(int number)
{
    return number == 23111 || number == 23161 || number == 23163 || number == 23165 || number == 23184;
}

} // namespace

TfmOrgManage::TfmOrgManage(const TManageContext &context, QWidget *parent)
    : TfmManageScreen(context, TManageKind::Org, parent)
{
    // Owned by the sheet: leadership extraction and moving rows of ordered sets.
    new TOrgSheetExtras(*Sheet(), context.sheet.connection, context.sheet.ui);
}

bool TfmOrgManage::Command(int number)
{
    if (TreeIsEmpty() && !allowedWithoutUnits(number)) {
        Ui().information(QStringLiteral("请先建立党组织!"));
        return true;
    }
    switch (number) {
    case 23111:
        OpenCard(records::TCardMode::New);
        return true;
    case 23116:
        if (NeedRows(QStringLiteral("当前列表中没有信息，不能进行批量修改！")))
            NotYetProvided(number);
        return true;
    case 23118:
        AskDataCheck(QStringLiteral("请先选择党组织！"));
        return true;
    case 23121:
        OpenRosterOfUnit(QStringLiteral("PartyOrg"), QStringLiteral("请先选择党组织！"));
        return true;
    case 23122:
        OpenRosterOfUnit(QStringLiteral("Leader"), QStringLiteral("请先选择党组织！"));
        return true;
    case 23172:
        if (NeedUnit(EmptyListMessage()))
            OpenCard(records::TCardMode::Existing);
        return true;
    case 23173:
        DeleteUnit();
        return true;
    case 23176:
        TransferInWhole();
        return true;
    case 23184:
        if (!TreeIsEmpty())
            Ui().information(QStringLiteral("已经存在组织信息，您不能使用组织树导入功能"));
        else
            NotYetProvided(number);
        return true;
    default:
        return false;
    }
}

void TfmOrgManage::ShowUnit(const records::TOrgNode &unit)
{
    // The list holds the unit and its siblings: only another parent needs a new query.
    if (!m_listedParent || *m_listedParent != unit.parent) {
        TfmManageScreen::ShowUnit(unit);
        m_listedParent = unit.parent;
    }
    LocateUnit(unit.code);
    UpdateStatusBar();
}

void TfmOrgManage::LocateUnit(const QString &code)
{
    try {
        if (const int row = QryInfoList()->LocateKey(code.trimmed()); row >= 0)
            SelectRow(row);
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
    }
}

void TfmOrgManage::RefreshAfterSave()
{
    // The saved unit (any row of the list) takes its new name and type in the
    // tree and becomes the selected node.
    const QString saved = CurrentKey();
    const QString selected = SelectedUnit() ? SelectedUnit()->code : QString();
    LoadTree();
    ForgetListedUnit();
    if (!SelectUnit(saved) && !SelectUnit(selected))
        Refresh();
}

void TfmOrgManage::OpenCard(records::TCardMode mode)
{
    records::TCardParameters parameters;
    parameters.mode = mode;
    parameters.business = Info().business;
    const QString selected = SelectedUnit() ? SelectedUnit()->code : QString();
    (mode == records::TCardMode::New ? parameters.unitCode : parameters.key) = selected;
    // The run's user follows a first unit or a recode of the user's unit.
    TUser *user = &Manage().info == &SystemInfo() ? &SystemInfo().CurrentUser : nullptr;
    try {
        const records::TCardNotice notice = RunOrgRegCard(
            Context(), *Manage().views.Structure, Manage().views.FindBusiness(Info().business), parameters, user, this);
        if (!notice.saved)
            return;
        LoadTree();
        ForgetListedUnit();
        if (!SelectUnit(notice.key))
            Refresh();
    } catch (const db::Error &error) {
        Ui().warning(error.message());
    }
}

void TfmOrgManage::DeleteUnit()
{
    if (!NeedUnit(EmptyListMessage()))
        return;
    const records::TOrgNode unit = *SelectedUnit();
    try {
        if (const QString refusal = records::OrgDeletionRefusal(Context().connection, unit.code); !refusal.isEmpty()) {
            Ui().information(refusal);
            return;
        }
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
        return;
    }
    records::TRecordEditor editor(Context().connection, Ui(), Context().hooks);
    const auto guard = [code = unit.code](db::Connection &connection) {
        return records::LockedOrgDeletionRefusal(connection, code);
    };
    if (!editor.DeleteAllInformation(unit.code, unit.name, Info().business, guard))
        return;
    LoadTree();
    ForgetListedUnit();
    if (TreeIsEmpty() || !SelectUnit(unit.parent))
        SelectUnit(OrgTree()->IdAt(0));
    if (TreeIsEmpty())
        ShowList(ScreenList());
}

void TfmOrgManage::TransferInWhole()
{
    TfrmOrgSelect select(Context().connection, Ui(), Manage().info.CurrentUser.PartyOrgID, this);
    if (select.Execute())
        Ui().information(records::NotYetProvided(QStringLiteral("信息接收")));
}
