// The report designer hub and the template editor with its dialogs
// offscreen, driven by object name through the scripted UI service.
#include "query/QueryFixture.h"
#include "support/WindowControls.h"
#include "support/ScriptedUi.h"

#include "reports/TemplateStore.h"
#include "reports/ui/FAddNewRpt.h"
#include "reports/ui/FRptEdit.h"
#include "reports/ui/FrmAddRptModel.h"
#include "reports/ui/FrmRptDesign.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace reports;

namespace {

class ReportWindowsTest : public QueryDatabaseTest {
protected:
    // Chooses a driver by the window's objectName and returns that driver's result as the dialog's
    // result. An unexpected window records a failure and returns 0.
    void drive(std::map<QString, std::function<int(QObject &)>> drivers)
    {
        // The map is moved into the lambda, so it outlives this call for the windows opened later.
        ui.driveWindows([drivers = std::move(drivers)](QObject &window) {
            auto it = drivers.find(window.objectName());
            if (it == drivers.end()) {
                ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
                return 0;
            }
            return it->second(window);
        });
    }

    ScriptedUi ui;
};

TEST_F(ReportWindowsTest, TheHubsMenuOpensWhatIsThereAndNamesWhatComesLater)
{
    QTemporaryDir folder;
    // The folder starts empty, so the help entry finds no document and reports the missing-file
    // message last.
    TFrmRptDesign hub(db(), ui, *views, folder.path());
    hub.show();
    EXPECT_EQ(hub.windowTitle(), "报表设计");
    QStringList menus;
    for (QAction *menu : hub.menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({"设定指标", "设计报表", "下发模板", "打印/导出", "帮助"}));
    keepWindowPicture(hub, QStringLiteral("report-designer.png"));

    // FrmMainMeasure returns 1 only when its title is right, otherwise 2. FRptEdit returns 3.
    // ui.windows() records both names in the order they opened.
    drive({{"FrmMainMeasure", [](QObject &w) { return static_cast<QWidget &>(w).windowTitle() == "设定指标" ? 1 : 2; }},
        {"FRptEdit", [](QObject &) { return 3; }}});
    hub.entry("设定指标")->trigger();
    hub.entry("设计报表模板")->trigger();
    EXPECT_EQ(ui.windows(), QStringList({"FrmMainMeasure", "FRptEdit"}));

    // Each entry not built yet shows one "将在后续版本中提供" message naming itself, in the order
    // triggered.
    for (const char *later : {"设计分析表模板", "下发报表模板", "下发分析表模板", "打印报表", "打印分析表", "导出报表",
             "导出分析表", "技术支持", "版本版权"})
        hub.entry(QString::fromUtf8(later))->trigger();
    hub.entry("使用说明")->trigger();
    EXPECT_EQ(ui.texts(),
        QStringList({"“设计分析表模板”将在后续版本中提供。", "“下发报表模板”将在后续版本中提供。",
            "“下发分析表模板”将在后续版本中提供。", "“打印报表”将在后续版本中提供。",
            "“打印分析表”将在后续版本中提供。", "“导出报表”将在后续版本中提供。", "“导出分析表”将在后续版本中提供。",
            "“技术支持”将在后续版本中提供。", "“版本版权”将在后续版本中提供。",
            "文件不存在或被破坏，请和服务商联系！"}));
}

TEST_F(ReportWindowsTest, AClassAndItsSubTablesAreMadeRenumberedAndDeleted)
{
    TFRptEdit editor(db(), ui);
    editor.show();
    // 3099 lies in the reserved range. numberLeft warns and replaces it with 3100. The first OK is
    // refused because the title is empty. dateLeft rewrites "2007-1-2" as "2007年01月02日".
    drive({{"FrmAddRptModel",
               [](QObject &w) {
                   auto &dialog = static_cast<TFrmAddRptModel &>(w);
                   dialog.field("number")->setText("3099");
                   dialog.numberLeft();
                   EXPECT_EQ(dialog.field("number")->text(), "3100");
                   dialog.field("name")->setText("O'Brien套表");
                   press(w, "btnOk"); // no title yet
                   dialog.field("title")->setText("标题");
                   dialog.field("date")->setText("2007-1-2");
                   dialog.dateLeft();
                   EXPECT_EQ(dialog.field("date")->text(), "2007年01月02日");
                   press(w, "btnOk");
                   return dialog.result();
               }},
        {"FAddNewRpt", [](QObject &w) {
             auto &dialog = static_cast<TFAddNewRpt &>(w);
             if (dialog.windowTitle() == "新增子表") {
                 dialog.NumberEdit()->setText("0100");
                 dialog.NameEdit()->setText("O'Brien表");
             } else {
                 dialog.NumberEdit()->setText("0101");
                 press(w, "btnOk"); // a statistics table stays one
                 dialog.NumberEdit()->setText("0200");
             }
             press(w, "btnOk");
             return dialog.result();
         }}});
    // Adds the class, then sub-table 0100, then renumbers it to 0200. The current sub-table
    // becomes "3100" + "0200".
    press(editor, "BitBtn1");
    ASSERT_EQ(editor.ClassList()->topLevelItemCount(), 1);
    EXPECT_EQ(editor.ClassList()->topLevelItem(0)->text(1), "O'Brien套表");
    press(editor, "btnAddSon");
    ASSERT_EQ(editor.SubTableList()->topLevelItemCount(), 1);
    EXPECT_EQ(editor.SubTableList()->topLevelItem(0)->text(0), "0100");
    EXPECT_EQ(editor.SubTableList()->topLevelItem(0)->text(2), "手添表");
    press(editor, "btnModiAttribute");
    EXPECT_EQ(editor.currentSubTable(), "31000200");
    keepWindowPicture(editor, QStringLiteral("report-template-editor.png"));

    // Each delete asks for confirmation, answered Ok beforehand. The first class delete is refused
    // while a sub-table remains, then the sub-table and finally the class are removed.
    ui.answer(IUiService::Answer::Ok);
    press(editor, "BitBtn2");
    ui.answer(IUiService::Answer::Ok);
    press(editor, "btnDelSon");
    EXPECT_EQ(editor.SubTableList()->topLevelItemCount(), 0);
    ui.answer(IUiService::Answer::Ok);
    press(editor, "BitBtn2");
    EXPECT_EQ(editor.ClassList()->topLevelItemCount(), 0);
    // The messages in order: reserved number, empty title, saved class, refused kind change, and
    // then the confirmations and outcomes of the three deletes.
    EXPECT_EQ(ui.texts(),
        QStringList(
            {"报表编号：0000 至 3099 为Corvane使用编号！请使用大于等于 3100 的编号！", "标题一不能为空！请输入！",
                "报表：[ O'Brien套表 ] 保存成功！", "子表原为主表，不可改为名册", "确定要删除套表：[ O'Brien套表 ]吗？",
                "套表：[ O'Brien套表 ]下有子表存在！请先删除其子表！", "确定要删除子表模板:[ 31000200 ]吗？",
                "确定要删除套表：[ O'Brien套表 ]吗？", "套表：[ O'Brien套表 ]已被成功删除！"}));
}

} // namespace
