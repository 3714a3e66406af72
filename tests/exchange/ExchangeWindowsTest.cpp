// The export and receive windows, offscreen with the scripted UI service:
// a return written by the export window on HIGH is received by the receive
// window on LOW; wrong packages and wrong choices are refused with their
// messages.
#include "ExchangeFixture.h"

#include "codes/ui/FastTreeView.h"
#include "context/SystemInfo.h"
#include "exchange/UnitExport.h"
#include "exchange/ui/ExportInfo.h"
#include "exchange/ui/Import.h"
#include "exchange/ui/SendArchitect.h"
#include "exchange/ui/DisplayDataReceiveInfoList.h"
#include "exchange/ReceivedPackages.h"
#include "packages/Package.h"
#include "packages/PackageInfo.h"
#include "support/WindowControls.h"
#include "support/AppTestSupport.h"
#include "support/ScriptedUi.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Ticks the unit in the organisation chooser and confirms it.
int ChooseUnit(QObject &window, const QString &code)
{
    // Checks that the shown window is the organisation chooser, finds the node for code in its
    // tree, ticks it through the model's check-state role and presses OK; the Accepted returned
    // here is what driveWindows gets back for the chooser, whatever the dialog itself recorded.
    EXPECT_EQ(window.objectName(), QStringLiteral("frmChoosePartyOrg"));
    auto &tree = child<TFastTreeView>(window, QStringLiteral("tvOrg"));
    const QModelIndex node = tree.FindNode(code);
    EXPECT_TRUE(node.isValid()) << code.toStdString();
    tree.model()->setData(node, Qt::Checked, Qt::CheckStateRole);
    press(window, QStringLiteral("btnOk"));
    return int(QDialog::Accepted);
}

} // namespace

// Runs the real windows against the HIGH and LOW databases of ExchangeTest with one scripted UI
// service for every window of a test, so each test queues its answers in ui before the window runs
// and reads the shown texts from ui afterwards.
class ExchangeWindowsTest : public ExchangeTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, since the lines below already query high() for the root's
        // name.
        ExchangeTest::SetUp();
        highInfo.CurrentUser.PartyOrgID = root;
        highInfo.CurrentUser.OrgName =
            high().scalar("SELECT D0101 FROM D01 WHERE D0107 = :R", {{":R", root}}).toString();
        // A system user; the refusal test below sets this back to 0 before exporting the root.
        highInfo.CurrentUser.IsSystem = 1;
    }
    QString unitName() { return high().scalar("SELECT D0101 FROM D01 WHERE D0107 = :U", {{":U", unit}}).toString(); }

    ScriptedUi ui;
    TSystemInfo highInfo, lowInfo;
    // Temporary folder given to every window as its program path; the network list test builds its
    // folder of received packages under it.
    QTemporaryDir program;
};

