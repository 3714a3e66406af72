/*
 * Opens the combined statistics list for a kind named by its text and runs it modally. The list's
 * unit chooser is the party-organisation chooser, limited to the current user's unit. An unknown
 * kind text does nothing, and an application error is shown as a warning rather than passed to the
 * caller.
 */
#include "manage/ui/StatisticsOpener.h"

#include "manage/ui/ManageScreen.h"
#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "platform/UiService.h"
#include "statistics/StatKind.h"
#include "statistics/ui/StatListWindow.h"
#include "units/ui/ChoosePartyOrg.h"

void OpenStatisticsList(const TManageContext &context, const QString &kindText, QWidget *parent)
{
    const stats::TStatKind *kind = stats::FindStatKind(kindText);
    if (!kind)
        return;
    IUiService &ui = context.sheet.ui;
    try {
        stats::TFrmStatReportList list(
            context.sheet.connection, *context.views.Structure, context.views, ui, *kind, parent);
        list.SetProgramFolder(context.programFolder);
        // The lambda captures the context and the UI service by reference; this holds because the
        // list is local and Execute returns before they go out of scope. Each unit's depth is the
        // count of dots in its code, so "01.03.07" gives 2.
        list.SetUnitChooser([&context, &ui](bool several) {
            std::vector<stats::TStatUnit> units;
            const QString scope = context.info.CurrentUser.PartyOrgID;
            for (const records::TOrgNode &node : TfrmChoosePartyOrg::Choose(
                     context.sheet.connection, ui, scope, QStringLiteral("组合统计--选择党组织"), several, false))
                units.push_back({node.code, node.name, int(node.code.count(u'.'))});
            return units;
        });
        list.Execute();
    } catch (const svc::TAppError &error) {
        ui.warning(error.message());
    }
}
