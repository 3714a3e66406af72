// The list, the designer and the condition window offscreen, driven by
// object name through the scripted UI service, against the server.
#include "query/QueryFixture.h"
#include "support/WindowControls.h"
#include "support/ScriptedUi.h"

#include "sheet/ui/Cell.h"
#include "statistics/StatStore.h"
#include "statistics/ui/StatConditionWindow.h"
#include "statistics/ui/StatDesignWindow.h"
#include "statistics/ui/StatListWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

using namespace stats;

namespace {

class StatWindowsTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        store = std::make_unique<TStatDBManager>(db(), *model);
    }
    // StatKinds() entry 0 is the kind these tests treat as one unit and entry 1 as several. For
    // the several-units kind, the designer hides the row buttons and keeps at least one column
    // condition.
    const TStatKind &oneUnit() const { return StatKinds()[0]; }
    const TStatKind &severalUnits() const { return StatKinds()[1]; }
    // The argument is pasted after FROM, so a caller can append a WHERE clause, as the list test
    // does with "STATCONDITION WHERE STATRECORD_ID = 102".
    int count(const QString &table) { return db().scalar("SELECT COUNT(*) FROM " + table).toInt(); }

    // Picks a condition in the condition window as a user does.
    std::function<int(QObject &)> pick(
        const QString &table, const QString &field, const QString &entry, const QStringList &values, bool codes)
    {
        // The lambda captures by value because the scripted UI runs it later, when the window
        // opens, after pick has returned. Its return value is the window's result after BtnOk.
        return [=](QObject &window) {
            auto &picker = static_cast<TFrmStatReportCondition &>(window);
            EXPECT_TRUE(picker.ClickItem(table, field));
            EXPECT_TRUE(picker.ChooseOperator(entry));
            for (const QString &value : values) {
                // With codes set, each value must be found in the item's code list, and a miss
                // fails with that value named. Otherwise the value is typed. Two values with the
                // between operator are stored as "3&5".
                if (codes)
                    EXPECT_TRUE(picker.ChooseCode(value)) << value.toStdString();
                else
                    picker.EnterValue(value);
            }
            press(window, QStringLiteral("BtnOk"));
            return picker.result();
        };
    }

    // Every window built in these tests gets this service, so its texts(), windows() and answer()
    // see all messages and modal windows.
    ScriptedUi ui;
    std::unique_ptr<TStatDBManager> store;
};

TEST_F(StatWindowsTest, DesignerSavesAHeaderChosenInTheConditionWindow)
{
    // The last argument 0 starts a new definition; Save gives it the TableId read back below. Test
    // AFailedSave passes 102 to load a stored one.
    TFrmStatReportDesign designer(db(), *model, *views, ui, oneUnit(), 0);
    designer.show();
    EXPECT_FALSE(child<QPushButton>(designer, "BtnAddRow").isHidden());
    // driveWindows queues the script for the next modal window, so it must come before the
    // EditHeader call that opens the condition window.
    ui.driveWindows(pick("A01", "A0104", "=  等于", {"2"}, true));
    designer.EditHeader(3, 1);
    ui.driveWindows(pick("A01", "A0193", "-- 至--", {"3", "5"}, false));
    designer.EditHeader(1, 2);
    EXPECT_EQ(ui.windows(), QStringList({"TFrmStatReportCondition", "TFrmStatReportCondition"}));
    // The code's text as the item's lookup shows it.
    EXPECT_EQ(designer.Grid()->workbook().CellText(3, 1, 0), QStringLiteral("女"));
    // The between condition shows as the item's name followed by its from and to values.
    EXPECT_EQ(designer.Grid()->workbook().CellText(1, 2, 0), QStringLiteral("月交纳党费金额(元)从3到5"));

    // Saving without a title is refused and stores nothing.
    const int tables = count("STATRECORD");
    EXPECT_FALSE(designer.Save());
    EXPECT_EQ(ui.texts().last(), QStringLiteral("没有输入标题，不能保存！"));
    EXPECT_EQ(count("STATRECORD"), tables);

    child<QLineEdit>(designer, "EdtReportName").setText(QStringLiteral("女党员党费"));
    keepWindowPicture(designer, QStringLiteral("statistics-designer-new.png"));
    EXPECT_TRUE(designer.Save());
    // The header edited second comes back first and is the one marked IsRow, so the stored order
    // is not the order of editing.
    const TStatDefinition stored = store->Load(designer.TableId());
    ASSERT_EQ(stored.Conditions.size(), 2u);
    // The between operator's two values are joined with '&' in Value, while ConditionText puts the
    // operator between them.
    EXPECT_EQ(stored.Conditions[0].Value, QStringLiteral("3&5"));
    EXPECT_EQ(stored.Conditions[0].ConditionText, QStringLiteral("3 -- 至-- 5"));
    EXPECT_TRUE(stored.Conditions[0].IsRow);
    EXPECT_EQ(stored.Conditions[1].OperatorToken, QStringLiteral("="));
    EXPECT_EQ(stored.Conditions[1].ConditionText, QStringLiteral("女"));
}

