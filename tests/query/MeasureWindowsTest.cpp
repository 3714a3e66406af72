// The measure manager, the category and measure editors, the function
// picker and the SQL test window offscreen, driven by object name through
// the scripted UI service, against the server.
#include "QueryFixture.h"
#include "support/WindowControls.h"
#include "support/ScriptedUi.h"

#include "codes/ui/LookupComboBox.h"
#include "query/MeasureCatalog.h"
#include "query/OperatorTexts.h"
#include "query/ui/FrmAddFunction.h"
#include "query/ui/FrmMainMeasure.h"
#include "query/ui/FrmNewMeasure.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

using namespace query;

namespace {

// Picks an item by its visible text. A missing text fails the assertion, which ends only this
// helper; the calling test goes on.
void choose(QComboBox &box, const QString &text)
{
    const int index = box.findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box.setCurrentIndex(index);
}

// Visits every item of the tree depth first, parents before their children, and collects the
// column-0 text.
QStringList treeTexts(QTreeWidget &tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        texts << (*it)->text(0);
    return texts;
}

class MeasureWindowsTest : public QueryDatabaseTest {
protected:
    // The operator texts feed both the editors and the operator names chosen by text in the
    // drivers.
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        texts = std::make_unique<TOperatorTexts>(TOperatorTexts::Load(db()));
    }

    // Plays the user in each window shown, by its object name.
    void drive(std::map<QString, std::function<int(QObject &)>> drivers)
    {
        // Each window the UI service opens is matched by object name. An unexpected window records
        // a failure and gets 0 as its result; otherwise the driver's return value goes back
        // through driveWindows.
        ui.driveWindows([drivers = std::move(drivers)](QObject &window) {
            auto it = drivers.find(window.objectName());
            if (it == drivers.end()) {
                ADD_FAILURE() << "unexpected window " << window.objectName().toStdString();
                return 0;
            }
            return it->second(window);
        });
    }

    // Records every message shown and plays the preset answers and window drivers.
    ScriptedUi ui;
    std::unique_ptr<TOperatorTexts> texts;
};

TEST_F(MeasureWindowsTest, ACategoryAndAMeasureAreMadeInTheManager)
{
    // The user set, so the toolbar and the editing actions are available.
    TFrmMainMeasure manager(db(), ui, *views, *texts, TMeasureSet::User);
    manager.show();
    EXPECT_FALSE(child<QToolBar>(manager, "tbMeasure").isHidden());
    EXPECT_EQ(treeTexts(*manager.Tree()), QStringList({"统计指标"}));

    QString measureSql;
    // Drivers for the three windows this test opens: the category dialog, the measure editor and,
    // from the editor's test button, the SQL test window.
    drive({{"FrmCategory",
               [](QObject &w) {
                   child<QLineEdit>(w, "edtName").setText("O'Brien表");
                   press(w, "btnOk");
                   return static_cast<QDialog &>(w).result();
               }},
        {"FrmNewMeasure",
            [&](QObject &w) {
                auto &editor = static_cast<TFrmNewMeasure &>(w);
                choose(child<QComboBox>(w, "cbbTable"), "人员");
                choose(child<QComboBox>(w, "cbbItem"), "性别");
                choose(child<QComboBox>(w, "cbbOperator"), texts->OperatorText(coEqual));
                // The value box takes the code "1", which reads back as 男 in the readable list.
                child<TCustomDBLookUpCombox>(w, "cbbValue").SetKeyValue("1");
                press(w, "btnAdd");
                choose(child<QComboBox>(w, "cbbTable"), "人员");
                choose(child<QComboBox>(w, "cbbItem"), "姓名");
                choose(child<QComboBox>(w, "cbbOperator"), texts->OperatorText(coNotNull));
                press(w, "btnAdd");
                EXPECT_EQ(child<QTableWidget>(w, "sgCondition").rowCount(), 2);
                EXPECT_EQ(child<QListWidget>(w, "lbReadable").item(0)->text().left(7), "性别 等于 男");
                // The second condition (name not null) is selected and deleted, leaving sex=1
                // alone for the test and the save.
                editor.selectRow(1);
                press(w, "btnDelete");
                press(w, "btnTest");
                child<QLineEdit>(w, "edtName").setText("O'Brien男性");
                press(w, "btnSave");
                return static_cast<QDialog &>(w).result();
            }},
        {"FrmSQLtest", [&](QObject &w) {
             // Persons with sex 1: P1, P3, P4 and P6, hence 4.
             EXPECT_EQ(child<QLabel>(w, "lblRows").text(), "SQL条件正确，共查询到 4 条记录。");
             measureSql = child<QPlainTextEdit>(w, "memSQL").toPlainText();
             return 1;
         }}});

    // Triggering the action opens FrmCategory through the UI service, and the driver above answers
    // it; the new category becomes the current item, which the next action relies on.
    manager.findChild<QAction *>("actNewCategory")->trigger();
    EXPECT_EQ(treeTexts(*manager.Tree()), QStringList({"统计指标", "O'Brien表"}));
    EXPECT_EQ(manager.Tree()->currentItem()->text(0), "O'Brien表");
    // The new measure goes into the current category, the one just made.
    manager.findChild<QAction *>("actNewMeasure")->trigger();
    EXPECT_TRUE(measureSql.contains("A01.A0104")) << measureSql.toStdString();
    ASSERT_EQ(manager.MeasureList()->count(), 1);
    EXPECT_EQ(manager.MeasureList()->item(0)->text(), "O'Brien男性");
    EXPECT_TRUE(child<QPlainTextEdit>(manager, "memSQL").toPlainText().contains("A01.A0104"));
    keepWindowPicture(manager, QStringLiteral("measure-manager.png"));

    // The category holds a measure: refused before any question, kept.
    manager.findChild<QAction *>("actDeleteCategory")->trigger();
    // The category delete is refused with no question asked, so the message list grows by the
    // refusal alone and no preset answer is used.
    EXPECT_EQ(ui.texts(),
        QStringList({"指标集：O'Brien表 新增成功！", "指标：[O'Brien男性] 保存成功！",
            "下有指标!不能删除!请先删除其下级指标！"}));
    EXPECT_EQ(treeTexts(*manager.Tree()), QStringList({"统计指标", "O'Brien表"}));

    // The measure goes after its confirmation, then the empty category.
    ui.answer(IUiService::Answer::Ok);
    manager.findChild<QAction *>("actDeleteMeasure")->trigger();
    EXPECT_EQ(manager.MeasureList()->count(), 0);
    ui.answer(IUiService::Answer::Ok);
    manager.findChild<QAction *>("actDeleteCategory")->trigger();
    EXPECT_EQ(treeTexts(*manager.Tree()), QStringList({"统计指标"}));
    EXPECT_EQ(ui.texts().mid(3),
        QStringList({"确定要删除指标：O'Brien男性 吗？", "指标：O'Brien男性 删除成功！",
            "确定要删除指标集：[O'Brien表] 吗？"}));
    // Deleting through the window must also remove the measure's condition rows.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM SQL_CONDITION WHERE MODELFLAG = 'MEASURE'").toInt(), 0);
}

