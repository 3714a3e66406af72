/*
 * Hosts the main window, a QTextBrowser showing the installation kind's shell page. The page's
 * links go to TShell::followLink, which calls back into this window through openScreen and
 * closeShell. openScreen routes each screen by class name to the management module, the statistics
 * dialog, system maintenance, the report designer or a placeholder window. The management module
 * is built at first use and dropped after system maintenance, so the next management screen builds
 * it again. TileClicks widens each link to its whole table cell, for both the hover cursor and
 * left clicks.
 */
#include "app/ui/FlashJacket.h"

#include "app/DataModule.h"
#include "app/ReportProgram.h"
#include "app/ui/Placeholder.h"
#include "app/ui/StatReports.h"
#include "maintenance/ReportProgramCheck.h"
#include "maintenance/ui/FmSysAdmin.h"
#include "manage/ui/ManageModule.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "reports/ui/FrmRptDesign.h"
#include "rights/RunStructure.h"

#include <QFileInfo>
#include <functional>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QTextTable>

namespace {

// Maintenance asks the shell whether the report program it starts runs.
class ShellReportProgram : public maintenance::IReportProgramState {
public:
    // Gives maintenance the shell's own TReportProgram running state.
    bool isRunning() const override { return TReportProgram::isRunning(); }
};

// The link of the tile (table cell) at a point of the page, if the cell
// holds one: a tile answers a click anywhere on it, not only on its text.
QString tileLinkAt(const QTextBrowser &page, const QPoint &point)
{
    // An anchor directly under the point wins; otherwise the table cell at the point is searched
    // for a fragment that carries a link.
    if (const QString anchor = page.anchorAt(point); !anchor.isEmpty())
        return anchor;
    const QTextCursor cursor = page.cursorForPosition(point);
    const QTextTable *table = cursor.currentTable();
    // A point outside any table has no tile.
    if (!table)
        return {};
    const QTextTableCell cell = table->cellAt(cursor);
    // Walks the cell's blocks and the text fragments in each, returning the first non-empty href
    // in document order.
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it)
        for (QTextBlock::iterator fragment = it.currentBlock().begin(); !fragment.atEnd(); ++fragment)
            if (const QString href = fragment.fragment().charFormat().anchorHref(); !href.isEmpty())
                return href;
    return {};
}

// Clicks on the page's tiles become the page's links.
class TileClicks : public QObject {
public:
    // The filter has the page as its parent, so it is deleted with the page. Mouse tracking makes
    // the viewport send move events with no button pressed, and those events drive the hover
    // cursor.
    TileClicks(QTextBrowser *page, std::function<void(const QUrl &)> follow)
        : QObject(page), m_page(page), m_follow(std::move(follow))
    {
        page->viewport()->installEventFilter(this);
        page->viewport()->setMouseTracking(true);
    }

    // Moves only set the cursor and are passed on. A release is consumed only when it is a left
    // click off the link text that lands in a cell holding a link, so every other event still
    // reaches the browser.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            m_page->viewport()->setCursor(
                tileLinkAt(*m_page, move->position().toPoint()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
            return false;
        }
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *click = static_cast<QMouseEvent *>(event);
        const QPoint point = click->position().toPoint();
        // A click on the link's text is the browser's own.
        if (click->button() != Qt::LeftButton || !m_page->anchorAt(point).isEmpty())
            return false;
        const QString link = tileLinkAt(*m_page, point);
        if (link.isEmpty())
            return false;
        m_follow(QUrl(link));
        // Returning true keeps the browser from also handling this release.
        return true;
    }

private:
    QTextBrowser *m_page;
    // Receives the tile's link; the constructor routes it to the shell.
    std::function<void(const QUrl &)> m_follow;
};

} // namespace

TfrmFlashJacket::~TfrmFlashJacket() = default;