// Both windows run modally as in the program: each hides while its work
// runs and must end its run when the work is done (a hidden dialog that
// only accepted stayed in its run and the program never got past it).
TEST_F(ExchangeWindowsTest, AReturnWrittenByTheExportWindowIsTakenInByTheReceiveWindow)
{
    ui.runDialogsModally();
    const QString file = path("返还包");
    // Counts the shown windows: the first is the unit chooser, every later one the export window.
    int window = 0;
    // The callback runs once for each shown window, and the int it returns is handed back to ui as
    // that window's result.
    ui.driveWindows([&](QObject &shown) {
        if (window++ == 0)
            return ChooseUnit(shown, unit);
        EXPECT_EQ(shown.objectName(), QStringLiteral("fmExportInfo"));
        EXPECT_EQ(shown.property("windowTitle").toString(), QStringLiteral("信息返还--保存返还党组织信息"));
        EXPECT_EQ(child<QLabel>(shown, "Label1").text(), QStringLiteral("返还单位"));
        EXPECT_EQ(child<QLineEdit>(shown, "edtOrgName").text(), unitName());
        // The proposed path ends in a fixed suffix, today's date as yyyy.MM.dd and ".rar", so the
        // expected end is rebuilt from QDate::currentDate rather than stored.
        EXPECT_TRUE(child<QLineEdit>(shown, "edtSelectPath")
                        .text()
                        .endsWith(QStringLiteral("_信息返还_") + QDate::currentDate().toString("yyyy.MM.dd")
                            + QStringLiteral(".rar")));
        saveScreenshot(shown, QStringLiteral("ExportInfo"));
        // A name typed without ".rar" keeps all its characters.
        ui.chooseFile(svc::TChosenFile{file, 0});
        press(shown, "btnSelectPath");
        // After the choice the field shows the typed name with ".rar" appended, in native
        // separators.
        EXPECT_EQ(child<QLineEdit>(shown, "edtSelectPath").text(), QDir::toNativeSeparators(file + ".rar"));
        press(shown, "btnExport");
        return static_cast<QDialog &>(shown).result();
    });
    // The window script must be in place before Execute, which shows the windows; Execute(1) must
    // report success and leave the package at file plus ".rar".
    TfmExportInfo exporter(high(), ui, highInfo, *run.Views(), program.path());
    ASSERT_TRUE(exporter.Execute(1));
    // The last shown text carries the absolute folder of the package, in native separators.
    EXPECT_EQ(ui.texts().last(),
        QStringLiteral("执行成功，文件包已保存在【%1】文件夹下")
            .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath())));
    ASSERT_TRUE(QFile::exists(file + ".rar"));

    // LOW, empty, receives it; its user then belongs to the returned unit.
    TUser lowUser;
    ui.driveWindows([&](QObject &shown) {
        EXPECT_EQ(shown.objectName(), QStringLiteral("frmImport"));
        EXPECT_EQ(shown.property("windowTitle").toString(), QStringLiteral("信息接收"));
        auto &ok = child<QPushButton>(shown, "btnOK");
        // OK stays disabled until a package has been chosen and listed.
        EXPECT_FALSE(ok.isEnabled());
        ui.choosePath(file + ".rar");
        press(shown, "btnSelectFile");
        auto &list = child<QTreeWidget>(shown, "lstShowPackageInfo");
        // In mode "6" the list has five columns; column 1 holds the unit code and column 2 the
        // data type text of the one listed package.
        EXPECT_EQ(list.columnCount(), 5);
        EXPECT_EQ(list.topLevelItemCount(), 1);
        EXPECT_EQ(list.topLevelItem(0)->text(1), unit);
        EXPECT_EQ(list.topLevelItem(0)->text(2), QStringLiteral("信息返还"));
        EXPECT_TRUE(ok.isEnabled());
        saveScreenshot(shown, QStringLiteral("Import"));
        press(shown, "btnOK");
        return static_cast<QDialog &>(shown).result();
    });
    // lowUser is handed in by pointer; after Open("6") succeeds its PartyOrgID must be the
    // received unit, and LOW must hold exactly one D01 row for it.
    TfrmImport receiver(low(), ui, lowInfo, &lowUser, program.path());
    EXPECT_TRUE(receiver.Open("6"));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("接收成功！"));
    EXPECT_EQ(lowUser.PartyOrgID, unit);
    EXPECT_EQ(Count(low(), "SELECT count(*) FROM D01 WHERE D0107 = :CODE", unit), 1);
    ASSERT_FALSE(ui.progressLogs().empty());
}