TEST_F(StatWindowsTest, ConditionWindowRefusesWhileAnInputIsOpen)
{
    const struct {
        const char *name;
        const char *field;
        QString entry;
        QStringList values;
        QString message;
    } cases[] = {
        {"operator not chosen", "A0104", {}, {}, "请双击选择条件！"},
        {"value not confirmed", "A0193", "=  等于", {}, "文本框中输完数据后，请按“回车“键，然后才能点“确定”！"},
        {"code not chosen", "A0104", "=  等于", {}, "请双击选择条件值！"},
        {"second value missing", "A0104", "-- 至--", {"1"}, "请双击选择条件值！"},
        {"a date of six digits", "A0107A", "=  等于", {"198001"}, "日期格式不正确！"},
    };
    // Each case gets a fresh window, so no choice made in an earlier case carries over.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmStatReportCondition picker(db(), *views, ui);
        ui.driveWindows([&](QObject &window) {
            auto &p = static_cast<TFrmStatReportCondition &>(window);
            EXPECT_TRUE(p.ClickItem("A01", c.field));
            if (!c.entry.isEmpty())
                EXPECT_TRUE(p.ChooseOperator(c.entry));
            // Each value is tried as a code first and typed only when no code matches.
            for (const QString &value : c.values)
                if (!p.ChooseCode(value))
                    p.EnterValue(value);
            // Confirm must refuse: the case's message is among the shown texts and the window
            // stays open.
            p.Confirm();
            EXPECT_TRUE(ui.texts().contains(c.message)) << ui.texts().join(u'|').toStdString();
            EXPECT_TRUE(p.isVisible());
            press(window, QStringLiteral("BtnClose"));
            return 0;
        });
        // Closing with BtnClose gives no condition, so ShowModalWindow returns an empty optional.
        EXPECT_FALSE(picker.ShowModalWindow(QStringLiteral("PartyMember"), nullptr).has_value());
    }
}

TEST_F(StatWindowsTest, ConditionWindowOffersTheSetsOfTheBusiness)
{
    TFrmStatReportCondition picker(db(), *views, ui);
    // The current condition preselects its place in the window. The D01 tab is current, the radio
    // button named "rb" + table + "_" + field is checked, and the value label shows the text with
    // the code in its tool tip.
    TCellCondition current(model->FindField(QStringLiteral("D01"), QStringLiteral("D0121")));
    current.OperatorToken = QStringLiteral("=");
    current.Value = QStringLiteral("631");
    current.ConditionText = QStringLiteral("党支部");
    ui.driveWindows([&](QObject &window) {
        auto &tabs = child<QTabWidget>(window, "PageControlTables");
        EXPECT_GT(tabs.count(), 1);
        EXPECT_EQ(tabs.tabToolTip(tabs.currentIndex()), QStringLiteral("D01"));
        EXPECT_TRUE(child<QRadioButton>(window, "rbD01_D0121").isChecked());
        EXPECT_EQ(child<QLabel>(window, "lblD01_D0121value1").text(), QStringLiteral("党支部"));
        EXPECT_EQ(child<QLabel>(window, "lblD01_D0121value1").toolTip(), QStringLiteral("631"));
        keepWindowPicture(static_cast<QWidget &>(window), QStringLiteral("statistics-condition.png"));
        // A numeric item has no "按位统计"; a text item has.
        auto &p = static_cast<TFrmStatReportCondition &>(window);
        EXPECT_TRUE(p.ClickItem("D01", "D0101"));
        EXPECT_EQ(child<QListWidget>(window, "LbxLogic").findItems("按位统计", Qt::MatchContains).size(), 1);
        press(window, QStringLiteral("BtnClose"));
        return 0;
    });
    EXPECT_FALSE(picker.ShowModalWindow(QStringLiteral("PartyOrg"), &current).has_value());
}

