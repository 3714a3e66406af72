// Whole starts of the program, offscreen, with the user played through the
// scripted UI service: the login window, the server address dialog, the
// shell, and a second start.
#include "support/AppTestSupport.h"
#include "app/Startup.h"
#include "app/ui/StartupWindows.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/WindowControls.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Texts that the startup shows through the UI service; the tests compare them with the record in
// ui.texts().
const QString kConnectFailed = QStringLiteral("数据库服务未启动或连接设置错误");
const QString kWrongLogin = QStringLiteral("输入的登录名和密码不正确，请重新输入！");
const QString kRunning = QStringLiteral("系统已运行！");

// ui records each window and text the startup shows and lets the driveWindows callback act for the
// user in each window; info receives the logged-in user.
class StartupTest : public DatabaseTest {
protected:
    ScriptedUi ui;
    TSystemInfo info;

    // Builds the startup windows and the startup over the installation folder and returns its exit
    // code: 0 after the shell is closed, 1 when no connection or settings could be had.
    int run(const TestInstallation &installation)
    {
        TStartupWindows windows(ui, info);
        return TStartup(installation.path(), ui, windows, info).run();
    }

    // The shell's own page sends "7" to end the run.
    static int closeShell(QObject &shell)
    {
        // The shell's page is looked up by its object name.
        auto *page = &child<QTextBrowser>(shell, QStringLiteral("FlashJacket"));
        if (page)
            emit page->anchorClicked(QUrl(QStringLiteral("fscommand:7?show")));
        // The shell is not ended through this return value; the 0 comes back to driveWindows as
        // the window's result.
        return 0;
    }
};

// A second start of the same installation, in a process of its own: true
// when it said that the system runs and showed no window.
bool secondStartIsRefused(const QString &folder)
{
    // The second start runs in a forked process, so it is a separate running instance while the
    // first one holds the shell open.
    const pid_t child = ::fork();
    if (child == 0) {
        ScriptedUi ui;
        TSystemInfo info;
        TStartupWindows windows(ui, info);
        // Runs a whole start with its own scripted UI, separate from the parent's recording.
        const int code = TStartup(folder, ui, windows, info).run();
        ::_exit(code != 0 && ui.texts() == QStringList{kRunning} && ui.windows().isEmpty() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal is not WIFEXITED and counts as not refused.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(StartupTest, StandAloneStartLogsInAndOpensTheShell)
{
    const TestInstallation installation(databaseName(), TVersionType::vtSingle);
    bool firstStillRuns = false;
    // The daily backup question is answered No before any window is driven.
    ui.answer(IUiService::Answer::No); // the daily backup
    ui.driveWindows([&](QObject &window) {
        if (window.objectName() == QLatin1String("FmLogin")) {
            auto &login = static_cast<QWidget &>(window);
            EXPECT_EQ(login.windowTitle(), QStringLiteral("系统登录"));
            // The login window keeps a fixed size of 625 by 333.
            EXPECT_EQ(login.size(), QSize(625, 333));
            EXPECT_FALSE(child(window, QStringLiteral("LEdtUserID")).isVisible()) << "password only";
            EXPECT_TRUE(child(window, QStringLiteral("LEdtPass")).isVisible());
            saveScreenshot(window, QStringLiteral("login"));
            // A wrong password is rejected and the password field is cleared for the next try.
            EXPECT_EQ(submitLogin(window, QStringLiteral("admin"), QStringLiteral("nimda")), QDialog::Rejected);
            EXPECT_TRUE(child<QLineEdit>(window, QStringLiteral("LEdtPass")).text().isEmpty());
            // The password in upper case is accepted, and the login's result closes this window
            // and lets the shell open.
            return submitLogin(window, QStringLiteral("admin"), QStringLiteral("ADMIN"));
        }
        EXPECT_EQ(window.objectName(), QStringLiteral("frmFlashJacket"));
        EXPECT_EQ(static_cast<QWidget &>(window).windowTitle(), QStringLiteral("Tessaly2005 V2.0"));
        EXPECT_EQ(info.CurrentUser.UserLog, QStringLiteral("admin"));
        saveScreenshot(window, QStringLiteral("shell"));
        // Checked while the shell is open, so the first instance is still alive during the second
        // start.
        EXPECT_TRUE(secondStartIsRefused(installation.path()));
        // Recorded here and checked only after run returns, since the window is gone by then.
        firstStillRuns = static_cast<QWidget &>(window).isVisible();
        return closeShell(window);
    });
    EXPECT_EQ(run(installation), 0);
    EXPECT_TRUE(firstStillRuns);
    EXPECT_EQ(ui.windows(), (QStringList{QStringLiteral("FmLogin"), QStringLiteral("frmFlashJacket")}));
    // One wrong-login text, from the first attempt, follows the backup question.
    EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("是否进行自动备份？"), kWrongLogin}));
    // The successful login's user name is written back to the installation's configuration.
    EXPECT_EQ(installation.configuration().UserName, QStringLiteral("admin"));
}