TEST_F(MeasureWindowsTest, AFunctionIsPickedAndRefusedUntilFilled)
{
    // Made directly through the catalog, under the root id, so the editor has a category to save
    // into.
    const QString category = TMeasureCatalog(db()).CreateCategory("出生", {}, "73462F43-08EF-43A8-874B-9075A7B4EA0E");
    TFrmNewMeasure editor(db(), ui, *views, *texts);
    editor.show();
    // The picker opens only on the second btnFunction press. Its driver first chooses the group
    // node, which is refused, then the SUBSTR entry. It presses OK once with the blank template,
    // which is refused, and once with the parameters filled.
    drive({{"FrmAddFunction", [&](QObject &w) {
                auto &picker = static_cast<TFrmAddFunction &>(w);
                QTreeWidget &tree = *picker.Tree();
                const auto groups = tree.findItems("字符函数", Qt::MatchExactly | Qt::MatchRecursive);
                picker.chooseItem(groups.value(0));
                const auto substr = tree.findItems("SUBSTR 取子串", Qt::MatchExactly | Qt::MatchRecursive);
                picker.chooseItem(substr.value(0));
                auto &expression = child<QLineEdit>(w, "edtExpression");
                EXPECT_EQ(expression.text(), "SUBSTR(A01.A0107A ,  , )");
                press(w, "btnOK");
                expression.setText("SUBSTR(A01.A0107A,1,3)");
                press(w, "btnOK");
                return picker.result();
            }}});
    editor.Draft().CategoryId = category;
    // No condition exists yet, so this press is refused with the first message and opens no
    // window.
    press(editor, "btnFunction");
    choose(child<QComboBox>(editor, "cbbTable"), "人员");
    choose(child<QComboBox>(editor, "cbbItem"), "出生日期");
    child<QLineEdit>(editor, "edtValue").setText("198");
    press(editor, "btnAdd");
    editor.selectRow(0);
    press(editor, "btnFunction");
    // One message per refusal, in the order the presses and choices happened.
    EXPECT_EQ(ui.texts(),
        QStringList({"请先定义指标条件，再增加函数！", "[字符函数] 不是函数，请选择其子节点！",
            "函数：SUBSTR(A01.A0107A ,  , ) 还有参数未输入，请输入！"}));
    EXPECT_EQ(child<QTableWidget>(editor, "sgCondition").item(0, 0)->text(), "SUBSTR(A01.A0107A,1,3)");
    // Born in 198x: P1 and P5.
    EXPECT_EQ(editor.Draft().Test().Rows, 2);
}

TEST_F(MeasureWindowsTest, TheFixedMeasuresAreShownReadOnly)
{
    // The fixed set makes the manager read-only: toolbar hidden, every editing action disabled.
    TFrmMainMeasure manager(db(), ui, *views, *texts, TMeasureSet::Fixed);
    manager.show();
    EXPECT_EQ(manager.windowTitle(), "查看固定指标");
    EXPECT_TRUE(child<QToolBar>(manager, "tbMeasure").isHidden());
    for (const char *name : {"actNewCategory", "actEditCategory", "actDeleteCategory", "actNewMeasure",
             "actEditMeasure", "actDeleteMeasure"})
        EXPECT_FALSE(child<QAction>(manager, name).isEnabled()) << name;
    EXPECT_EQ(treeTexts(*manager.Tree()), QStringList({"固定统计指标"}));
    // At least eight fixed measures are listed, with 党员总数 first.
    EXPECT_GE(manager.MeasureList()->count(), 8);
    EXPECT_EQ(manager.MeasureList()->item(0)->text(), "党员总数");
    EXPECT_FALSE(child<QPlainTextEdit>(manager, "memChinese").toPlainText().isEmpty());
    keepWindowPicture(manager, QStringLiteral("measure-manager-fixed.png"));
}

} // namespace
