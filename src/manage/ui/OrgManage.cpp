/*
 * Runs the organisation screen's own commands: unit cards, deletion, roster and data-check
 * shortcuts, export and import of the whole tree, and receiving a whole unit from a transfer
 * package. Command first checks the number against a small allowed set whenever the tree has no
 * units. After any change to units, the code reloads the tree, forgets the listed parent and
 * reselects a unit, falling back to Refresh or to the first node. ShowUnit re-queries only when
 * the parent changes, because the list holds a unit together with its siblings. RunUser decides
 * whether the run's own user record follows the changes made here.
 */
#include "manage/ui/OrgManage.h"

#include "codes/ui/FastTreeView.h"
#include "exchange/OrgTreeTransfer.h"
#include "exchange/ui/ExportInfo.h"
#include "exchange/ui/Import.h"
#include "metadata/CustomStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "units/OrgDeletion.h"
#include "units/OrgTreeExport.h"
#include "forms/RecordEditor.h"
#include "forms/RecordListModel.h"
#include "forms/ui/InformationList.h"
#include "units/ui/OrgRegCard.h"
#include "units/ui/OrgSelect.h"
#include "units/ui/OrgSheetExtras.h"

#include <QDate>
#include <QDir>

using records::TManageKind;

namespace {

// The commands that make sense before the first unit exists.
bool allowedWithoutUnits(int number)
{
    // Any other number on an empty tree gets the build-a-unit message and counts as handled.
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
    // Returning true after the message marks the number as handled, so it goes no further.
    if (TreeIsEmpty() && !allowedWithoutUnits(number)) {
        Ui().information(QStringLiteral("请先建立党组织!"));
        return true;
    }
    switch (number) {
    case 23111:
        // The new unit goes under the selected node, because OpenCard puts the selected code into
        // unitCode in New mode.
        OpenCard(records::TCardMode::New);
        return true;
    case 23116:
        // With an empty list NeedRows shows the message; with rows the command is only reported as
        // not yet provided.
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
        // Modifying needs a selected unit; OpenCard then uses that unit's code as the card key.
        if (NeedUnit(EmptyListMessage()))
            OpenCard(records::TCardMode::Existing);
        return true;
    case 23173:
        DeleteUnit();
        return true;
    case 23175:
        TfmExportInfo(Context().connection, Ui(), Manage().info, Manage().views, Manage().programFolder, this)
            .Execute(3);
        return true;
    case 23176:
        TransferInWhole();
        return true;
    case 23183:
        ExportTree();
        return true;
    case 23184:
        // Tree import is only for a database without units, which is also why this number passes
        // the empty-tree guard.
        if (!TreeIsEmpty())
            Ui().information(QStringLiteral("已经存在组织信息，您不能使用组织树导入功能"));
        else
            ImportTree();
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
        // This is set only after the base listing, so the next sibling click skips the query;
        // ForgetListedUnit clears it whenever the list was replaced.
        m_listedParent = unit.parent;
    }
    // Runs on every selection, including those that reuse the list, so the current row moves to
    // the clicked unit when its row is found.
    LocateUnit(unit.code);
    UpdateStatusBar();
}

void TfmOrgManage::LocateUnit(const QString &code)
{
    try {
        // A negative row means the unit is not in the list, and the current row stays as it was;
        // errors are shown instead of leaving the click handler.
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
    // Both codes are read before LoadTree rebuilds the tree.
    const QString selected = SelectedUnit() ? SelectedUnit()->code : QString();
    LoadTree();
    // Clearing the listed parent forces the next selection to re-query, so changed names and types
    // appear in the list.
    ForgetListedUnit();
    // Tries the saved unit first, then the previous selection; if neither is in the rebuilt tree,
    // Refresh re-runs the current list.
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
    TUser *user = RunUser();
    try {
        const records::TCardNotice notice = RunOrgRegCard(
            Context(), *Manage().views.Structure, Manage().views.FindBusiness(Info().business), parameters, user, this);
        // A cancelled or unsaved card leaves the tree and the list untouched.
        if (!notice.saved)
            return;
        LoadTree();
        ForgetListedUnit();
        // The notice key is the saved unit's code; if that code is not in the new tree, Refresh
        // keeps the list current.
        if (!SelectUnit(notice.key))
            Refresh();
    } catch (const db::Error &error) {
        Ui().warning(error.message());
    }
}

TUser *TfmOrgManage::RunUser() const
{
    // Only the run's own user follows; a screen on other information leaves it.
    return &Manage().info == &SystemInfo() ? &SystemInfo().CurrentUser : nullptr;
}

void TfmOrgManage::ExportTree()
{
    const QString folder = records::OrgTreeExportFolder(Manage().programFolder);
    const TUser &user = Manage().info.CurrentUser;
    const QString top = OrgTree()->IdAt(0);
    // The first tree node is taken as the top unit; the user's OrgName names the export and its
    // dated file, with the top code as the fallback when OrgName is empty.
    const QString name = user.OrgName.isEmpty() ? top : user.OrgName;
    try {
        // A folder that cannot be made is thrown as a file error, so the one handler below reports
        // it like any other export failure.
        if (!QDir().mkpath(folder))
            throw svc::TAppError(svc::TErrorKind::File, QStringLiteral("无法建立文件夹%1").arg(folder));
        exchange::ExportOrgTree(Context().connection, top, name,
            records::OrgTreeExportFile(Manage().programFolder, name, QDate::currentDate()));
        Ui().information(QStringLiteral("导出成功"));
    } catch (const svc::TAppError &error) {
        Ui().warning(QStringLiteral("导出失败\n") + error.message());
    }
}

void TfmOrgManage::ImportTree()
{
    const QString folder = QDir(Manage().programFolder).filePath(QStringLiteral("信息输入/组织树导入"));
    QDir().mkpath(folder);
    const std::optional<QString> file = Ui().openFile(QStringLiteral("组织树导入"), folder, {QStringLiteral("rar (*.rar)")});
    if (!file)
        return;
    exchange::TOrgTreeImport imported;
    QString failure;
    {
        // The progress lives only inside this block, so it is closed before the warning or success
        // message appears.
        const std::unique_ptr<IProgress> progress = Ui().progress(QStringLiteral("正在导入机构信息，请稍候..."), 0, 1);
        try {
            imported = exchange::ImportOrgTree(Context().connection, *file);
        } catch (const svc::TAppError &error) {
            failure = error.message();
        }
    }
    if (!failure.isEmpty()) {
        // Adds the failure prefix only when the import's own message does not already start with
        // it.
        Ui().warning(failure.startsWith(QStringLiteral("导入失败")) ? failure : QStringLiteral("导入失败\n") + failure);
        return;
    }
    // The user now belongs to the top of the imported tree.
    if (TUser *user = RunUser()) {
        // Only the run's own user moves to the imported top unit; the parent code is cleared along
        // with it.
        user->PartyOrgID = imported.TopCode;
        user->OrgName = imported.TopName;
        user->ParentOrgCode.clear();
    }
    LoadTree();
    ForgetListedUnit();
    if (!TreeIsEmpty())
        SelectUnit(OrgTree()->IdAt(0));
    Ui().information(QStringLiteral("导入成功"));
}

void TfmOrgManage::DeleteUnit()
{
    if (!NeedUnit(EmptyListMessage()))
        return;
    // Copied so that the code, name and parent are still at hand after LoadTree rebuilds the tree.
    const records::TOrgNode unit = *SelectedUnit();
    try {
        // A non-empty text is the reason the unit may not be deleted; it is shown before the
        // editor starts.
        if (const QString refusal = records::OrgDeletionRefusal(Context().connection, unit.code); !refusal.isEmpty()) {
            Ui().information(refusal);
            return;
        }
    } catch (const svc::TAppError &error) {
        svc::ShowError(Ui(), error);
        return;
    }
    records::TRecordEditor editor(Context().connection, Ui(), Context().hooks);
    // Handed to the editor so that the refusal check runs again on the connection the editor
    // passes in.
    const auto guard = [code = unit.code](db::Connection &connection) {
        return records::LockedOrgDeletionRefusal(connection, code);
    };
    // False means the deletion did not happen, so nothing is reloaded.
    if (!editor.DeleteAllInformation(unit.code, unit.name, Info().business, guard))
        return;
    LoadTree();
    ForgetListedUnit();
    // After deletion the parent unit is selected when it is still there; otherwise the first node
    // is.
    if (TreeIsEmpty() || !SelectUnit(unit.parent))
        SelectUnit(OrgTree()->IdAt(0));
    // With no units left, there is nothing to select, so the bare screen list is shown directly.
    if (TreeIsEmpty())
        ShowList(ScreenList());
}

void TfmOrgManage::TransferInWhole()
{
    TfrmOrgSelect select(Context().connection, Ui(), Manage().info.CurrentUser.PartyOrgID, this);
    const std::optional<TOrgSelection> selection = select.Execute();
    if (!selection)
        return;
    TfrmImport receive(Context().connection, Ui(), Manage().info, RunUser(), Manage().programFolder, this);
    // False means nothing was received, and the tree is left as it is.
    if (!receive.Open(QStringLiteral("10"), selection->newCode))
        return;
    LoadTree();
    ForgetListedUnit();
    // Falls back to the first node when the received code is not found in the reloaded tree.
    if (!SelectUnit(selection->newCode))
        SelectUnit(OrgTree()->IdAt(0));
}
