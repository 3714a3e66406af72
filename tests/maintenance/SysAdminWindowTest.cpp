// The system maintenance window: its menu per installation kind, the
// dispatcher over the maintenance routines, backup and restore windows, the
// report program's refusal and the help window's hold on closing.
#include "maintenance/ReportProgramCheck.h"
#include "maintenance/ui/FmSysAdmin.h"
#include "platform/Database.h"
#include "platform/ui/HelpWindow.h"
#include "support/AppTestSupport.h"
#include "support/RunningReportProgram.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/TestInstallation.h"
#include "support/WindowControls.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// Seeds two units and two persons, each with a C09 row, so the data has nothing for the repair to
// find. The user sits in branch 001.001 under 001, so a restore can be seen moving them to the top
// unit.
class SysAdminWindowTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db().exec(QStringLiteral(
            "INSERT INTO D01 (D0107, D0101, D0127) VALUES ('001', '总支', ''), ('001.001', '一支部', '001');"
            "INSERT INTO A01 (A0000, A0101, A0160, A0159) VALUES"
            " ('p1', '张三', '001.001', '5'), ('p2', '李四', '001.001', '4');"
            "INSERT INTO C09 (A0000, C0921) VALUES ('p1', ''), ('p2', '')"));
        info.CurrentUser.UserName = QStringLiteral("管理员");
        info.CurrentUser.PartyOrgID = QStringLiteral("001.001");
        info.CurrentUser.OrgName = QStringLiteral("一支部");
        info.CurrentUser.ParentOrgCode = QStringLiteral("001");
    }
    // Sets the kind on both the system info and a new TestInstallation before building the window,
    // because the window takes both. This replaces any earlier installation, and the window gets a
    // database name and path that match the kind.
    std::unique_ptr<TFmSysAdmin> window(TVersionType kind = TVersionType::vtSingle)
    {
        info.VersionType = kind;
        installation = std::make_unique<TestInstallation>(databaseName(), kind);
        return std::make_unique<TFmSysAdmin>(
            db(), installation->configuration(), installation->path(), ui, info, reportProgram);
    }
    QAction *action(QObject &window, int number)
    {
        return &child<QAction>(window, QStringLiteral("Action%1").arg(number));
    }
    // Snapshots only D01, A01 and C09, the tables this fixture seeds.
    QString state()
    {
        QString all;
        for (const char *table : {"D01", "A01", "C09"})
            all += db().scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY t::text) FROM %1 t")
                                   .arg(QLatin1String(table)))
                       .toString()
                + QLatin1Char('\n');
        return all;
    }
    // This is the folder under the installation path where a backup from the menu is expected to
    // land.
    QString backupFolder() const { return QDir(installation->path()).filePath(QStringLiteral("信息输出/备份信息")); }

    ScriptedUi ui;
    TSystemInfo info;
    // Shared with the window, which checks it before backup, restore and initialisation.
    maintenance::TReportProgramProcess reportProgram;
    std::unique_ptr<TestInstallation> installation;
};

TEST_F(SysAdminWindowTest, MenuFollowsTheInstallationKind)
{
    const int clientLacks[] = {2422, 2424, 2426, 2427, 2461};
    for (TVersionType kind : {TVersionType::vtSingle, TVersionType::vtNetWorkClient, TVersionType::vtNetWorkServer}) {
        const auto sysAdmin = window(kind);
        const bool client = kind == TVersionType::vtNetWorkClient;
        const std::string what = versionTypeName(kind).toStdString();
        EXPECT_EQ(sysAdmin->windowTitle(), QStringLiteral("系统维护"));
        for (int number : clientLacks) {
            // Each entry has both a menu item named "Menu<n>" and an action named "Action<n>", and
            // both must follow the kind.
            QAction *entry = &child<QAction>(*sysAdmin, QStringLiteral("Menu%1").arg(number));
            ASSERT_NE(entry, nullptr) << what << " " << number;
            EXPECT_EQ(entry->isVisible(), !client) << what << " " << number;
            EXPECT_EQ(action(*sysAdmin, number)->isVisible(), !client) << what << " " << number;
        }
        // The backup group of a single database gives way on a client to the
        // network backup, and the transfers are not a server's.
        EXPECT_EQ(sysAdmin->findChild<QMenu *>(QStringLiteral("Menu244"))->menuAction()->isVisible(), !client) << what;
        // The transfer group is shown only for a single installation.
        EXPECT_EQ(sysAdmin->findChild<QMenu *>(QStringLiteral("Menu241"))->menuAction()->isVisible(),
            kind == TVersionType::vtSingle)
            << what;
        EXPECT_EQ(action(*sysAdmin, 2471)->text().trimmed(),
            kind == TVersionType::vtNetWorkServer ? QStringLiteral("权限管理") : QStringLiteral("修改密码"))
            << what;
    }
}

