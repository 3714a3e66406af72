// The update window, the editor and the file generation window, offscreen,
// driven through their object names with the scripted UI service.
#include "packages/RecordSetFile.h"
#include "support/ScriptedUi.h"
#include "updater/UpdateTestPackage.h"
#include "updater/UpdateRun.h"
#include "updater/ui/FmFileGenerate.h"
#include "updater/ui/FmUpdate.h"
#include "updater/ui/FmUpdateEditor.h"
#include "updater/ui/ItemListPage.h"
#include "updater/ui/UpdaterProgram.h"
#include "support/WindowControls.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <unistd.h>

using namespace updater;

namespace {


// The worker runs on; the window's thread keeps dispatching its notifications.
void waitForRun(TfmUpdate &window)
{
    // Polls with event processing for up to 120000 ms, so the worker's queued notifications reach
    // the window while waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.running(); }, 120000));
}

// TESSALY_UPDATER_SCREENSHOTS=docs/screens keeps pictures of the windows.
void saveScreenshot(QWidget &window, const char *name)
{
    // The grab is checked on every run; the file is written only when the environment variable
    // names a folder.
    const QPixmap picture = window.grab();
    EXPECT_FALSE(picture.isNull());
    if (const QString folder = qEnvironmentVariable("TESSALY_UPDATER_SCREENSHOTS"); !folder.isEmpty())
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QLatin1String(name))));
}

} // namespace

class UpdateWindowTest : public UpdatePackageTest {
protected:
    TUpdaterStart start(const TUpdateDescription &description) const
    {
        // Only folders and description are set; every other start field keeps its default.
        TUpdaterStart s;
        s.Folders = folders();
        s.Description = description;
        return s;
    }
    // Records every message shown and supplies the scripted answers and chosen paths.
    ScriptedUi ui;
};

