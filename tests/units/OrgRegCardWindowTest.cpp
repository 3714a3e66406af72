// The organisation card's window and the unit dialog offscreen: controls
// found by their names show the unit, edits reach the card, a refused save
// focuses the item, the unit dialog applies its dependent items and saves.
#include "support/RecordsFixture.h"

#include "codes/ui/LookupComboBox.h"
#include "metadata/CustomStructure.h"
#include "units/ui/FactoryInfo.h"
#include "units/ui/OrgRegCard.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

using namespace records;

namespace {

// Types the text as a user does, so the edit reports it as edited.
void typeInto(QWidget *control, const QString &text)
{
    // Each character goes as its own KeyPress with key code 0 and the character as its text.
    // sendEvent delivers it at once, so the control already shows it when the loop ends. No
    // KeyRelease is sent.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control, &press);
    }
}

// Every test opens its card on the one unit SetUp picks. It reads what was shown through
// ui.texts(), whose last entry is the newest message.
class OrgRegCardWindowTest : public RecordsTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because db() must be ready for the query below.
        RecordsTest::SetUp();
        // The lowest D0107 of type 631 is taken, so on the same data every run opens the same
        // unit.
        branch = db().scalar("SELECT D0107 FROM D01 WHERE D0121 = '631' ORDER BY D0107 LIMIT 1").toString();
        // An ASSERT in SetUp stops the test, so no test runs with an empty code.
        ASSERT_FALSE(branch.isEmpty());
    }
    std::unique_ptr<TFmOrgRegCard> openCard(TCardMode mode, const QString &code)
    {
        TCardParameters parameters;
        // The conditional below picks which member receives the code: a New card takes it as
        // unitCode, every other mode as key. For example, openCard(Existing, branch) sets key =
        // branch.
        parameters.mode = mode;
        (mode == TCardMode::New ? parameters.unitCode : parameters.key) = code;
        parameters.business = "PartyOrg";
        // The returned pointer owns the window, so the card is destroyed when the test's local
        // goes out of scope.
        auto card = std::make_unique<TFmOrgRegCard>(
            TSheetContext{db(), ui, *codeTables, {}}, *run.Structure(), &View("PartyOrg"), parameters);
        // The card is shown so that the visibility, focus and geometry checks below see a live
        // window.
        card->show();
        return card;
    }
    void screenshot(QWidget &window, const QString &file)
    {
        // Screenshots are taken only when the variable names a folder. A failed save is an EXPECT,
        // so it is reported without stopping the test.
        if (const QString folder = qEnvironmentVariable("TESSALY_CARD_SCREENSHOTS"); !folder.isEmpty())
            EXPECT_TRUE(window.grab().save(folder + '/' + file));
    }
    QString branch;
};