TEST_F(SysAdminWindowTest, EntriesOfWindowsStillToComeSaySo)
{
    // The server kind is used because on it entry 2471 is the rights-management entry, not the
    // password change.
    const auto sysAdmin = window(TVersionType::vtNetWorkServer);
    const struct {
        int number;
        const char *message;
    } cases[] = {{2451, "“代码维护”将在后续版本中提供。"}, {2453, "“信息集维护”将在后续版本中提供。"},
        {2471, "“权限管理”将在后续版本中提供。"}};
    // Each entry that is still to come only shows its message and opens no window.
    for (const auto &c : cases) {
        action(*sysAdmin, c.number)->trigger();
        EXPECT_EQ(ui.texts().last(), QString::fromUtf8(c.message)) << c.number;
    }
    EXPECT_TRUE(ui.windows().isEmpty());
    // Any window shown from here on is checked for a LblText label and closed by returning 0.
    ui.driveWindows([](QObject &shown) {
        EXPECT_NE(shown.findChild<QLabel *>(QStringLiteral("LblText")), nullptr);
        return 0;
    });
    // 2482 and 2485 open FmSupport and FmAbout, and ui.windows records them in the order shown.
    action(*sysAdmin, 2482)->trigger();
    action(*sysAdmin, 2485)->trigger();
    EXPECT_EQ(ui.windows(), (QStringList{QStringLiteral("FmSupport"), QStringLiteral("FmAbout")}));
}

// The exchange entries open the export and receive windows (each closed at
// once here; the windows themselves are tested with the exchange).
TEST_F(SysAdminWindowTest, ExchangeEntriesOpenTheirWindows)
{
    const auto sysAdmin = window(TVersionType::vtSingle);
    QStringList titles;
    // Every window shown is recorded as objectName:title and closed at once by returning 0.
    ui.driveWindows([&titles](QObject &shown) {
        titles << shown.objectName() + QLatin1Char(':') + shown.property("windowTitle").toString();
        return 0;
    });
    for (const int number : {2461, 2454, 2455, 2463})
        action(*sysAdmin, number)->trigger();
    ASSERT_EQ(titles.size(), 4);
    // The export window's title is checked only by its prefix.
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("fmExportInfo:信息上报"))) << titles[0].toStdString();
    EXPECT_EQ(titles.mid(1), (QStringList{QStringLiteral("frmSendArchitect:信息集下发"),
                                 QStringLiteral("frmImport:信息集接收"), QStringLiteral("frmImport:信息接收")}));
    // None of these entries may fall back to the still-to-come message.
    for (const QString &text : ui.texts())
        EXPECT_FALSE(text.contains(QStringLiteral("后续版本"))) << text.toStdString();
}

TEST_F(SysAdminWindowTest, InitialisationCancelledAtEitherQuestionChangesNothing)
{
    const auto sysAdmin = window();
    const QString before = state();
    for (int cancelAt : {0, 1}) {
        // A fresh ScriptedUi for each case makes the text count reflect only this trigger.
        ui = ScriptedUi();
        for (int i = 0; i < cancelAt; ++i)
            ui.answer(IUiService::Answer::Ok);
        ui.answer(IUiService::Answer::Cancel);
        action(*sysAdmin, 2424)->trigger();
        EXPECT_EQ(ui.texts().size(), cancelAt + 1);
        EXPECT_EQ(state(), before) << cancelAt;
        EXPECT_EQ(info.CurrentUser.PartyOrgID, QStringLiteral("001.001"));
    }
    ui = ScriptedUi();
    ui.answer(IUiService::Answer::Ok);
    ui.answer(IUiService::Answer::Ok);
    action(*sysAdmin, 2424)->trigger();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("初始化成功！"));
    // Three newlines means D01, A01 and C09 are all empty.
    EXPECT_EQ(state(), QStringLiteral("\n\n\n"));
    EXPECT_EQ(info.CurrentUser.PartyOrgID, QString());
}

// Backup, restore and initialisation wait for the report program to be
// closed, and never end it.
TEST_F(SysAdminWindowTest, RunningReportProgramRefusesAndIsLeftAlone)
{
    const auto sysAdmin = window();
    const QString before = state();
    // Starts a process that reportProgram must detect as the running report program.
    RunningReportProgram running;
    ASSERT_TRUE(reportProgram.isRunning());
    const struct {
        int number;
        const char *work;
    } cases[] = {{2441, "信息备份"}, {2442, "信息恢复"}, {2424, "初始化"}};
    for (const auto &c : cases) {
        action(*sysAdmin, c.number)->trigger();
        EXPECT_EQ(ui.texts().last(),
            QStringLiteral("如果要进行“%1”请先关闭“统计报表”模块！！").arg(QString::fromUtf8(c.work)));
    }
    // Three texts in all means each entry showed only its refusal and asked nothing.
    EXPECT_EQ(ui.texts().size(), 3) << "no question was asked";
    EXPECT_TRUE(ui.windows().isEmpty());
    EXPECT_EQ(state(), before);
    // The refusals must leave the report program's process running.
    EXPECT_TRUE(running.running());
}