TEST_F(UpdateWindowTest, RunShowsLogAndProgressAndRefusesToCloseMeanwhile)
{
    TUpdateDescription package = standardPackage();
    const TUpdateDescription description = writeDescription(package);
    // The window reads title, remarks and install folder from the description and folders before
    // any click.
    TfmUpdate window(start(description), true, ui);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessaly 升级包"));
    EXPECT_EQ(child<QLabel>(window, "lbl1").text(), QStringLiteral("2007年3月的更新"));
    EXPECT_EQ(child<QLabel>(window, "lblConnect").text(), QStringLiteral("提示：数据库链接成功！"));
    EXPECT_EQ(child<QLineEdit>(window, "edtDir").text(), installation->path());
    auto *upgrade = &child<QPushButton>(window, "RzBitBtn1");
    auto *cancel = &child<QPushButton>(window, "btnCancel");
    EXPECT_EQ(upgrade->text(), QStringLiteral("升级(&U)"));

    // The click starts the run in the background, so the checks below see the window while the run
    // is still going.
    QTest::mouseClick(upgrade, Qt::LeftButton);
    EXPECT_TRUE(window.running());
    // The stacked pages switch to the one named Update, and the upgrade button becomes the close
    // button.
    EXPECT_EQ(child<QStackedWidget>(window, "").currentWidget()->objectName(), QStringLiteral("Update"));
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(upgrade->text(), QStringLiteral("关闭(&X)"));
    // Closing during a run is refused with a message; the window stays visible and the message is
    // recorded once.
    window.close();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(ui.texts(), QStringList{QStringLiteral("程序正在运行中，暂时无法关闭！")});
    EXPECT_EQ(ui.messages().first().caption, QStringLiteral("提示"));

    waitForRun(window);
    auto *progress = &child<QProgressBar>(window, "proBar");
    // Nine steps, matching the three copy items plus the six data items of the standard package.
    EXPECT_EQ(progress->maximum(), 9);
    EXPECT_EQ(progress->value(), 9);
    const QStringList lines = child<QPlainTextEdit>(window, "mmoInfo").toPlainText().split(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("文件[readme.txt]移动到[%1\\doc]").arg(installation->path()));
    EXPECT_TRUE(lines.contains(QStringLiteral("    总记录450条 完成了100%")));
    // The bare 450-row line is absent because progress lines replace the previous line instead of
    // adding new ones.
    EXPECT_FALSE(lines.contains(QStringLiteral("    总记录450条")));
    // The failure summary is both the last log line and the status label.
    EXPECT_EQ(lines.last(), QStringLiteral("升级结束，有2项失败，请查看以上记录后点击“关闭”关闭升级程序。"));
    EXPECT_EQ(child<QLabel>(window, "lblInfo").text(), QStringLiteral("升级结束，有2项失败，请查看以上记录后点击“关闭”关闭升级程序。"));
    EXPECT_EQ(window.failures(), 2);
    EXPECT_EQ(count(QStringLiteral("upd_target")), 450);

    // btnHindShadow hides the shadow panel.
    QTest::mouseClick(&child<QPushButton>(window, "btnHindShadow"), Qt::LeftButton);
    EXPECT_FALSE(child<QWidget>(window, "pnlShadow").isVisible());
    saveScreenshot(window, "updater-run.png");
    // After the run the same button closes the window.
    QTest::mouseClick(upgrade, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(UpdateWindowTest, FileInUseIsAskedOnTheWindowsThread)
{
    const QString target = installPath(QStringLiteral("doc/readme.txt"));
    // Lock first, so the copy of readme.txt meets a file that is in use.
    const int lock = lockInstalledReadme();
    TUpdateDescription package = standardPackage();
    package.HasDataBase = false;
    package.DataItems.clear();
    // Cancel is the scripted answer to the retry question, so the copy gives up after one
    // question.
    ui.answer(IUiService::Answer::Cancel);
    TfmUpdate window(start(writeDescription(package)), true, ui);
    window.show();
    QTest::mouseClick(&child<QPushButton>(window, "RzBitBtn1"), Qt::LeftButton);
    waitForRun(window);
    ::close(lock);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("文件【%1】正在被使用，无法复制。").arg(target));
    // The question is asked with Retry and Cancel buttons.
    EXPECT_EQ(ui.messages()[0].buttons, IUiService::Buttons::RetryCancel);
    EXPECT_TRUE(child<QPlainTextEdit>(window, "mmoInfo")
                    .toPlainText()
                    .startsWith(QStringLiteral("文件[readme.txt]移动到[%1\\doc] 失败\n").arg(installation->path())));
    // The refused copy left the installed file with its old content.
    EXPECT_EQ(ReadAll(target), QByteArray("old"));
    EXPECT_EQ(window.failures(), 1);
}

TEST_F(UpdateWindowTest, PickedFolderIsConnectedBeforeTheUpgradeIsOffered)
{
    TUpdaterStart s = start(writeDescription(standardPackage()));
    // Without an install folder the window cannot connect, so upgrading stays disabled until a
    // folder is picked.
    s.Folders.InstallDir.clear();
    TfmUpdate window(s, false, ui);
    window.show();
    auto *upgrade = &child<QPushButton>(window, "RzBitBtn1");
    auto *note = &child<QLabel>(window, "lblConnect");
    EXPECT_EQ(note->text(), QStringLiteral("提示：您的软件安装信息不完整或未安装，升级程序无法找到正确路径，您可以手动设置路径。"));
    EXPECT_FALSE(upgrade->isEnabled());

    // The chosen path has a trailing slash; the field shows it without one.
    ui.choosePath(installation->path() + u'/');
    QTest::mouseClick(&child<QToolButton>(window, "btnDir"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(window, "edtDir").text(), installation->path());
    EXPECT_EQ(note->text(), QStringLiteral("提示：数据库链接成功！"));
    EXPECT_TRUE(upgrade->isEnabled());

    QTemporaryDir elsewhere;
    // A folder with no installation disconnects again and disables the upgrade.
    ui.choosePath(elsewhere.path());
    QTest::mouseClick(&child<QToolButton>(window, "btnDir"), Qt::LeftButton);
    EXPECT_EQ(note->text(), QStringLiteral("提示：未连接到数据库。"));
    EXPECT_FALSE(upgrade->isEnabled());
    ui.choosePath(std::nullopt); // cancelled: nothing changes
    QTest::mouseClick(&child<QToolButton>(window, "btnDir"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(window, "edtDir").text(), elsewhere.path());
}

TEST_F(UpdateWindowTest, EditorSavesTheFieldsAndListsKeepingTheItemsOrder)
{
    const TUpdateDescription description = writeDescription(standardPackage());
    // The editor works on the test database and uses the package folder as its base.
    TFmUpdateEditor editor(db(), ui, package.path());
    editor.load(description);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("升级包程序编辑器"));
    EXPECT_EQ(child<QLineEdit>(editor, "edtVersion").text(), QStringLiteral("20070315"));
    auto *xml = &child<TItemListPage>(editor, "tsXml");
    ASSERT_EQ(xml->table()->rowCount(), 1);
    // Column 4 of the XmlData row shows the target table.
    EXPECT_EQ(xml->table()->item(0, 4)->text(), QStringLiteral("upd_target"));
    // The two SqlData items are listed on tsSql.
    EXPECT_EQ(child<TItemListPage>(editor, "tsSql").table()->rowCount(), 2);
    EXPECT_EQ(child<TItemListPage>(editor, "tsCopy").table()->rowCount(), 3);

    child<QLineEdit>(editor, "edtVersion").setText(QStringLiteral("20070401"));
    xml->table()->item(0, 0)->setText(QStringLiteral("目标表"));
    auto *blob = &child<TItemListPage>(editor, "tsBlob");
    // Row 1 of the blob page is the second blob item, the one asking for id 99.
    blob->table()->setCurrentCell(1, 0);
    QTest::mouseClick(&child<QPushButton>(*blob, "btnDelete"), Qt::LeftButton);
    auto *sql = &child<TItemListPage>(editor, "tsSql");
    QTest::mouseClick(&child<QPushButton>(*sql, "btnAdd"), Qt::LeftButton);
    // The added row is row 2; column 1 takes the statement text.
    sql->table()->item(2, 1)->setText(QStringLiteral("UPDATE upd_log SET id = 2"));

    const QString saved = package.filePath(QStringLiteral("edited.xml"));
    // The save dialog is scripted to answer with this file and filter index 0.
    ui.chooseFile(svc::TChosenFile{saved, 0});
    QTest::mouseClick(&child<QToolButton>(editor, "actSave"), Qt::LeftButton);
    const TUpdateDescription back = TUpdateDescription::Read(saved);
    EXPECT_EQ(back.DatabaseVersion, QStringLiteral("20070401"));
    QStringList kinds;
    for (const TUpdateItem &item : back.DataItems)
        kinds.append(item.Kind);
    // In their old places, the removed blob gone, the new statement after the items.
    EXPECT_EQ(kinds, (QStringList{"SqlData", "SqlData", "XmlData", "BlobData", "Other", "SqlData"}));
    EXPECT_EQ(back.DataItems[2].Param(QStringLiteral("Remarks")), QStringLiteral("目标表"));
    EXPECT_EQ(back.DataItems[2].Param(QStringLiteral("CpName")), QStringLiteral("upd_target"));
    EXPECT_EQ(back.DataItems[5].Param(QStringLiteral("SqlText")), QStringLiteral("UPDATE upd_log SET id = 2"));
    EXPECT_EQ(back.CopyItems.size(), 3);
    EXPECT_EQ(back.CopyItems[0].Param(QStringLiteral("DestinationDir")), QStringLiteral("$InstallDir$\\doc"));

    // actNew clears the fields and every list.
    QTest::mouseClick(&child<QToolButton>(editor, "actNew"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(editor, "edtVersion").text(), QString());
    EXPECT_EQ(xml->table()->rowCount(), 0);
    // Reading back the saved file restores the edited version and remark.
    ui.choosePath(saved);
    QTest::mouseClick(&child<QToolButton>(editor, "actRead"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(editor, "edtVersion").text(), QStringLiteral("20070401"));
    EXPECT_EQ(xml->table()->item(0, 0)->text(), QStringLiteral("目标表"));
    // A binary file cannot be read as a description; the error is shown and the loaded fields
    // stay.
    ui.choosePath(package.filePath(QStringLiteral("data/logo.bin")));
    QTest::mouseClick(&child<QToolButton>(editor, "actRead"), Qt::LeftButton);
    EXPECT_TRUE(ui.texts().last().startsWith(
        QStringLiteral("无法读取“%1”").arg(package.filePath(QStringLiteral("data/logo.bin")))));
    EXPECT_EQ(child<QLineEdit>(editor, "edtVersion").text(), QStringLiteral("20070401")); // kept
    saveScreenshot(editor, "updater-editor.png");
}

TEST_F(UpdateWindowTest, FileGenerationRunsStatementsReadOnlyAndExportsResultsAndBlobs)
{
    // Three rows so the grid has a known row count.
    db().exec(QStringLiteral("INSERT INTO upd_target SELECT g, 'n' || g, NULL FROM generate_series(1, 3) g"));
    // Three known bytes in row 1, which the blob export must write back unchanged.
    db().exec(QStringLiteral("UPDATE upd_blob SET body = '\\x00ff10'::bytea WHERE id = 1"));
    TFmFileGenerate window(db(), ui);
    window.show();
    window.activateWindow();
    // The window must be active before keys and clicks are sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *tree = &child<QTreeWidget>(window, "tvTable");
    // Tables are listed with their schema, e.g. public.upd_target.
    const auto found = tree->findItems(QStringLiteral("public.upd_target"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(tree->findItems(QStringLiteral("public.versioninfo"), Qt::MatchExactly).size() == 1);
    emit tree->itemDoubleClicked(found[0], 0);
    auto *grid = &child<QTableWidget>(window, "grdData");
    auto *memo = &child<QPlainTextEdit>(window, "mmoSql");
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("SELECT * FROM \"public\".\"upd_target\";"));
    // Column widths follow the column type: 40 for integer, 80 for varchar(40).
    EXPECT_EQ(grid->columnWidth(0), 40); // integer
    EXPECT_EQ(grid->columnWidth(1), 80); // varchar(40)
    // A second double-click on the same table does not append its statement again.
    emit tree->itemDoubleClicked(found[0], 0);
    EXPECT_EQ(memo->toPlainText().count(QStringLiteral("upd_target")), 1); // not appended twice

    // The typed statement runs with F5; a blob cell can be exported.
    memo->setPlainText(QStringLiteral("SELECT id, body FROM upd_blob ORDER BY id"));
    QTest::keyClick(memo, Qt::Key_F5);
    ASSERT_EQ(grid->rowCount(), 2);
    auto *blob = &child<QPushButton>(window, "btnBlob");
    grid->setCurrentCell(0, 0);
    // The blob button is enabled only on the body column of the current row, not on id.
    EXPECT_FALSE(blob->isEnabled());
    grid->setCurrentCell(0, 1);
    EXPECT_TRUE(blob->isEnabled());
    const QString blobFile = package.filePath(QStringLiteral("body.bin"));
    ui.chooseFile(svc::TChosenFile{blobFile, 0});
    QTest::mouseClick(blob, Qt::LeftButton);
    EXPECT_EQ(ReadAll(blobFile), QByteArray("\x00\xff\x10", 3));

    // The result as a record-set file, which an XmlData item loads.
    const QString xmlFile = package.filePath(QStringLiteral("upd_blob.xml"));
    ui.chooseFile(svc::TChosenFile{xmlFile, 0});
    // The exported file records the table name upd_blob and both rows, with the body bytes intact.
    QTest::mouseClick(&child<QPushButton>(window, "btnExport"), Qt::LeftButton);
    packages::TRecordSetReader reader(xmlFile);
    EXPECT_EQ(reader.Table(), QStringLiteral("upd_blob"));
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Value(QStringLiteral("body")).toByteArray(), QByteArray("\x00\xff\x10", 3));
    ASSERT_TRUE(reader.Next());
    EXPECT_FALSE(reader.Next());

    // A typed change is refused with the server's message; nothing changes.
    memo->setPlainText(QStringLiteral("DELETE FROM upd_target"));
    // F6 also runs the typed text, but the database refuses the change as read-only, so upd_target
    // keeps its three rows.
    QTest::keyClick(memo, Qt::Key_F6);
    EXPECT_TRUE(ui.texts().last().contains(QStringLiteral("read-only"))) << ui.texts().last().toStdString();
    EXPECT_EQ(count(QStringLiteral("upd_target")), 3);
    memo->setPlainText(QStringLiteral("SELECT nothing FROM nowhere"));
    // A failing query shows the server's error, naming the missing relation, and the grid keeps
    // the previous two rows.
    QTest::mouseClick(&child<QPushButton>(window, "btnOpen"), Qt::LeftButton);
    EXPECT_TRUE(ui.texts().last().contains(QStringLiteral("nowhere"))) << ui.texts().last().toStdString();
    EXPECT_EQ(grid->rowCount(), 2) << ui.texts().join(u'|').toStdString()
                                   << memo->toPlainText().toStdString(); // the last result stays
}

TEST_F(UpdateWindowTest, EditModeWithoutDatabaseSaysSoInsteadOfEndingSilently)
{
    TUpdaterStart s = start(TUpdateDescription());
    s.Mode = TUpdaterMode::Edit;
    // The package folder is used as the install folder so no database connection can be made.
    s.Folders.InstallDir = package.path(); // no statistics.ini there
    // The program returns 1, shows one message and opens no window.
    EXPECT_EQ(RunUpdaterProgram(s, ui), 1);
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("提示：未连接到数据库。")});
    EXPECT_TRUE(ui.windows().isEmpty());
}