TEST_F(OrgRegCardWindowTest, TheCardShowsARealUnitAndSavesWhatIsTyped)
{
    auto card = openCard(TCardMode::Existing, branch);
    EXPECT_EQ(card->windowTitle(), "党组织信息登记表");
    // The code edit holds only the last three characters of the full code; for example, a unit
    // X.001 shows 001.
    EXPECT_EQ(child<QLineEdit>(*card, "EditOrgCode").text(), branch.right(3));
    // The stored name is trimmed before comparing, because the edit must equal it without trailing
    // blanks.
    EXPECT_EQ(child<QLineEdit>(*card, "DBEdit_D01_D0101").text(),
        db().scalar("SELECT D0101 FROM D01 WHERE D0107 = :B", {{":B", branch}}).toString().trimmed());
    EXPECT_EQ(child<TCodeComboBox>(*card, "DBEdit_D01_D0121").KeyValue(), "631");
    // Branches have evaluation dates; the unit list holds the branch's D16 rows.
    EXPECT_FALSE(child<QLineEdit>(*card, "DBEdit_D01_D0181").isReadOnly());
    // Another type makes them read-only, and back.
    TCodeComboBox *type = &child<TCodeComboBox>(*card, "DBEdit_D01_D0121");
    // Setting the key value alone must both lock D0184 and write 611 into the card's row, with no
    // save in between.
    type->SetKeyValue("611");
    EXPECT_TRUE(child<QLineEdit>(*card, "DBEdit_D01_D0184").isReadOnly());
    EXPECT_EQ(card->Card().Row().Text("D0121"), "611");
    // Switching back to the type SetUp chose unlocks D0184 again.
    type->SetKeyValue("631");
    EXPECT_FALSE(child<QLineEdit>(*card, "DBEdit_D01_D0184").isReadOnly());
    // RowCount counts the unit's D16 rows by D0107, so the list must hold exactly those.
    EXPECT_EQ(child<QTableWidget>(*card, "GridUnits").rowCount(), RowCount("D16", "D0107", branch));
    screenshot(*card, "org-card.png");

    // Typing goes through the mask: letters upper case, three at most.
    QLineEdit *code = &child<QLineEdit>(*card, "EditOrgCode");
    // setText empties the edit without key events, so only the two typed characters reach it.
    code->setText({});
    typeInto(code, "a1");
    // The mask turns a into A and passes the digit.
    EXPECT_EQ(code->text(), "A1");
    QLineEdit *postal = &child<QLineEdit>(*card, "DBEdit_D01_D0192");
    // Five digits are typed so that the save below meets a postal code that is not six digits
    // long.
    postal->clear();
    typeInto(postal, "12345");
    // The code is restored both in the edit and in the card, so the postal code is the only fault
    // left.
    code->setText(branch.right(3));
    card->Card().SetCodeText(branch.right(3));
    // Save returns false on a refusal, and the refusal is the newest message.
    EXPECT_FALSE(card->Save());
    EXPECT_EQ(ui.texts().last(), "“邮政编码”不为空时,必须是六位数字！");

    // Typing continues at the cursor, so the edit now reads 123456, the value checked in the
    // database below.
    typeInto(postal, "6");
    QLineEdit *name = &child<QLineEdit>(*card, "DBEdit_D01_D0101");
    name->clear();
    typeInto(name, "窗口里改的名");
    // Clicking the button runs the same save as Save() did, now with every item valid.
    child<QPushButton>(*card, "BtnSave").click();
    EXPECT_EQ(ui.texts().last(), "保存成功！");
    // Both columns are read back as one string, for example name/123456.
    EXPECT_EQ(db().scalar("SELECT D0101 || '/' || D0192 FROM D01 WHERE D0107 = :B", {{":B", branch}}).toString(),
        "窗口里改的名/123456");
    // The notice records that the name was changed by this save.
    EXPECT_TRUE(card->Notice().nameOrTypeChanged);
}

// What the server would refuse is refused by the card with the information
// sheet's message, the item focused and nothing written.
TEST_F(OrgRegCardWindowTest, ACountThatIsNoNumberIsRefusedWithItsFormatMessage)
{
    // t::text renders the whole row as one string, so a change in any column would show in the
    // comparison.
    const QString dump = "SELECT t::text FROM D01 t WHERE D0107 = :B";
    const QString before = db().scalar(dump, {{":B", branch}}).toString();
    auto card = openCard(TCardMode::Existing, branch);
    // With the card active, focusWidget reports where the refusal put the focus.
    QApplication::setActiveWindow(card.get());
    QLineEdit *count = &child<QLineEdit>(*card, "DBEdit_D01_D0178");
    count->clear();
    typeInto(count, "abc");
    // A valid name change is typed as well. The unchanged row then shows that the whole save was
    // refused, not only the count.
    QLineEdit *name = &child<QLineEdit>(*card, "DBEdit_D01_D0101");
    name->clear();
    typeInto(name, "不会保存的名");
    child<QPushButton>(*card, "BtnSave").click();
    EXPECT_EQ(ui.texts().last(), "“应到会人数”格式不正确!");
    EXPECT_EQ(QApplication::focusWidget(), count);
    EXPECT_EQ(db().scalar(dump, {{":B", branch}}).toString(), before);
    EXPECT_EQ(count->text(), "abc"); // the input stays

    // Once the count is a number, the same button saves both the count and the earlier name.
    count->clear();
    typeInto(count, "35");
    child<QPushButton>(*card, "BtnSave").click();
    EXPECT_EQ(ui.texts().last(), "保存成功！");
    EXPECT_EQ(db().scalar("SELECT D0178 || '/' || D0101 FROM D01 WHERE D0107 = :B", {{":B", branch}}).toString(),
        "35/不会保存的名");
}