// Wrong and unknown users are told so and may try again; leaving the login
// ends the run without a shell.
TEST_F(StartupTest, LoginWindowRefusesWrongCredentials)
{
    // A network client whose configured server is reachable, so the login opens directly with the
    // user field already filled.
    const TestInstallation installation(databaseName(), TVersionType::vtNetWorkClient);
    struct Attempt {
        QString userLog;
        QString password;
    };
    // A wrong password, an unknown user, and the admin login in upper case with an empty password:
    // all three must be refused.
    const std::vector<Attempt> attempts = {{"admin", "wrong"}, {"nobody", "admin"}, {"ADMIN", ""}};
    ui.driveWindows([&](QObject &window) {
        EXPECT_EQ(child<QLineEdit>(window, QStringLiteral("LEdtUserID")).text(), QStringLiteral("admin"));
        for (const Attempt &attempt : attempts)
            EXPECT_EQ(submitLogin(window, attempt.userLog, attempt.password), QDialog::Rejected);
        // LblExit leaves the login, and the dialog's result is returned to end the run.
        click(&child(window, QStringLiteral("LblExit")));
        return qobject_cast<QDialog *>(&window)->result();
    });
    EXPECT_EQ(run(installation), 0);
    EXPECT_EQ(ui.texts(), (QStringList{kWrongLogin, kWrongLogin, kWrongLogin}));
    EXPECT_EQ(ui.windows(), QStringList{QStringLiteral("FmLogin")});
    // No user was set, since no attempt got through.
    EXPECT_TRUE(info.CurrentUser.isEmpty());
}

TEST_F(StartupTest, NetworkClientCorrectsItsServerAddress)
{
    const TestInstallation installation(databaseName(), TVersionType::vtNetWorkClient, QStringLiteral("127.0.0.2"));
    ui.driveWindows([&](QObject &window) {
        if (window.objectName() == QLatin1String("fmSetNetCondition")) {
            auto *ip = &child<QLineEdit>(window, QStringLiteral("edtIp"));
            EXPECT_EQ(ip->text(), QStringLiteral("127.0.0.2"));
            ip->clear();
            // An empty address is refused with a message and the dialog stays open.
            click(&child(window, QStringLiteral("btnOk")));
            EXPECT_EQ(ui.texts().last(), QStringLiteral("请先输入IP地址!"));
            ip->setText(QStringLiteral("localhost"));
            // With localhost the connection succeeds and the login window follows.
            click(&child(window, QStringLiteral("btnOk")));
            return qobject_cast<QDialog *>(&window)->result();
        }
        if (window.objectName() == QLatin1String("FmLogin"))
            return submitLogin(window, QStringLiteral("admin"), QStringLiteral("admin"));
        EXPECT_EQ(static_cast<QWidget &>(window).windowTitle(), QStringLiteral("Tessaly2005 网络版客户端"));
        return closeShell(window);
    });
    EXPECT_EQ(run(installation), 0);
    EXPECT_EQ(ui.windows(), (QStringList{"fmSetNetCondition", "FmLogin", "frmFlashJacket"}));
    EXPECT_EQ(ui.texts(), (QStringList{kConnectFailed, QStringLiteral("请先输入IP地址!")}));
    // The corrected address is saved in the configuration.
    EXPECT_EQ(installation.configuration().ServerName, QStringLiteral("localhost"));
}

// Cancelling the address dialog, or closing it by its frame, ends the run;
// a stand-alone installation never shows the dialog.
TEST_F(StartupTest, AnUnreadableStatisticsIniIsAMessageNotAnAbort)
{
    const TestInstallation installation(databaseName(), TVersionType::vtSingle);
    // With the ini removed and a folder of the same name in its place, reading statistics.ini
    // fails.
    installation.removeIni();
    ASSERT_TRUE(QDir(installation.path()).mkdir(QStringLiteral("statistics.ini")));
    // The run ends with 1 after a single message naming the file, before any window is shown.
    EXPECT_EQ(run(installation), 1);
    ASSERT_EQ(ui.texts().size(), 1);
    EXPECT_TRUE(ui.texts().front().contains(QStringLiteral("statistics.ini"))) << ui.texts().front().toStdString();
    EXPECT_TRUE(ui.windows().isEmpty());
}

TEST_F(StartupTest, WithoutAConnectionTheRunEnds)
{
    struct Case {
        TVersionType kind;
        QString button; // empty: closed by the frame
        QStringList windows;
    };
    const std::vector<Case> cases = {
        {TVersionType::vtNetWorkClient, QStringLiteral("btnCancel"), {"fmSetNetCondition"}},
        {TVersionType::vtNetWorkServer, QString(), {"fmSetNetCondition"}},
        {TVersionType::vtSingle, QString(), {}},
    };
    for (const Case &c : cases) {
        // A fresh ScriptedUi for each case, so texts and windows of earlier cases are not counted.
        ui = ScriptedUi();
        const TestInstallation installation(databaseName(), c.kind, QStringLiteral("127.0.0.2"));
        ui.driveWindows([&](QObject &window) {
            // An empty button name means the dialog is closed through its frame.
            if (c.button.isEmpty())
                static_cast<QWidget &>(window).close();
            else
                click(&child(window, c.button));
            return qobject_cast<QDialog *>(&window)->result();
        });
        // Every kind ends with 1; the stand-alone kind never shows the address dialog, and every
        // kind shows kConnectFailed once.
        EXPECT_EQ(run(installation), 1);
        EXPECT_EQ(ui.windows(), c.windows) << versionTypeName(c.kind).toStdString();
        EXPECT_EQ(ui.texts(), QStringList{kConnectFailed});
        // Leaving without a new address keeps the configured one.
        EXPECT_EQ(installation.configuration().ServerName, QStringLiteral("127.0.0.2"));
    }
}

} // namespace
