/*
 * Holds the per-run services that the management screens share and hands each new screen a context
 * built from them. Context binds the screen's business to a record log that is made once per
 * business and kept in the module. It also fills the callbacks through which a screen opens
 * another screen or a status-change window. Those callbacks point back at the module, so a context
 * may be used only while the module lives. Create picks the screen class by kind and Open runs it
 * modally, while the statistics and status-change entries reuse the same context path.
 */
#include "manage/ui/ManageModule.h"

#include "metadata/CustomStructure.h"
#include "platform/UiService.h"
#include "manage/ui/OrgManage.h"
#include "manage/ui/PersonScreens.h"
#include "manage/ui/StatisticsOpener.h"
#include "statistics/StatKind.h"
#include "membership/ui/PartyMemberChangeWindow.h"

using records::TManageKind;

// m_log is given m_codes, which is declared before it and so is already constructed. Reordering
// the members would hand it an unbuilt object.
TManageModule::TManageModule(db::Connection &connection, IUiService &ui, const TSystemInfo &info,
                             meta::TCustomStructure &views, QString programFolder)
    : m_connection(connection), m_ui(ui), m_info(info), m_views(views), m_folder(std::move(programFolder)),
      m_codes(connection), m_hooks(connection), m_log(info.VersionType, *views.Structure, m_codes)
{
}

TManageModule::~TManageModule() = default;

TManageContext TManageModule::Context(TManageKind kind)
{
    const QString business = records::ManageScreen(kind).business;
    // operator[] inserts an empty pointer on the first screen of a business. Later screens of that
    // business reuse the same log, whose pointer the hooks keep.
    std::unique_ptr<records::TOperationRecordLog> &log = m_recordLogs[business];
    if (!log)
        log = std::make_unique<records::TOperationRecordLog>(m_log, business, m_info.CurrentUser.UserLog);
    TManageContext context{{m_connection, m_ui, m_codes, m_hooks.Hooks(log.get())},
                           m_views,
                           m_info,
                           m_folder};
    context.openScreen = [this](TManageKind next, const QString &unit) { Open(next, unit); };
    context.changeStatus = [this](int mode, const QString &key, QWidget *owner) {
        return ChangeStatus(mode, key, owner);
    };
    return context;
}

// History, and any value the switch does not list, fall through to the history screen.
std::unique_ptr<TfmManageScreen> TManageModule::Create(TManageKind kind, QWidget *parent)
{
    const TManageContext context = Context(kind);
    switch (kind) {
    case TManageKind::Org:
        return std::make_unique<TfmOrgManage>(context, parent);
    case TManageKind::Member:
        return std::make_unique<TfmPMManage>(context, parent);
    case TManageKind::Applicant:
        return std::make_unique<TfmAppPMManage>(context, parent);
    case TManageKind::History:
        break;
    }
    return std::make_unique<TfmHisPMManage>(context, parent);
}

int TManageModule::Open(TManageKind kind, const QString &unitCode, QWidget *parent)
{
    // The screen is destroyed when the modal run returns. The result is the dialog code, or
    // Rejected when preparing failed.
    return Create(kind, parent)->Open(unitCode);
}

QStringList TManageModule::StatisticsKinds()
{
    QStringList kinds;
    for (const stats::TStatKind &kind : stats::StatKinds())
        kinds << kind.Text;
    return kinds;
}

void TManageModule::OpenStatistics(const QString &kindText, QWidget *parent)
{
    const stats::TStatKind *kind = stats::FindStatKind(kindText);
    // An unknown kind text does nothing.
    if (!kind)
        return;
    // Picks the list screen whose limits apply. The organisation business goes to the organisation
    // screen, the applicant business to the applicant screen, and every other business to the
    // member screen.
    const TManageKind listKind = kind->Business == QLatin1String("PartyOrg") ? TManageKind::Org
        : kind->Business == QLatin1String("ApplyPartyMember")                ? TManageKind::Applicant
                                                                             : TManageKind::Member;
    OpenStatisticsList(Context(listKind), kindText, parent);
}

bool TManageModule::ChangeStatus(int mode, const QString &personKey, QWidget *parent)
{
    // The log lives only for this call, and the window runs within it.
    workflows::TOperationLogMemberChange log(m_log, m_info.CurrentUser.UserLog);
    const TMemberChangeContext context{m_connection, m_ui, m_codes, log, *m_hooks.Hooks().rules,
                                       m_info.CurrentUser.PartyOrgID};
    // mode counts from 1: mode 1 selects the TStatusChange value 0.
    return RunPartyMemberChange(context, static_cast<TStatusChange>(mode - 1), personKey, parent);
}