TEST_F(OrgRegCardWindowTest, TheUnitDialogFollowsTheNatureAndAddsAUnit)
{
    auto card = openCard(TCardMode::Existing, branch);
    // The row count before adding, so that exactly one new row can be checked.
    const int listed = child<QTableWidget>(*card, "GridUnits").rowCount();
    // The callback works the dialog that the add button opens and returns its result code.
    ui.driveWindows([this](QObject &window) {
        auto &dialog = static_cast<TFactoryInfo &>(window);
        EXPECT_EQ(dialog.windowTitle(), "单位信息");
        dialog.SetValue("D1601A", "窗口新增的单位");
        // With D1631 at 11, the dialog disables D1660 and clears the 1 just set in it. Setting 31
        // enables the box again.
        dialog.SetValue("D1660", "1");
        dialog.SetValue("D1631", "11");
        EXPECT_FALSE(child<TCodeComboBox>(dialog, "DBEdit_D16_D1660").isEnabled());
        EXPECT_EQ(dialog.Values().value("D1660").toString(), "");
        dialog.SetValue("D1631", "31");
        EXPECT_TRUE(child<TCodeComboBox>(dialog, "DBEdit_D16_D1660").isEnabled());
        dialog.SetValue("D1624", "10");
        // The industry box offers leaf codes once entered, as every code box does,
        // and a grouping code is refused.
        auto *industry = &child<TCustomDBLookUpCombox>(dialog, "DBEdit_D16_D1634");
        // A FocusIn is sent by hand so the box fills its code list the way it does when a user
        // tabs into it.
        QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(industry, &enter);
        EXPECT_LT(industry->CodeList().IndexOf("A"), 0) << "a grouping code";
        EXPECT_GE(industry->CodeList().IndexOf("A01"), 0);
        // SetValue does not go through the offered list, so the grouping code A reaches the save
        // checks.
        dialog.SetValue("D1634", "A");
        // These values break the sum rule: 60 + 50 = 110 is more than 100, so the first save is
        // refused.
        dialog.SetValue("D1691", "100");
        dialog.SetValue("D1694", "60");
        dialog.SetValue("D1697", "50");
        screenshot(dialog, "unit-dialog.png");
        EXPECT_FALSE(dialog.Save());
        EXPECT_EQ(ui.texts().last(), "在岗专业技术人员数和在岗职工中的工人数之和应该小于等于在岗职工数!");
        // With 60 + 40 = 100 the rule holds, and the next refusal is the grouping industry code.
        dialog.SetValue("D1697", "40");
        EXPECT_FALSE(dialog.Save());
        EXPECT_EQ(ui.texts().last(), "“单位所属行业”不能选择代码“A”!");
        dialog.SetValue("D1634", "A01");
        // With a leaf industry code every check passes and the button saves.
        child<QPushButton>(dialog, "BtnSave").click();
        return dialog.result();
    });
    child<QPushButton>(*card, "BtnAddUnit").click();
    // The dialog's success message ends in an ASCII exclamation mark, unlike the card's.
    EXPECT_EQ(ui.texts().last(), "保存成功!");
    // The card's list is refreshed with the new unit.
    EXPECT_EQ(child<QTableWidget>(*card, "GridUnits").rowCount(), listed + 1);
    // The stored D1697 is 40, the value that passed the sum rule.
    EXPECT_EQ(
        db().scalar("SELECT D1697 FROM D16 WHERE D0107 = :B AND D1601A = '窗口新增的单位'", {{":B", branch}}).toInt(),
        40);
}

TEST_F(OrgRegCardWindowTest, CodeBoxesOfferWhatTheCodeWindowOffersOnceEntered)
{
    auto card = openCard(TCardMode::Existing, branch);
    // The card's type box, which fills its list on focus like the industry box in the unit dialog.
    auto *type = &child<TCustomDBLookUpCombox>(*card, "DBEdit_D01_D0121");
    QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(type, &enter);
    const struct {
        const char *code;
        bool offered;
    } codes[] = {{"611", true}, {"631", true}, {"799", true}, {"141", true},
                 {"6", false}, {"7", false}, {"14", false}, {"999", false}}; // groups; out of use
    // An offered code has a non-negative index in the list; groups and codes out of use must be
    // missing from it.
    for (const auto &c : codes)
        EXPECT_EQ(type->CodeList().IndexOf(c.code) >= 0, c.offered) << c.code;
    // Entering the box leaves its key value at the stored 631.
    EXPECT_EQ(type->KeyValue(), "631");
}

