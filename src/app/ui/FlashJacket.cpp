#include "app/ui/FlashJacket.h"

#include "app/DataModule.h"
#include "app/ReportProgram.h"
#include "app/ui/Placeholder.h"
#include "maintenance/ReportProgramCheck.h"
#include "maintenance/ui/FmSysAdmin.h"
#include "manage/ui/ManageModule.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "reports/ui/FrmRptDesign.h"
#include "rights/RunStructure.h"

#include <QFileInfo>
#include <QTextBrowser>

namespace {

// Maintenance asks the shell whether the report program it starts runs.
class ShellReportProgram : public maintenance::IReportProgramState {
public:
    bool isRunning() const override { return TReportProgram::isRunning(); }
};

} // namespace

TfrmFlashJacket::~TfrmFlashJacket() = default;

TfrmFlashJacket::TfrmFlashJacket(TDMComPty &dataModule, IUiService &ui, TSystemInfo &info, QWidget *parent)
    : QMainWindow(parent), m_dataModule(dataModule), m_ui(ui), m_info(info), m_connection(*dataModule.ADOConParty),
      m_folder(dataModule.programFolder()), m_shell(*dataModule.ADOConParty, m_folder, ui, info, *this)
{
    setObjectName(QStringLiteral("frmFlashJacket"));
    setWindowTitle(TShell::caption(TVersionType::vtArea));
    m_page = new QTextBrowser(this);
    m_page->setObjectName(QStringLiteral("FlashJacket"));
    m_page->setOpenLinks(false);
    m_page->setContextMenuPolicy(Qt::NoContextMenu);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->document()->setDocumentMargin(0);
    setCentralWidget(m_page);
    connect(m_page, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) { m_shell.followLink(link); });
}

bool TfrmFlashJacket::open(TVersionType kind)
{
    setWindowTitle(TShell::caption(kind));
    const QString page = TShell::pagePath(m_folder, kind);
    if (!QFileInfo(page).isFile()) {
        m_ui.message(QStringLiteral("警告"), QStringLiteral("系统无法找到主界面！"), IUiService::Buttons::Ok,
                     IUiService::Icon::Warning);
        return false;
    }
    m_page->setSource(QUrl::fromLocalFile(page));
    resize(1024, 700);
    setWindowState(Qt::WindowMaximized);
    return true;
}

void TfrmFlashJacket::openScreen(const TShellScreen &screen)
{
    if (const auto kind = manageKind(screen.className)) {
        if (!m_manage) {
            try {
                RunStructure().load(m_connection); // already loaded by the login
            } catch (const svc::TAppError &error) {
                svc::ShowError(m_ui, error);
                return;
            }
            m_manage = std::make_unique<TManageModule>(m_connection, m_ui, m_info, *RunStructure().Views(), m_folder);
        }
        m_manage->Open(*kind, {}, this);
        return;
    }
    if (screen.className == QLatin1String("TFmSysAdmin")) {
        openSysAdmin();
        return;
    }
    if (screen.className == QLatin1String("TFrmRptDesign")) {
        openReportDesigner();
        return;
    }
    if (screen.modal) {
        TFmPlaceholder window(screen, this);
        m_ui.execWindow(window);
        return;
    }
    auto *window = new TFmPlaceholder(screen, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void TfrmFlashJacket::openSysAdmin()
{
    const ShellReportProgram reportProgram;
    TFmSysAdmin window(m_connection, m_dataModule.configuration(), m_folder, m_ui, m_info, reportProgram, this);
    m_ui.execWindow(window);
    m_manage.reset();
}

void TfrmFlashJacket::openReportDesigner()
{
    try {
        RunStructure().load(m_connection); // already loaded by the login
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
        return;
    }
    reports::TFrmRptDesign window(m_connection, m_ui, *RunStructure().Views(), m_folder, this);
    window.setWindowState(Qt::WindowMaximized);
    m_ui.execWindow(window);
}

void TfrmFlashJacket::closeShell() { close(); }

std::optional<records::TManageKind> TfrmFlashJacket::manageKind(const QString &className)
{
    for (records::TManageKind kind : {records::TManageKind::Org, records::TManageKind::Member,
                                      records::TManageKind::Applicant})
        if (records::ManageScreen(kind).className == className)
            return kind;
    return std::nullopt;
}
