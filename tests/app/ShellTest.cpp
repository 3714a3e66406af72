// The main shell: its commands, the report program, and the shell window
// with its page.
#include "support/AppTestSupport.h"
#include "app/DataModule.h"
#include "app/ReportProgram.h"
#include "app/Shell.h"
#include "app/ui/FlashJacket.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "support/WindowControls.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTest>
#include <QTextCursor>
#include <QThread>

namespace {

// Exact text the shell reports when a command that needs organisations runs on a database without
// any. The table test compares the whole of ui.texts() against it.
const QString kNoOrganisations = QStringLiteral("系统没有组织信息,请先录入组织信息！");

// Records what the commands ask of the shell window.
class RecordingHost : public IShellHost {
public:
    // One entry per openScreen call, in call order: the screen's class name, with " modal"
    // appended for a modal screen, e.g. "TfmStatReports modal".
    QStringList opened;
    // Set by closeShell. The table test then compares "close" instead of the joined list of opened
    // screens.
    bool closed = false;
    void openScreen(const TShellScreen &screen) override
    {
        opened << screen.className + (screen.modal ? QStringLiteral(" modal") : QString());
    }
    void closeShell() override { closed = true; }
};

// An executable script in the folder.
void writeScript(const QString &path, const QByteArray &body)
{
    QFile script(path);
    // ASSERT_TRUE works only in a function returning void. On failure it returns from this helper,
    // not from the calling test.
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The shebang is prepended so that starting the file by its path runs the body through
    // /bin/sh.
    script.write("#!/bin/sh\n" + body);
    script.close();
    // Owner-only permissions including execute; without the execute bit the file could not be
    // started by its path.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Fixture holding the recording UI, the system info and the host that every TShell built by
// shell() is given. Tests reset ui and host between steps so each check sees only the latest
// command.
class ShellTest : public DatabaseTest {
protected:
    ScriptedUi ui;
    TSystemInfo info;
    RecordingHost host;

    // The kind is written into info before construction, so the TShell is built with it. The
    // folder defaults to an empty string.
    TShell shell(TVersionType kind, const QString &folder = QString())
    {
        info.VersionType = kind;
        return TShell(db(), folder, ui, info, host);
    }
};

TEST_F(ShellTest, CommandsDoWhatTheTableSays)
{
    struct Case {
        TVersionType kind;
        QString command;
        QString args;
        bool organisations;
        QString opened; // screen, " modal" when modal, "close" for closing
        QString message;
    };
    const auto single = TVersionType::vtSingle;
    const auto client = TVersionType::vtNetWorkClient;
    // Order matters: the organisation row is inserted once, before the first case that wants it,
    // and never removed. So every case expecting kNoOrganisations must come before that case.
    // Arguments other than "show", and commands outside 1 to 7, must open nothing and say nothing.
    const std::vector<Case> cases = {
        {single, "1", "show", false, "TfmOrgManage", {}},
        {single, "2", "show", false, {}, kNoOrganisations},
        {single, "3", "show", false, {}, kNoOrganisations},
        {single, "4", "show", false, {}, kNoOrganisations},
        {single, "2", "show", true, "TfmPMManage", {}},
        {single, "3", "show", true, "TfmAppPMManage", {}},
        {single, "4", "show", true, "TfmStatReports modal", {}},
        {single, "5", "show", false, "TFrmRptDesign modal", {}},
        {TVersionType::vtNetWorkServer, "5", "show", false, "TFrmRptDesign modal", {}},
        {TVersionType::vtArea, "5", "show", false, "TFrmRptDesign modal", {}},
        {client, "5", "show", false, "TFmSysAdmin modal", {}},
        {single, "6", "show", false, "TFmSysAdmin modal", {}},
        {client, "6", "show", false, "TFmSysAdmin modal", {}},
        {single, "7", "show", false, "close", {}},
        {single, "1", "hide", false, {}, {}},
        {single, "7", "", false, {}, {}},
        {single, "8", "show", false, {}, {}},
        {single, "0", "show", false, {}, {}},
        {single, "x", "show", false, {}, {}},
    };
    bool organisations = false;
    for (const Case &c : cases) {
        if (c.organisations && !organisations) {
            insertOrganisation(db(), QStringLiteral("001"), QStringLiteral("中共测试市委员会"), QString());
            organisations = true;
        }
        // Fresh recorders for each case, so the comparisons below see only this case's effects.
        host = RecordingHost();
        ui = ScriptedUi();
        if (c.opened == QLatin1String("TfmStatReports modal") && TReportProgram::isRunning())
            continue; // another test's report program runs on the machine: "4" says so instead
        shell(c.kind).command(c.command, c.args);
        // Label for failure output: the kind's name, a space, then e.g. "4?show" for command "4"
        // with argument "show".
        const QString what = versionTypeName(c.kind) + QLatin1Char(' ') + c.command + QLatin1Char('?') + c.args;
        // A close takes precedence. When closeShell was called, "close" is compared instead of the
        // opened screens joined by commas.
        EXPECT_EQ(host.closed ? QStringLiteral("close") : host.opened.join(QLatin1Char(',')), c.opened)
            << what.toStdString();
        // Either no text at all or exactly the one expected message.
        EXPECT_EQ(ui.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << what.toStdString();
    }
}

// Both functions are static, so captions and page paths depend only on the kind and the folder,
// not on a database.
TEST_F(ShellTest, CaptionsAndPagesFollowTheKind)
{
    struct Case {
        TVersionType kind;
        QString caption;
        QString page;
    };
    const std::vector<Case> cases = {
        {TVersionType::vtSingle, "Tessaly2005 V2.0", "vtSingle.html"},
        {TVersionType::vtNetWorkClient, "Tessaly2005 网络版客户端", "vtNetWorkClient.html"},
        {TVersionType::vtNetWorkServer, "Tessaly2005 网络版服务器端", "vtNetWorkServer.html"},
        {TVersionType::vtArea, "Tessaly网络版", "vtArea.html"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TShell::caption(c.kind), c.caption);
        // The page lies under FlashForm/Jacket of the folder and is named after the kind. The
        // non-ASCII folder name must come back unchanged.
        EXPECT_EQ(TShell::pagePath(QStringLiteral("/opt/安装"), c.kind),
                  QStringLiteral("/opt/安装/FlashForm/Jacket/") + c.page);
    }
}

// "sumora" gets one argument, organisation&&kind&&login name, and is not
// started again while it runs; without it this system's own statistics and
// reports are offered (no dead end telling the program is missing).
TEST_F(ShellTest, ReportProgramIsStartedByNameWithOneArgument)
{
    // Without an organisation, "4" reports kNoOrganisations (see the table test) before any
    // program is looked for.
    insertOrganisation(db(), QStringLiteral("001"), QStringLiteral("中共测试市委员会"), QString());
    // Empty at first, so the first "4" finds no sumora in the folder.
    QTemporaryDir folder;
    info.CurrentUser.PartyOrgID = QStringLiteral("001.002");
    info.CurrentUser.UserLog = QStringLiteral("clerk");

    // With no program present, the shell opens its own statistics screen modally and says nothing.
    shell(TVersionType::vtNetWorkServer, folder.path()).command(QStringLiteral("4"), QStringLiteral("show"));
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(host.opened, QStringList{QStringLiteral("TfmStatReports modal")});
    host = RecordingHost();

    const QString received = folder.filePath(QStringLiteral("received"));
    // The script writes its argument count, its first argument and its working directory. Writing
    // to a .part file and renaming it makes received appear only once complete, so the wait below
    // never reads half a line.
    writeScript(folder.filePath(QStringLiteral("sumora")),
                "printf '%s|%s|%s' \"$#\" \"$1\" \"$(pwd)\" > received.part && mv received.part received\n");
    ui = ScriptedUi();
    // The same command with the program present: no screen is opened and no message is shown.
    shell(TVersionType::vtNetWorkServer, folder.path()).command(QStringLiteral("4"), QStringLiteral("show"));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(host.opened.isEmpty());
    // The program runs on its own; wait for what it wrote.
    for (QDeadlineTimer deadline(30000); !QFile::exists(received) && !deadline.hasExpired();)
        QThread::msleep(20);
    // If the 30-second wait ended without the file, this open fails and stops the test.
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // E.g. "1|001.002&&vtNetWorkServer&&clerk|/tmp/x": one argument made of organisation, kind
    // name and login joined by "&&", and the program started in the installation folder. The
    // canonical path absorbs symbolic links in the temporary folder's path.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("1|001.002&&vtNetWorkServer&&clerk|") + QDir(folder.path()).canonicalPath());
}

TEST_F(ShellTest, RunningReportProgramIsLeftAlone)
{
    // Needed so "4" gets past the organisation check to the program check.
    insertOrganisation(db(), QStringLiteral("001"), QStringLiteral("中共测试市委员会"), QString());
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("sumora"));
    // The script keeps running as itself: an exec would rename the process
    // and the check would race with it.
    writeScript(program, "while :; do sleep 1; done\n");
    // Started directly, not through the shell, so it is already running before the command is
    // given.
    QProcess running;
    running.start(program, {});
    ASSERT_TRUE(running.waitForStarted());
    // Detection must see the script before the command runs, or the expectations below would prove
    // nothing.
    EXPECT_TRUE(TReportProgram::isRunning());

    // The folder holds the same sumora, yet the shell must not start it a second time.
    shell(TVersionType::vtSingle, folder.path()).command(QStringLiteral("4"), QStringLiteral("show"));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("报表程序已运行！")});
    EXPECT_EQ(running.state(), QProcess::Running) << "never killed by name";
    // Kill and reap the loop. Otherwise it keeps running and makes TReportProgram::isRunning()
    // true for later tests, which then skip cases or expect the message.
    running.kill();
    running.waitForFinished();
}

