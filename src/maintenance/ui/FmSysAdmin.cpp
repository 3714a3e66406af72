/*
 * The system maintenance window: a menu bar built from function group 24, a filling picture label,
 * and a status bar with the current user and unit. Each menu action calls dispatch with its
 * function number. dispatch runs the command under svc::Guarded and then refreshes the status bar,
 * because initialise and restore are handed m_info.CurrentUser and may change it. run maps the
 * number through SysAdminCommand and either calls the shared maintenance actions, opens a modal
 * window of the exchange part, or shows a fixed text. The connection, UI service, system info and
 * report program state are held by reference, so they must outlive the window.
 */
#include "maintenance/ui/FmSysAdmin.h"

#include "exchange/ui/DisplayDataReceiveInfoList.h"
#include "exchange/ui/ExportInfo.h"
#include "exchange/ui/FmBackupData.h"
#include "exchange/ui/FrResumeData.h"
#include "exchange/ui/Import.h"
#include "exchange/ui/SendArchitect.h"
#include "maintenance/MaintenanceActions.h"
#include "maintenance/ReportProgramCheck.h"
#include "maintenance/SysAdminMenu.h"
#include "manage/FunctionMenu.h"
#include "manage/ManageLists.h"
#include "manage/ui/FunctionMenuBuilder.h"
#include "platform/AppError.h"
#include "platform/UiService.h"
#include "platform/ui/HelpWindow.h"
#include "rights/RunStructure.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Menu group of system maintenance in the function table.
constexpr int SysAdminGroup = 24;

QString SupportText()
{
    return QStringLiteral("技术支持\n\n使用中遇到问题，请与本系统的服务商联系，\n"
                          "并说明安装类型、出现问题的操作和提示信息。");
}

QString AboutText(TVersionType kind)
{
    return programCaption(kind) + QStringLiteral("\n\n党组织、党员和入党申请人信息管理系统");
}

} // namespace

// Only the dump built from the configuration is kept; the configuration itself is not stored.
TFmSysAdmin::TFmSysAdmin(db::Connection &connection, const TConfiguration &configuration, const QString &programFolder,
    IUiService &ui, TSystemInfo &info, const maintenance::IReportProgramState &reportProgram, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_dump(configuration), m_folder(programFolder), m_ui(ui), m_info(info),
      m_reportProgram(reportProgram)
{
    setObjectName(QStringLiteral("FmSysAdmin"));
    setWindowTitle(QStringLiteral("系统维护"));
    setWindowFlags(Qt::Window);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));
    // A non-native bar keeps the menu inside this window on platforms that would otherwise move it
    // to a global menu bar.
    m_menuBar->setNativeMenuBar(false);

    // The picture that fills the window.
    auto *picture = new QLabel(QStringLiteral("系统维护"), this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral(
        "QLabel { color: #f4f7fb; font-size: 56px; font-weight: bold; letter-spacing: 12px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #8c1c13, stop:0.55 #b8322a, stop:1 #e0a340); }"));
    picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    m_userPanel = new QLabel(status);
    m_unitPanel = new QLabel(status);
    // The stretch factors 1 and 2 give the unit panel twice the user panel's share of the spare
    // width.
    status->addWidget(m_userPanel, 1);
    status->addWidget(m_unitPanel, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // setMenuBar puts the bar above all of the layout's items, so the picture and status bar start
    // below it.
    layout->setMenuBar(m_menuBar);
    layout->addWidget(picture, 1);
    layout->addWidget(status);

    // The menu is built under svc::Guarded, as dispatch runs commands, so an error while loading
    // it is shown through m_ui and the constructor still finishes.
    svc::Guarded(m_ui, [this] { buildMenu(); });
    showUser();
    resize(1024, 700);
    // The 1024 by 700 size is the one the window returns to when it is no longer maximised.
    setWindowState(Qt::WindowMaximized);
}

void TFmSysAdmin::buildMenu()
{
    // The previous actions are cleared first, so a rebuild does not add a second set.
    TFunctionMenuBuilder::Clear(this, m_menuBar);
    const TFunctionMenu menu = TFunctionMenu::Load(m_connection, SysAdminGroup);
    TFunctionMenuBuilder::Build(menu, this, m_menuBar, [this](int number) { dispatch(number); });
    for (const maintenance::TSysAdminAction &shown : maintenance::SysAdminActions(menu, m_info.VersionType)) {
        // The lookup relies on each action being named "Action" followed by its number and being a
        // direct child of this window. A number with no such action is skipped.
        auto *action = findChild<QAction *>(QStringLiteral("Action%1").arg(shown.Number), Qt::FindDirectChildrenOnly);
        if (!action)
            continue;
        action->setText(shown.Caption);
        action->setVisible(shown.Visible);
    }
}

void TFmSysAdmin::dispatch(int number)
{
    svc::Guarded(m_ui, [&] { run(number); });
    // The status bar is refreshed after every command, also one that ended in an error.
    showUser();
}

