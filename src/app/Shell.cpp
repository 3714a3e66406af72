/*
 * Turns the shell page's links into screens: followLink passes only fscommand links on to command.
 * command acts only on the "show" argument, turns the command into a number, and asks the host to
 * open a screen from the fixed kScreens table or to close the shell. screen looks entries up by
 * class name.
 */
#include "app/Shell.h"

#include "app/ReportProgram.h"
#include "platform/Database.h"
#include "platform/UiService.h"

#include <QDir>
#include <array>

namespace {
// The three management screens are non-modal and carry a view business and a main set; the last
// three are modal and carry neither.
const std::array<TShellScreen, 6> kScreens = {{
    {QStringLiteral("TfmOrgManage"), QStringLiteral("党组织信息管理"), QStringLiteral("PartyOrg"),
        QStringLiteral("D01"), false},
    {QStringLiteral("TfmPMManage"), QStringLiteral("党员信息管理"), QStringLiteral("PartyMember"),
        QStringLiteral("A01"), false},
    {QStringLiteral("TfmAppPMManage"), QStringLiteral("入党申请人信息管理"), QStringLiteral("ApplyPartyMember"),
        QStringLiteral("A01"), false},
    {QStringLiteral("TFrmRptDesign"), QStringLiteral("报表设计"), {}, {}, true},
    {QStringLiteral("TFmSysAdmin"), QStringLiteral("系统维护"), {}, {}, true},
    {QStringLiteral("TfmStatReports"), QStringLiteral("统计报表"), {}, {}, true},
}};
} // namespace

TShell::TShell(db::Connection &connection, const QString &programFolder, IUiService &ui, const TSystemInfo &info,
               IShellHost &host)
    : m_connection(connection), m_folder(programFolder), m_ui(ui), m_info(info), m_host(host)
{
}

QString TShell::caption(TVersionType kind)
{
    return programCaption(kind);
}

QString TShell::pagePath(const QString &programFolder, TVersionType kind)
{
    // For example, folder /opt/app gives /opt/app/FlashForm/Jacket/<kind name>.html.
    return QDir(programFolder).absoluteFilePath(QStringLiteral("FlashForm/Jacket/%1.html").arg(versionTypeName(kind)));
}

TShellScreen TShell::screen(const QString &className)
{
    for (const TShellScreen &screen : kScreens)
        if (screen.className == className)
            return screen;
    // An unknown class name gives a default screen: empty class name and modal false.
    return {};
}

void TShell::followLink(const QUrl &link)
{
    if (link.scheme() == QLatin1String("fscommand"))
        command(link.path(), link.query());
}

void TShell::command(const QString &command, const QString &args)
{
    if (args != QLatin1String("show"))
        return;
    const bool networkClient = m_info.VersionType == TVersionType::vtNetWorkClient;
    // A non-numeric command gives 0, which falls to the default case and does nothing.
    const int number = command.toInt();
    // Members, applicants and reports need organisations; the organisation
    // screen is where they are entered.
    if (number >= 2 && number <= 4 && !hasOrganisations())
        return;
    // Only commands 2 to 4 query the database. A database error also blocks them, and its message
    // is shown by hasOrganisations.
    switch (number) {
    case 1:
        m_host.openScreen(screen(QStringLiteral("TfmOrgManage")));
        break;
    case 2:
        m_host.openScreen(screen(QStringLiteral("TfmPMManage")));
        break;
    case 3:
        m_host.openScreen(screen(QStringLiteral("TfmAppPMManage")));
        break;
    case 4: {
        // Without the separate report program, this system's own statistics
        // and reports.
        TReportProgram program(m_folder, m_ui);
        // A running report program counts too: start then refuses it with a message and does not
        // fall back to TfmStatReports.
        if (TReportProgram::isRunning() || !program.executable().isEmpty())
            program.start(m_info.CurrentUser, m_info.VersionType);
        else
            m_host.openScreen(screen(QStringLiteral("TfmStatReports")));
        break;
    }
    case 5:
        // On a network client, commands 5 and 6 both open TFmSysAdmin.
        m_host.openScreen(screen(networkClient ? QStringLiteral("TFmSysAdmin") : QStringLiteral("TFrmRptDesign")));
        break;
    case 6:
        m_host.openScreen(screen(QStringLiteral("TFmSysAdmin")));
        break;
    case 7:
        m_host.closeShell();
        break;
    default:
        break;
    }
}

bool TShell::hasOrganisations()
{
    try {
        // Any positive count is enough; a db::Error shows its message and also yields false.
        if (m_connection.scalar(QStringLiteral("SELECT COUNT(*) AS COUNT FROM D01")).toInt() > 0)
            return true;
        m_ui.information(QStringLiteral("系统没有组织信息,请先录入组织信息！"));
    } catch (const db::Error &error) {
        m_ui.information(error.message());
    }
    return false;
}