// The shell window: its page sends the seven commands, the screens open,
// and a missing page is reported.
TEST_F(ShellTest, ShellPageLinksSendTheCommands)
{
    // A single-user installation for this test's database; its path is used by the data module,
    // and its FlashForm entry is removed at the end.
    const TestInstallation installation(databaseName(), TVersionType::vtSingle);
    TDMComPty dataModule(installation.path(), ui, info);
    dataModule.wait = [](int) {};
    // The windows below are built on the data module, so it must be created first.
    ASSERT_TRUE(dataModule.create());
    // Lets "2" open its screen instead of reporting kNoOrganisations.
    insertOrganisation(db(), QStringLiteral("001"), QStringLiteral("中共测试市委员会"), QString());

    // Every kind's page must offer the same seven command links.
    for (TVersionType kind : {TVersionType::vtSingle, TVersionType::vtNetWorkClient, TVersionType::vtNetWorkServer,
                              TVersionType::vtArea}) {
        TfrmFlashJacket window(dataModule, ui, info);
        ASSERT_TRUE(window.open(kind)) << versionTypeName(kind).toStdString();
        EXPECT_EQ(window.windowTitle(), TShell::caption(kind));
        // child() comes from the window helpers and returns a reference; its address is checked
        // against null before use.
        auto *page = &child<QTextBrowser>(window, QStringLiteral("FlashJacket"));
        ASSERT_NE(page, nullptr);
        // Collects each distinct link target from every text fragment of every block. A link split
        // into several fragments, or shown twice, counts once.
        QStringList links;
        for (QTextBlock block = page->document()->begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QString href = fragment.fragment().charFormat().anchorHref();
                if (!href.isEmpty() && !links.contains(href))
                    links << href;
            }
        // Sorted, so the order of the tiles on the page does not matter.
        links.sort();
        // Exactly these seven targets: none missing and no other.
        EXPECT_EQ(links, (QStringList{"fscommand:1?show", "fscommand:2?show", "fscommand:3?show", "fscommand:4?show",
                                      "fscommand:5?show", "fscommand:6?show", "fscommand:7?show"}))
            << versionTypeName(kind).toStdString();
    }

    TfrmFlashJacket window(dataModule, ui, info);
    ASSERT_TRUE(window.open(TVersionType::vtSingle));
    window.show();
    auto *page = window.findChild<QTextBrowser *>(QStringLiteral("FlashJacket"));
    // The callback records the window title of each screen passed to it and returns 0.
    QStringList titles;
    ui.driveWindows([&](QObject &screen) {
        titles << qobject_cast<QWidget *>(&screen)->windowTitle();
        return 0;
    });
    // anchorClicked is emitted directly, as the browser does for an activated link, with no mouse
    // input involved.
    for (const char *command : {"2", "5"})
        emit page->anchorClicked(QUrl(QStringLiteral("fscommand:%1?show").arg(QLatin1String(command))));
    // Object names of the opened screens, in the order of the clicks.
    EXPECT_EQ(ui.windows(), (QStringList{QStringLiteral("fmPMManage"), QStringLiteral("FrmRptDesign")}));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("党员信息管理"), QStringLiteral("报表设计")}));
    emit page->anchorClicked(QUrl(QStringLiteral("fscommand:7?show")));
    // Command "7" closes the shell window, which is then no longer visible.
    EXPECT_FALSE(window.isVisible());

    // Every tile answers a click of the mouse, on its text or anywhere else
    // on it: the screens open, without a report program this system's own
    // statistics and reports.
    TfrmFlashJacket clicked(dataModule, ui, info);
    ASSERT_TRUE(clicked.open(TVersionType::vtSingle));
    // A fixed size, and processEvents so the page is laid out. Without them cursorRect would not
    // give the real positions the clicks below rely on.
    clicked.resize(1024, 700);
    clicked.show();
    QCoreApplication::processEvents();
    auto *tiles = clicked.findChild<QTextBrowser *>(QStringLiteral("FlashJacket"));
    // Finds the first fragment carrying href and places a cursor one character into it, so its
    // rectangle lies within the link text. It then clicks the rectangle's centre, moved by
    // besideText, on the viewport, the widget that receives a scroll area's mouse events. Returns
    // false when the page has no such link.
    const auto click = [&](const QString &href, const QPoint &besideText) {
        for (QTextBlock block = tiles->document()->begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (fragment.fragment().charFormat().anchorHref() == href) {
                    QTextCursor at(tiles->document());
                    at.setPosition(fragment.fragment().position() + 1);
                    const QPoint point = tiles->cursorRect(at).center() + besideText;
                    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, point);
                    return true;
                }
        return false;
    };
    // For each tile: the command, the object name of the screen it should open and, for "4" only,
    // the message shown instead when a report program is already running.
    const struct {
        const char *command, *window, *message;
    } tiles_[] = {{"4", "fmStatReports", "报表程序已运行！"}, {"5", "FrmRptDesign", nullptr},
        {"6", "FmSysAdmin", nullptr}};
    // On the text, and in the tile's margin above it and left of it.
    for (const QPoint beside : {QPoint(0, 0), QPoint(0, -16), QPoint(-30, 0)})
        for (const auto &tile : tiles_) {
            // The offsets are none, 16 pixels up and 30 pixels left; the last two land beside the
            // text but must still hit the tile. The trace number encodes the offset: (0,-16) gives
            // -1600, (-30,0) gives -30.
            SCOPED_TRACE(beside.y() * 100 + beside.x());
            // Windows and messages accumulate over all clicks, so counts are taken before each
            // click and only the increase is checked.
            const auto windows = ui.windows().size();
            const auto messages = ui.messages().size();
            // A report program running on the machine (another test's) is
            // left alone and said instead.
            const bool running = tile.message && TReportProgram::isRunning();
            ASSERT_TRUE(click(QStringLiteral("fscommand:%1?show").arg(QLatin1String(tile.command)), beside))
                << tile.command;
            if (!running) {
                // Exactly one new screen per click, and it is the expected one.
                ASSERT_EQ(ui.windows().size(), windows + 1) << tile.command;
                EXPECT_EQ(ui.windows().last(), QLatin1String(tile.window));
            } else {
                ASSERT_EQ(ui.messages().size(), messages + 1) << tile.command;
                EXPECT_TRUE(ui.texts().last().contains(QString::fromUtf8(tile.message)))
                    << ui.texts().last().toStdString();
            }
        }

    // With the FlashForm entry gone from the installation, open must fail and report the single
    // warning checked below.
    QFile::remove(QDir(installation.path()).filePath(QStringLiteral("FlashForm")));
    // A fresh UI so the warning below is the only message counted.
    ui = ScriptedUi();
    TfrmFlashJacket without(dataModule, ui, info);
    EXPECT_FALSE(without.open(TVersionType::vtSingle));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().first().caption, QStringLiteral("警告"));
    EXPECT_EQ(ui.messages().first().text, QStringLiteral("系统无法找到主界面！"));
}