void TFmSysAdmin::run(int number)
{
    using maintenance::TSysAdminCommand;
    switch (maintenance::SysAdminCommand(number)) {
    case TSysAdminCommand::QuickTidy:
        maintenance::quickTidy(m_ui, m_connection);
        break;
    case TSysAdminCommand::FullTidy:
        maintenance::fullTidy(m_ui, m_connection);
        break;
    case TSysAdminCommand::Initialise:
        // The report program check comes first; if it refuses, the message has been shown and
        // nothing else runs.
        if (maintenance::reportProgramClosed(m_ui, m_reportProgram, QStringLiteral("初始化")))
            maintenance::initialise(m_ui, m_connection, m_info.CurrentUser);
        break;
    case TSysAdminCommand::Backup:
        if (maintenance::reportProgramClosed(m_ui, m_reportProgram, QStringLiteral("信息备份"))) {
            TFmBackupData window(m_ui, m_dump, m_folder, m_info.CurrentUser.OrgName, this);
            m_ui.execWindow(window);
        }
        break;
    case TSysAdminCommand::Restore:
        if (maintenance::reportProgramClosed(m_ui, m_reportProgram, QStringLiteral("信息恢复"))) {
            TFrResumeData window(m_ui, m_dump, m_connection, m_info.CurrentUser, m_folder, this);
            m_ui.execWindow(window);
        }
        break;
    case TSysAdminCommand::Help:
        OpenHelpTopic(m_ui, m_folder, svc::THelpTopic::SystemMaintenance);
        break;
    case TSysAdminCommand::Support:
        showInformation(QStringLiteral("FmSupport"), QStringLiteral("技术支持"), SupportText());
        break;
    case TSysAdminCommand::About:
        showInformation(QStringLiteral("FmAbout"), QStringLiteral("关于"), AboutText(m_info.VersionType));
        break;
    case TSysAdminCommand::StructureSend: {
        TfrmSendArchitect window(m_connection, m_ui, m_info, views(), m_folder, this);
        window.Execute();
        break;
    }
    case TSysAdminCommand::ReportUp:
    case TSysAdminCommand::ReturnInfo: {
        TfmExportInfo window(m_connection, m_ui, m_info, views(), m_folder, this);
        // The command is worked out again from the number because this case serves two commands:
        // ReturnInfo passes 1 to Execute and ReportUp passes 3.
        window.Execute(maintenance::SysAdminCommand(number) == TSysAdminCommand::ReturnInfo ? 1 : 3);
        break;
    }
    case TSysAdminCommand::Receive:
    case TSysAdminCommand::StructureReceive:
    case TSysAdminCommand::ReceiveBackup: {
        // One import window serves three commands; only the mode string passed to Open differs.
        const TSysAdminCommand command = maintenance::SysAdminCommand(number);
        TfrmImport window(m_connection, m_ui, m_info, &m_info.CurrentUser, m_folder, this);
        window.Open(command == TSysAdminCommand::Receive              ? QStringLiteral("6")
                    : command == TSysAdminCommand::StructureReceive ? QStringLiteral("8")
                                                                      : QStringLiteral("11"));
        break;
    }
    case TSysAdminCommand::ReceivedList: {
        TDisplayDataReceiveInfoList window(m_connection, m_ui, m_info, &m_info.CurrentUser, m_folder, this);
        window.Execute();
        break;
    }
    case TSysAdminCommand::OtherWindow:
        // These entries only show a not-yet-provided message that names the window's caption for
        // this installation kind.
        m_ui.information(records::NotYetProvided(maintenance::OtherWindowCaption(number, m_info.VersionType)));
        break;
    case TSysAdminCommand::Close:
        // Close goes through reject, so it is refused too while the help window is open.
        reject();
        break;
    case TSysAdminCommand::None:
        break;
    }
}

const meta::TCustomStructure &TFmSysAdmin::views()
{
    // Loading again here keeps views() working even when the structure has not been loaded.
    RunStructure().load(m_connection); // already loaded by the login
    return *RunStructure().Views();
}

void TFmSysAdmin::showInformation(const QString &name, const QString &caption, const QString &text)
{
    // The dialog lives on the stack, and the label, layout and button are its children, so all of
    // them go when the method returns after the modal run.
    QDialog window(this);
    window.setObjectName(name);
    window.setWindowTitle(caption);
    auto *note = new QLabel(text, &window);
    note->setObjectName(QStringLiteral("LblText"));
    note->setAlignment(Qt::AlignCenter);
    note->setMargin(24);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(note);
    auto *ok = new QPushButton(QStringLiteral("确  定"), &window);
    ok->setObjectName(QStringLiteral("btnOk"));
    connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    m_ui.execWindow(window);
}

void TFmSysAdmin::showUser()
{
    m_userPanel->setText(QStringLiteral("当前用户：%1").arg(m_info.CurrentUser.UserName));
    m_unitPanel->setText(QStringLiteral("当前党组织：%1").arg(m_info.CurrentUser.OrgName));
}

void TFmSysAdmin::reject()
{
    // QDialog sends Escape and the title bar's close through reject, so none of them can close the
    // window while the help window is visible.
    const THelpWindow *help = THelpWindow::current();
    if (help && help->isVisible()) {
        m_ui.information(QStringLiteral("请先关闭帮助窗口！"));
        return;
    }
    QDialog::reject();
}
