/*
 * Main window of report design. Its menu bar has entries that open the measure manager, the
 * template editor or the help file; the other entries only announce that they come later. Each
 * action's object name is its caption, which entry looks up with findChild. Each dialog is built
 * on the stack when its entry is chosen and is dropped when it closes.
 */
#include "reports/ui/FrmRptDesign.h"

#include "platform/AppError.h"
#include "platform/UiService.h"
#include "query/OperatorTexts.h"
#include "query/ui/FrmMainMeasure.h"
#include "reports/ui/FRptEdit.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QUrl>

namespace reports {

TFrmRptDesign::TFrmRptDesign(db::Connection &connection, IUiService &ui, meta::TCustomStructure &views,
    const QString &programFolder, QWidget *parent)
    : QMainWindow(parent), m_connection(connection), m_ui(ui), m_views(views), m_folder(programFolder)
{
    setObjectName(QStringLiteral("FrmRptDesign"));
    setWindowTitle(QStringLiteral("报表设计"));
    // Every action runs its handler through svc::Guarded, and its caption doubles as the object
    // name that entry searches.
    auto add = [this](QMenu *menu, const QString &caption, auto handler) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(caption);
        connect(action, &QAction::triggered, this, [this, handler] { svc::Guarded(m_ui, [&] { handler(); }); });
    };
    // Entries not yet available only call notYet with their own caption.
    auto later = [this, add](
                     QMenu *menu, const QString &caption) { add(menu, caption, [this, caption] { notYet(caption); }); };
    QMenu *measures = menuBar()->addMenu(QStringLiteral("设定指标"));
    add(measures, QStringLiteral("设定指标"), [this] { openMeasures(false); });
    add(measures, QStringLiteral("查看固定指标"), [this] { openMeasures(true); });
    QMenu *design = menuBar()->addMenu(QStringLiteral("设计报表"));
    add(design, QStringLiteral("设计报表模板"), [this] { openTemplateEditor(); });
    later(design, QStringLiteral("设计分析表模板"));
    QMenu *distribute = menuBar()->addMenu(QStringLiteral("下发模板"));
    later(distribute, QStringLiteral("下发报表模板"));
    later(distribute, QStringLiteral("下发分析表模板"));
    QMenu *print = menuBar()->addMenu(QStringLiteral("打印/导出"));
    for (const QString &caption : {QStringLiteral("打印报表"), QStringLiteral("打印分析表"), QStringLiteral("导出报表"),
             QStringLiteral("导出分析表")})
        later(print, caption);
    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    add(help, QStringLiteral("使用说明"), [this] { showHelp(); });
    later(help, QStringLiteral("技术支持"));
    later(help, QStringLiteral("版本版权"));

    auto *hub = new QLabel(QStringLiteral("报表设计：请从菜单选择要进行的工作。"), this);
    hub->setAlignment(Qt::AlignCenter);
    setCentralWidget(hub);
    resize(1024, 700);
}

// Returns nullptr when no action carries that caption.
QAction *TFrmRptDesign::entry(const QString &caption) const { return findChild<QAction *>(caption); }

void TFrmRptDesign::openMeasures(bool fixed)
{
    // Operator texts are loaded anew each time the manager is opened; the flag chooses the fixed
    // or the user measure set.
    const query::TOperatorTexts texts = query::TOperatorTexts::Load(m_connection);
    query::TFrmMainMeasure manager(
        m_connection, m_ui, m_views, texts, fixed ? query::TMeasureSet::Fixed : query::TMeasureSet::User, this);
    manager.Execute();
}

void TFrmRptDesign::openTemplateEditor()
{
    // A fresh editor is made on each call, so its list selection is not kept between openings.
    TFRptEdit editor(m_connection, m_ui, this);
    editor.Execute();
}

void TFrmRptDesign::showHelp()
{
    const QString file = QDir(m_folder).absoluteFilePath(QStringLiteral("help.chm"));
    // Only an existing regular file named help.chm in the program folder is opened; otherwise a
    // message is shown.
    if (!QFileInfo(file).isFile()) {
        m_ui.information(QStringLiteral("文件不存在或被破坏，请和服务商联系！"));
        return;
    }
    // The file is handed to the desktop's default handler for its type.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TFrmRptDesign::notYet(const QString &caption)
{
    m_ui.information(QStringLiteral("“%1”将在后续版本中提供。").arg(caption));
}

} // namespace reports