TEST_F(SysAdminWindowTest, BackupAndRestoreFromTheMenuMoveTheUserToTheRestoredTopUnit)
{
    const auto sysAdmin = window();
    const QString before = state();
    QString backupFile;
    // One driver serves both dialogs. The backup dialog records its proposed path and confirms it.
    // The restore dialog is given that path through choosePath, has btnSave pressed with an Ok
    // queued for the question that follows, and is then confirmed. The dialog's result is passed
    // back as the window's outcome.
    ui.driveWindows([&](QObject &shown) {
        auto &dialog = *qobject_cast<QDialog *>(&shown);
        if (shown.objectName() == QLatin1String("FmBackupData")) {
            backupFile = child<QLineEdit>(shown, QStringLiteral("edtPath")).text();
        } else {
            ui.choosePath(backupFile);
            click(&child(shown, QStringLiteral("btnSave")));
            ui.answer(IUiService::Answer::Ok);
        }
        click(&child(shown, QStringLiteral("btnOk")));
        return dialog.result();
    });
    action(*sysAdmin, 2441)->trigger();
    ASSERT_TRUE(QFileInfo(backupFile).isFile()) << ui.texts().join('\n').toStdString();
    // The backup file must be written in backupFolder.
    EXPECT_EQ(QFileInfo(backupFile).absolutePath(), QFileInfo(backupFolder()).absoluteFilePath());

    // Persons are deleted so that the restore has to bring them back.
    db().exec(QStringLiteral("DELETE FROM C09; DELETE FROM A01"));
    action(*sysAdmin, 2442)->trigger();
    EXPECT_EQ(ui.windows(), (QStringList{QStringLiteral("FmBackupData"), QStringLiteral("FrResumeData")}));
    EXPECT_EQ(state(), before) << ui.texts().join('\n').toStdString();
    // After the restore the user moves to the top unit 001, which has no parent code.
    EXPECT_EQ(info.CurrentUser.PartyOrgID, QStringLiteral("001"));
    EXPECT_EQ(info.CurrentUser.OrgName, QStringLiteral("总支"));
    EXPECT_EQ(info.CurrentUser.ParentOrgCode, QString());
    // Collects the texts of the status bar's labels to check the unit it shows.
    const QStringList panels = [&] {
        QStringList texts;
        for (const QLabel *panel :
            sysAdmin->findChild<QWidget *>(QStringLiteral("StatusBar1"))->findChildren<QLabel *>())
            texts << panel->text();
        return texts;
    }();
    EXPECT_TRUE(panels.contains(QStringLiteral("当前党组织：总支"))) << panels.join('|').toStdString();
}

TEST_F(SysAdminWindowTest, QuickTidyThroughTheMenu)
{
    const auto sysAdmin = window();
    ui.answer(IUiService::Answer::Ok);
    action(*sysAdmin, 2422)->trigger();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("信息整理完成！"));
    // A reltuples value of 2 shows that A01, with its two persons, was analysed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT reltuples::int FROM pg_class WHERE relname = 'a01'")).toInt(), 2);
}

TEST_F(SysAdminWindowTest, ClosingWaitsForTheHelpWindow)
{
    const auto sysAdmin = window();
    // Links the source help folder into the installation so the help window can find its files.
    QFile::link(QDir(QStringLiteral(TESSALY_SOURCE_DIR)).filePath(QStringLiteral("help")),
        QDir(installation->path()).filePath(QStringLiteral("help")));
    sysAdmin->show();
    saveScreenshot(*sysAdmin, QStringLiteral("sys-admin"));
    action(*sysAdmin, 2481)->trigger();
    ASSERT_NE(THelpWindow::current(), nullptr) << ui.texts().join('\n').toStdString();
    ASSERT_TRUE(THelpWindow::current()->isVisible());
    // Entry 2423 closes the window, but it is refused while the help window is open.
    action(*sysAdmin, 2423)->trigger();
    EXPECT_EQ(ui.texts().last(), QStringLiteral("请先关闭帮助窗口！"));
    EXPECT_TRUE(sysAdmin->isVisible());
    // Once help is closed, the same entry hides the window.
    CloseHelp();
    action(*sysAdmin, 2423)->trigger();
    EXPECT_FALSE(sysAdmin->isVisible());
}

} // namespace