// "6" (and "5" on a network client) opens system maintenance itself, with
// its menu, modally over the shell.
TEST_F(ShellTest, CommandSixOpensSystemMaintenance)
{
    // A network-client installation, the kind on which "5" also opens system maintenance (see the
    // table test).
    const TestInstallation installation(databaseName(), TVersionType::vtNetWorkClient);
    TDMComPty dataModule(installation.path(), ui, info);
    dataModule.wait = [](int) {};
    ASSERT_TRUE(dataModule.create());
    TfrmFlashJacket shell(dataModule, ui, info);
    ASSERT_TRUE(shell.open(TVersionType::vtNetWorkClient));
    shell.show();
    QStringList opened;
    // For each screen shown, records its C++ class name, its title and the text of its Action24101
    // action. "no menu" is recorded when that action is absent, so the entry shows whether the
    // screen's menu was built.
    ui.driveWindows([&](QObject &window) {
        auto *backup = window.findChild<QAction *>(QStringLiteral("Action24101"));
        opened << QString::fromLatin1(window.metaObject()->className()) + QLatin1Char(' ')
                + qobject_cast<QWidget *>(&window)->windowTitle() + QLatin1Char(' ')
                + (backup ? backup->text().trimmed() : QStringLiteral("no menu"));
        return 0;
    });
    auto *page = shell.findChild<QTextBrowser *>(QStringLiteral("FlashJacket"));
    // "6" first, then "5"; both must open the same screen.
    for (const char *command : {"6", "5"})
        emit page->anchorClicked(QUrl(QStringLiteral("fscommand:%1?show").arg(QLatin1String(command))));
    // Two identical entries: both commands opened TFmSysAdmin with its menu.
    EXPECT_EQ(opened, QStringList(2, QStringLiteral("TFmSysAdmin 系统维护 信息备份")));
    // Neither command shows a message on this kind.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.texts().join('|').toStdString();
}

} // namespace