TEST_F(OrgRegCardWindowTest, EnterMovesToTheNextControlAndSettlesWhatWasTyped)
{
    auto card = openCard(TCardMode::Existing, branch);
    QApplication::setActiveWindow(card.get());
    // Focus inside a control counts as focus on it, since a combo box passes focus to its inner
    // editor.
    const auto focused = [&](const char *name) {
        QWidget *control = &child<QWidget>(*card, name);
        QWidget *focus = QApplication::focusWidget();
        return control && focus && (focus == control || control->isAncestorOf(focus));
    };
    QLineEdit *code = &child<QLineEdit>(*card, "EditOrgCode");
    code->setFocus();
    ASSERT_TRUE(focused("EditOrgCode"));
    // Return on the code edit moves the focus to the name edit.
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(focused("DBEdit_D01_D0101"));
    // The keypad Enter is handled the same way as Return.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(focused("DBEdit_D01_D0121"));
    // A code typed into the type box is settled as the focus leaves it.
    QTest::keyClicks(QApplication::focusWidget(), "632");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(focused("DBEdit_D01_D0123"));
    // Leaving the type box settles 632 into the card's row, while D01 still holds 631 because
    // nothing was saved.
    EXPECT_EQ(card->Card().Row().Text("D0121"), "632");
    // No button took the Enter: nothing was saved or asked.
    EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(db().scalar("SELECT D0121 FROM D01 WHERE D0107 = :B", {{":B", branch}}).toString(), "631");
}

TEST_F(OrgRegCardWindowTest, TheUnitNameStaysInViewWhenTheListScrollsSideways)
{
    // A unit with SORTID 99 is added before the card opens, so it must appear as the last row of
    // the list.
    db::Query(db(), "INSERT INTO D16 (D0107, D1601A, D1631, D1634, D1691, SORTID) "
                    "VALUES (:B, '滚动时仍可见的单位', '31', 'A', 10, 99)")
        .bind({{":B", branch}})
        .exec();
    auto card = openCard(TCardMode::Existing, branch);
    auto *grid = &child<QTableWidget>(*card, "GridUnits");
    auto *frozen = &child<QTableView>(*card, "GridUnitsFrozen");
    ASSERT_TRUE(grid && frozen);
    // A narrow window, with every column after the first set to 200 pixels, makes the list wider
    // than its view so it can scroll sideways. Column 0 keeps its own width.
    card->resize(420, 600);
    for (int column = 1; column < grid->columnCount(); ++column)
        grid->setColumnWidth(column, 200);
    // Pending layout and resize events are handled before anything is measured.
    QApplication::processEvents();
    const int row = grid->rowCount() - 1;
    ASSERT_GE(row, 0);
    ASSERT_EQ(grid->item(row, 0)->text(), "滚动时仍可见的单位");

    // Scrolling to the far right pushes column 0 out of the list's own viewport.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    EXPECT_LT(grid->columnViewportPosition(0), 0); // the list's own first column is gone
    EXPECT_TRUE(frozen->isVisible());
    // The frozen view shows column 0 at the list's width and lies over the list's left edge,
    // inside its frame.
    EXPECT_EQ(frozen->columnWidth(0), grid->columnWidth(0));
    EXPECT_LE(frozen->geometry().left(), grid->frameWidth());
    // A point 5 pixels in and 2 pixels below the row's top hits the last row's name cell in the
    // frozen view.
    const QModelIndex shown = frozen->indexAt(QPoint(5, frozen->rowViewportPosition(row) + 2));
    EXPECT_EQ(shown.data().toString(), "滚动时仍可见的单位");
    screenshot(*card, "org-card-scrolled.png");
    // It is the list's selection too.
    grid->selectRow(row);
    // Selecting the row in the list must show it as selected in the frozen view as well.
    EXPECT_TRUE(frozen->selectionModel()->isRowSelected(row, {}));
}

} // namespace