TEST_F(ExchangeWindowsTest, WrongPackagesAndWrongChoicesAreRefusedWithTheirMessages)
{
    // A report-up package of unit, written directly without a window, is the package both modes
    // below are given.
    exchange::TUnitExport(high(), *run.Views()).Run(exchange::TExportKind::ReportUp, unit, path("up.rar"));
    const QStringList before = OrderedDump(low());
    // Mode "8" lists nothing for a report up and keeps "确  定" off.
    ui.driveWindows([&](QObject &shown) {
        // Mode "8" has its own title and one column fewer than mode "6".
        EXPECT_EQ(shown.property("windowTitle").toString(), QStringLiteral("信息集接收"));
        EXPECT_EQ(child<QTreeWidget>(shown, "lstShowPackageInfo").columnCount(), 4);
        ui.choosePath(path("up.rar"));
        press(shown, "btnSelectFile");
        EXPECT_EQ(ui.texts().last(), QStringLiteral("选择的不是信息体系结构信息包，请重新选择"));
        EXPECT_EQ(child<QTreeWidget>(shown, "lstShowPackageInfo").topLevelItemCount(), 0);
        EXPECT_FALSE(child<QPushButton>(shown, "btnOK").isEnabled());
        press(shown, "btnCancel");
        return static_cast<QDialog &>(shown).result();
    });
    TUser lowUser;
    EXPECT_FALSE(TfrmImport(low(), ui, lowInfo, &lowUser, program.path()).Open("8"));
    // Mode "6" lists a report up, but an empty database cannot take it: the
    // window stays open and nothing changes.
    ui.driveWindows([&](QObject &shown) {
        ui.choosePath(path("up.rar"));
        press(shown, "btnSelectFile");
        EXPECT_TRUE(child<QPushButton>(shown, "btnOK").isEnabled());
        press(shown, "btnOK");
        EXPECT_EQ(ui.texts().last(), QStringLiteral("空库无法接收上报信息"));
        // A refusal at OK keeps the window shown, so the script can still press Cancel and Open
        // returns false.
        EXPECT_TRUE(static_cast<QWidget &>(shown).isVisible());
        press(shown, "btnCancel");
        return static_cast<QDialog &>(shown).result();
    });
    EXPECT_FALSE(TfrmImport(low(), ui, lowInfo, &lowUser, program.path()).Open("6"));
    EXPECT_TRUE(OrderedDump(low()) == before);

    // A user who is not a system user may not transfer out his own unit.
    highInfo.CurrentUser.IsSystem = 0;
    int window = 0;
    ui.driveWindows([&](QObject &shown) {
        if (window++ == 0)
            return ChooseUnit(shown, root);
        // By the second shown window the refusal text has already been shown; returning Rejected
        // ends it, and Execute(2) must then fail after exactly two windows with the root row still
        // in HIGH.
        EXPECT_EQ(ui.texts().last(), QStringLiteral("非管理员不能转出根机构"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TfmExportInfo(high(), ui, highInfo, *run.Views(), program.path()).Execute(2));
    EXPECT_EQ(window, 2);
    EXPECT_EQ(Count(high(), "SELECT count(*) FROM D01 WHERE D0107 = :CODE", root), 1);
}

TEST_F(ExchangeWindowsTest, TheStructureWindowSendsTheTickedOwnSets)
{
    // Defines an own set A90 of business A by hand: its table and item metadata, its place in the
    // PartyMember view and its physical table, so the send window has one business to offer.
    high().exec("INSERT INTO OS_TABLE (NAME, CAPTION, OWNERTYPE, BUSINESSTYPE, ORDERNUM) "
                "VALUES ('A90', '自定义信息', 'otSelf', 'A', 90)");
    high().exec("INSERT INTO OS_FIELD (TABLENAME, FIELDNAME, CAPTION, FIELDSIZE, FIELDTYPE, OWNERTYPE, ORDERNUM) "
                "VALUES ('A90', 'A0000', '外键', 50, 'dbftString', 'otSelf', 0), "
                "('A90', 'A9001', '说明', 20, 'dbftString', 'otSelf', 1)");
    high().exec("INSERT INTO OS_CUSTOM_TABLE VALUES ('PartyMember', 'A90', 90)");
    high().exec("INSERT INTO OS_CUSTOM_FIELD VALUES ('PartyMember', 'A90', 'A9001', 1)");
    high().exec("CREATE TABLE A90 (A0000 varchar(50), A9001 varchar(20))");
    // A fresh structure loaded after the inserts, so that its views include A90.
    TRunStructure structure;
    structure.load(high());
    TfrmSendArchitect window(high(), ui, highInfo, *structure.Views(), program.path());
    ui.driveWindows([&](QObject &shown) {
        EXPECT_EQ(shown.property("windowTitle").toString(), QStringLiteral("信息集下发"));
        auto &tree = child<QTreeWidget>(shown, "tvwTables");
        EXPECT_EQ(tree.topLevelItemCount(), 1);
        // The proposed file name is the user's unit name, the last three characters of root, a
        // fixed text, today's date and ".rar".
        EXPECT_EQ(child<QLineEdit>(shown, "edtfilename").text(),
            highInfo.CurrentUser.OrgName + "_" + root.right(3) + "_信息体系结构_"
                + QDate::currentDate().toString("yyyy.MM.dd") + ".rar");
        // Pressing export with nothing ticked only shows a message and leaves the window open for
        // the tick below.
        press(shown, "btnExportArchitect");
        EXPECT_EQ(ui.texts().last(), QStringLiteral("请先选择要下放信息集！"));
        // Ticking the business ticks its sets.
        tree.topLevelItem(0)->setCheckState(0, Qt::Checked);
        EXPECT_EQ(tree.topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
        saveScreenshot(shown, QStringLiteral("SendArchitect"));
        press(shown, "btnExportArchitect");
        return static_cast<QDialog &>(shown).result();
    });
    // Execute succeeds only after the second export; the written package is reopened through
    // PackagePath to check its kind and that OS_TABLE is among its tables.
    ASSERT_TRUE(window.Execute());
    EXPECT_TRUE(ui.texts().last().startsWith(QStringLiteral("执行成功，文件包已保存在【")));
    const packages::TOpenedPackage package(window.PackagePath());
    EXPECT_EQ(package.Info().Value(packages::TPackageValue::DataType), QStringLiteral("信息体系结构"));
    EXPECT_TRUE(package.Tables().contains("OS_TABLE"));
}

TEST_F(ExchangeWindowsTest, TheNetworkListReceivesAReportUpOnceAndMarksIt)
{
    // The package is written where ReceivedPackagePath places a received file named name, after
    // its folder under the program path has been created.
    const QString name = "上报_" + unit;
    QDir().mkpath(program.filePath("信息输入/接收信息"));
    exchange::TUnitExport(high(), *run.Views())
        .Run(exchange::TExportKind::ReportUp, unit, exchange::ReceivedPackagePath(program.path(), name));
    // Four list rows: ID 1 names the package written above, ID 2 is of another data type, ID 3 is
    // already received and ID 4 has quotes in its name.
    db::Query(high(),
        "INSERT INTO SYS_DATARECEIVE_INFO (ID, RECEIVEDATE, FULLNAME, PACKAGESTATUS, DATATYPE, FLAG) "
        "VALUES (1, '', :N, '未入库', '信息上报', '0'), (2, '', '报表', '未入库', '报表数据', '0'), "
        "(3, '', '旧包', '已入库', '信息上报', '0'), (4, '', 'x'' OR ''1''=''1', '未入库', '信息上报', '0')")
        .bind(":N", name)
        .exec();
    TUser receiving;
    // The receiving user belongs to parent.
    receiving.PartyOrgID = parent;
    ui.driveWindows([&](QObject &shown) {
        // Receiving a row opens the import window, which the script confirms with its one listed
        // package.
        if (shown.objectName() == QLatin1String("frmImport")) {
            EXPECT_EQ(child<QTreeWidget>(shown, "lstShowPackageInfo").topLevelItemCount(), 1);
            press(shown, "btnOK");
            return static_cast<QDialog &>(shown).result();
        }
        EXPECT_EQ(shown.property("windowTitle").toString(), QStringLiteral("网络接收文件列表"));
        auto &grid = child<QTableWidget>(shown, "dbgrdReceive");
        // ID 3 is already received and is not listed; row 1 must be ID 2 and row 2 must be ID 4,
        // each refused with its own message.
        EXPECT_EQ(grid.rowCount(), 3);
        const QList<std::pair<int, QString>> refused = {
            {1, "所选文件类型为报表数据类型,请到报表管理模块中进行接收!"}, {2, "文件不存在!"}};
        for (const auto &[row, message] : refused) {
            grid.selectRow(row);
            press(shown, "BtnReceive");
            EXPECT_EQ(ui.texts().last(), message);
        }
        saveScreenshot(shown, QStringLiteral("DisplayDataReceiveInfoList"));
        grid.selectRow(0);
        press(shown, "BtnReceive");
        EXPECT_EQ(ui.texts().last(), QStringLiteral("接收成功！"));
        // The received row leaves the list at once; the received view then shows ID 1 and ID 3,
        // and selecting one of them refuses a second receive.
        EXPECT_EQ(grid.rowCount(), 2);
        child<QRadioButton>(shown, "rbReceived").setChecked(true);
        EXPECT_EQ(grid.rowCount(), 2);
        grid.selectRow(1);
        press(shown, "BtnReceive");
        EXPECT_EQ(ui.texts().last(), QStringLiteral("数据已经接收,不可重复接收!"));
        press(shown, "BtnClose");
        return static_cast<QDialog &>(shown).result();
    });
    TDisplayDataReceiveInfoList(high(), ui, highInfo, &receiving, program.path()).Execute();
    // Row ID 1 is stored as received with today's date, making two received rows.
    EXPECT_EQ(
        high().scalar("SELECT PACKAGESTATUS || ' ' || RECEIVEDATE FROM SYS_DATARECEIVE_INFO WHERE ID = 1").toString(),
        QStringLiteral("已入库 ") + QDate::currentDate().toString("yyyy.MM.dd"));
    EXPECT_EQ(high().scalar("SELECT count(*) FROM SYS_DATARECEIVE_INFO WHERE PACKAGESTATUS = '已入库'").toInt(), 2);
}