TEST_F(StatWindowsTest, DesignerRowAndColumnCommands)
{
    TFrmStatReportDesign several(db(), *model, *views, ui, severalUnits(), 0);
    EXPECT_TRUE(child<QPushButton>(several, "BtnAddRow").isHidden());
    EXPECT_TRUE(child<QPushButton>(several, "BtnDelRow").isHidden());
    for (int i = 0; i < 3; ++i) {
        // The column commands act on the current cell, so the cursor is set again before each
        // delete.
        several.Grid()->MoveTo(2, 1);
        press(several, "BtnDelCol");
    }
    EXPECT_TRUE(ui.texts().isEmpty());
    press(several, "BtnDelCol");
    // Three deletions pass silently, and the next is refused because the combined statistic needs
    // at least one column condition.
    EXPECT_EQ(ui.texts().last(), QStringLiteral("组合统计的列条件不能少于一列"));
    press(several, "BtnAddCol");
    EXPECT_EQ(several.Design().ColumnCount(), 3);
    EXPECT_TRUE(several.Design().TakesCondition(3, 1));

    TFrmStatReportDesign one(db(), *model, *views, ui, oneUnit(), 0);
    // Delete Column is refused when the current cell is not in a deletable column. Row (3,1)
    // likewise for Delete Row.
    one.Grid()->MoveTo(1, 3);
    press(one, "BtnDelCol");
    EXPECT_EQ(ui.texts().last(), QStringLiteral("请选择需要删除的列！"));
    one.Grid()->MoveTo(3, 1);
    press(one, "BtnDelRow");
    EXPECT_EQ(ui.texts().last(), QStringLiteral("请选择需要删除的行！"));
    press(one, "BtnAddRow");
    EXPECT_EQ(one.Design().RowCount(), 5);
}

TEST_F(StatWindowsTest, AFailedSaveStaysInTheDesignerWithTheServersMessage)
{
    TFrmStatReportDesign designer(db(), *model, *views, ui, oneUnit(), 102);
    ASSERT_GT(designer.Design().RowCount(), 2);
    const QStringList before = rows("SELECT ITEMCODE FROM STATCONDITION WHERE STATRECORD_ID = 102 ORDER BY ID");
    designer.show();
    keepWindowPicture(designer, QStringLiteral("statistics-designer.png"));
    // Because the title is too long for its column, the server rejects the save, and its text,
    // here containing "too long", follows the failure prefix of the message.
    child<QLineEdit>(designer, "EdtReportName").setText(QString(250, u'题')); // longer than STATNAME holds
    EXPECT_FALSE(designer.Save());
    EXPECT_TRUE(ui.texts().last().startsWith(QStringLiteral("保存失败！"))) << ui.texts().last().toStdString();
    EXPECT_TRUE(ui.texts().last().contains(QStringLiteral("too long")));
    EXPECT_TRUE(designer.isVisible());
    EXPECT_EQ(designer.result(), 0);
    // The conditions of 102 are unchanged in content and order, so the failed save replaced none
    // of them.
    EXPECT_EQ(rows("SELECT ITEMCODE FROM STATCONDITION WHERE STATRECORD_ID = 102 ORDER BY ID"), before);
    EXPECT_EQ(store->Load(102).Record.Name, QStringLiteral("党员学历及性别构成"));
}

TEST_F(StatWindowsTest, ListShowsTheKindAndDeletesAfterTheQuestion)
{
    // Column 0 holds the definition ids, only 101 and 102 of this kind; column 4 is hidden.
    TFrmStatReportList list(db(), *model, *views, ui, oneUnit());
    EXPECT_EQ(list.windowTitle(), QStringLiteral("一个党组织组合统计"));
    auto &grid = child<QTableWidget>(list, "dbGridReportList");
    QStringList ids;
    for (int row = 0; row < grid.rowCount(); ++row)
        ids << grid.item(row, 0)->text();
    EXPECT_EQ(ids, QStringList({"101", "102"}));
    EXPECT_TRUE(grid.isColumnHidden(4));
    list.resize(560, 320);
    keepWindowPicture(list, QStringLiteral("statistics-list.png"));

    // The designer opened from the list; its save re-reads the list.
    list.SetDesignerOpener([&](int id) {
        EXPECT_EQ(id, 102);
        db().exec("UPDATE STATRECORD SET STATNAME = '改过' WHERE ID = 102");
        return true;
    });
    grid.setCurrentCell(1, 0);
    press(list, "BtnModify");
    EXPECT_EQ(grid.item(1, 1)->text(), QStringLiteral("改过"));

    // With the Cancel answer, nothing is deleted. The Ok answer then deletes the current row 102
    // with its conditions and leaves the six conditions of 101.
    ui.answer(IUiService::Answer::Cancel);
    press(list, "BtnDelTable");
    EXPECT_EQ(grid.rowCount(), 2);
    ui.answer(IUiService::Answer::Ok);
    press(list, "BtnDelTable");
    EXPECT_EQ(ui.texts().last(), QStringLiteral("确定要删除此统计表吗？"));
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(count("STATCONDITION WHERE STATRECORD_ID = 102"), 0);
    EXPECT_EQ(count("STATCONDITION WHERE STATRECORD_ID = 101"), 6);
}

} // namespace