// m_connection and m_shell both use the data module's ADOConParty connection. m_shell is built
// from m_folder, which its earlier declaration initialises first, and it gets this window as its
// host.
TfrmFlashJacket::TfrmFlashJacket(TDMComPty &dataModule, IUiService &ui, TSystemInfo &info, QWidget *parent)
    : QMainWindow(parent), m_dataModule(dataModule), m_ui(ui), m_info(info), m_connection(*dataModule.ADOConParty),
      m_folder(dataModule.programFolder()), m_shell(*dataModule.ADOConParty, m_folder, ui, info, *this)
{
    setObjectName(QStringLiteral("frmFlashJacket"));
    setWindowTitle(TShell::caption(TVersionType::vtArea));
    m_page = new QTextBrowser(this);
    m_page->setObjectName(QStringLiteral("FlashJacket"));
    // The browser does not follow links itself; anchorClicked hands each one to the shell.
    m_page->setOpenLinks(false);
    m_page->setContextMenuPolicy(Qt::NoContextMenu);
    m_page->setFrameShape(QFrame::NoFrame);
    m_page->document()->setDocumentMargin(0);
    setCentralWidget(m_page);
    connect(m_page, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) { m_shell.followLink(link); });
    // Owned by m_page through its QObject parent.
    new TileClicks(m_page, [this](const QUrl &link) { m_shell.followLink(link); });
}

bool TfrmFlashJacket::open(TVersionType kind)
{
    // The title follows the kind even when the page turns out to be missing.
    setWindowTitle(TShell::caption(kind));
    const QString page = TShell::pagePath(m_folder, kind);
    // The page must exist as a regular file; otherwise the warning is shown and nothing is loaded.
    if (!QFileInfo(page).isFile()) {
        m_ui.message(QStringLiteral("警告"), QStringLiteral("系统无法找到主界面！"), IUiService::Buttons::Ok,
                     IUiService::Icon::Warning);
        return false;
    }
    m_page->setSource(QUrl::fromLocalFile(page));
    // The size set before maximising is the normal size the window returns to when it is restored.
    resize(1024, 700);
    setWindowState(Qt::WindowMaximized);
    return true;
}

bool TfrmFlashJacket::manageModule()
{
    // Once built, the module is reused until openSysAdmin resets it.
    if (m_manage)
        return true;
    // A TAppError from loading the run structure is shown and leaves m_manage empty, so the next
    // management screen tries again.
    try {
        RunStructure().load(m_connection); // already loaded by the login
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
        return false;
    }
    // The module reads the views of the run structure that was just loaded.
    m_manage = std::make_unique<TManageModule>(m_connection, m_ui, m_info, *RunStructure().Views(), m_folder);
    return true;
}

void TfrmFlashJacket::openScreen(const TShellScreen &screen)
{
    // Organisation, member and applicant screens open through the module; when the module cannot
    // be built, the command just ends.
    if (const auto kind = manageKind(screen.className)) {
        if (manageModule())
            m_manage->Open(*kind, {}, this);
        return;
    }
    if (screen.className == QLatin1String("TfmStatReports")) {
        // Modal: the window lives on this stack frame for the length of its exec, and the
        // statistics callback uses it as the parent of what it opens.
        TfmStatReports window(
            TManageModule::StatisticsKinds(),
            [this, &window](const QString &kind) {
                if (manageModule())
                    m_manage->OpenStatistics(kind, &window);
            },
            [this] { openReportDesigner(); }, this);
        m_ui.execWindow(window);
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
    // Every other screen gets a placeholder: modal on the stack, or modeless on the heap and
    // deleted when it closes.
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
    // Lives only for the modal run of the maintenance window, which takes it by reference.
    const ShellReportProgram reportProgram;
    TFmSysAdmin window(m_connection, m_dataModule.configuration(), m_folder, m_ui, m_info, reportProgram, this);
    m_ui.execWindow(window);
    // Dropped after maintenance, so the next management screen builds a fresh module over the data
    // as it now stands.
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
    // The designer also reads the views of the freshly loaded run structure and stays modal until
    // it is closed.
    reports::TFrmRptDesign window(m_connection, m_ui, *RunStructure().Views(), m_folder, this);
    window.setWindowState(Qt::WindowMaximized);
    m_ui.execWindow(window);
}

void TfrmFlashJacket::closeShell() { close(); }

std::optional<records::TManageKind> TfrmFlashJacket::manageKind(const QString &className)
{
    // Checks the three management kinds in order; the first whose ManageScreen class name matches
    // is returned.
    for (records::TManageKind kind : {records::TManageKind::Org, records::TManageKind::Member,
                                      records::TManageKind::Applicant})
        if (records::ManageScreen(kind).className == className)
            return kind;
    return std::nullopt;
}
