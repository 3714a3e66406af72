// The rules on the information sheet, offscreen: a refused save shows the
// rule's message and writes nothing, dependent items follow the values, a
// refused code window shows its message.
#include "support/RecordsFixture.h"

#include "codes/ui/LookupComboBox.h"
#include "metadata/CustomStructure.h"
#include "forms/RecordSet.h"
#include "membership/StandardHooks.h"
#include "forms/ui/InforAggregateSheet.h"
#include "forms/ui/InformationList.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

class RulesSheetTest : public RecordsTest {
protected:
    // Builds a sheet for one business view, shows it, loads the record with the given key and
    // switches to the tab of the named set. The tab index is looked up by set name in the sheet's
    // data.
    std::unique_ptr<TfmInforAggregateSheet> openSheet(const QString &business, const QString &key,
                                                      const QString &set)
    {
        auto sheet = std::make_unique<TfmInforAggregateSheet>(
            TSheetContext{db(), ui, *codeTables, hooks->Hooks()});
        sheet->resize(1200, 500);
        sheet->SetBusiness(View(business));
        sheet->show();
        sheet->LoadRecord(key);
        sheet->findChild<QTabWidget *>(QStringLiteral("PgCtrlTable"))->setCurrentIndex(sheet->Data()->IndexOf(set));
        return sheet;
    }
    // As the user types or picks: the control's value and its change signal.
    void enter(QWidget &sheet, const QString &item, const QString &value)
    {
        // Controls are found by the naming scheme "DBEdit_" plus the item code. A failed ASSERT
        // here returns only from this helper, not from the calling test.
        QWidget *control = sheet.findChild<QWidget *>(QStringLiteral("DBEdit_") + item);
        ASSERT_NE(control, nullptr) << item.toStdString();
        // Only line edits and lookup combo boxes are driven. A control of any other type is found
        // but left unchanged.
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            edit->setText(value);
            // The signal is emitted by hand because QLineEdit::setText does not emit textEdited.
            // The sheet's rules listen for the user's edit.
            emit edit->textEdited(value);
        } else if (auto *combo = qobject_cast<TCustomDBLookUpCombox *>(control)) {
            combo->SetKeyValue(value);
            emit combo->KeyValueChanged(value);
        }
    }
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Built after the base SetUp because the hooks need the fixture's database connection.
        hooks = std::make_unique<records::TStandardHooks>(db());
    }
    std::unique_ptr<records::TStandardHooks> hooks;
};

TEST_F(RulesSheetTest, RefusedSaveShowsTheMessageAndWritesNothing)
{
    // Precondition: C0231 of this member starts empty, so filling C0221A alone breaks the rule
    // that ties the two items.
    const QString key = Member();
    ASSERT_EQ(db().scalar("SELECT COALESCE(C0231, '') FROM C02 WHERE A0000 = :K", {{":K", key}}).toString(), "");
    // Snapshot of the stored C02 row, to show that the refused save wrote nothing.
    const QStringList before = RowText("C02", "A0000", key);
    auto sheet = openSheet("PartyMember", key, "C02");
    enter(*sheet, "C0221A", "20230101");
    sheet->findChild<QPushButton *>(QStringLiteral("DataSetPost"))->click();
    // The recording UI keeps every shown text, and the rule's message must be the last one.
    EXPECT_EQ(ui.texts().last(), QStringLiteral("填了“离开中共日期”，必须填写“离开中共类型”！"));
    EXPECT_EQ(RowText("C02", "A0000", key), before);
    // The edit stays pending in the set, so the user can still correct and save it.
    EXPECT_TRUE(sheet->CurrentSet()->IsModified());
}

TEST_F(RulesSheetTest, DependentItemsFollowTheValues)
{
    // The three expected background colours: plain white, the light blue of an editable dependent
    // item, and the grey of a disabled one.
    const QColor white(Qt::white), edit(135, 206, 235), disabled(227, 227, 227);
    const struct {
        const char *business;
        const char *set;
        const char *trigger;
        const char *value;
        const char *item;
        bool enabled;
        QColor colour;
    } cases[] = {
        {"PartyMember", "A01", "A0141", "12", "A0144", false, disabled},
        {"PartyMember", "A01", "A0141", "13", "A0144", true, white},
        {"PartyMember", "C02", "C0231", "261", "C0227", false, disabled},
        {"PartyMember", "C02", "C0231", "231", "C0227", true, edit},
        {"PartyMember", "C12", "C1254", "1", "C1255", true, white},
        {"PartyMember", "C12", "C1254", "2", "C1255", false, disabled},
        {"ApplyPartyMember", "C01", "C0123", "20200101", "C0124", true, white},
        {"ApplyPartyMember", "C01", "C0123", "", "C0124", false, disabled},
        {"PartyOrg", "D01", "D0121", "631", "D0181", true, edit},
        {"PartyOrg", "D01", "D0121", "711", "D0184", false, disabled},
    };
    // Each case opens a fresh sheet on a new record, so values entered in one case cannot affect
    // the next.
    for (const auto &c : cases) {
        auto sheet = openSheet(c.business, QStringLiteral("NEW-RECORD"), c.set);
        enter(*sheet, c.trigger, c.value);
        QWidget *control = sheet->findChild<QWidget *>(QStringLiteral("DBEdit_") + c.item);
        ASSERT_NE(control, nullptr) << c.item;
        EXPECT_EQ(control->isEnabled(), c.enabled) << c.trigger << "=" << c.value;
        // The colour is read from the palette's Base role, which is the background of an input
        // control.
        EXPECT_EQ(control->palette().color(QPalette::Base), c.colour) << c.trigger << "=" << c.value;
    }
}

TEST_F(RulesSheetTest, EnteringAFormComboOffersTheFilteredCodes)
{
    auto sheet = openSheet("PartyMember", Member(), "C02");
    auto *combo = sheet->findChild<TCustomDBLookUpCombox *>(QStringLiteral("DBEdit_C0231"));
    ASSERT_NE(combo, nullptr);
    // Before focus the list is unfiltered. Focusing the combo applies the item's code filter, so
    // the count must shrink.
    const int before = combo->CodeList().Count();
    QFocusEvent focusIn(QEvent::FocusIn);
    // sendEvent delivers the event synchronously, so the filtered list is ready when it returns.
    QCoreApplication::sendEvent(combo, &focusIn);
    ASSERT_GT(combo->CodeList().Count(), 0);
    EXPECT_LT(combo->CodeList().Count(), before);
    for (int i = 0; i < combo->CodeList().Count(); ++i) {
        EXPECT_TRUE(combo->CodeList().At(i).Code.startsWith(QLatin1Char('2'))) << i;
        // Kind is compared as text, so every remaining code must have a kind that sorts after "0".
        EXPECT_GT(combo->CodeList().At(i).Kind, QStringLiteral("0")) << i;
    }
}

// The in-place combo box of a grid: its codes follow the item's filter, and
// its code window is refused when the rules say so.
TEST_F(RulesSheetTest, GridComboFollowsTheCodeRules)
{
    auto sheet = openSheet("PartyMember", Member("A98"), "A98");
    records::TRecordSet *posts = sheet->CurrentSet();
    auto *grid = sheet->findChild<TInformationList *>(QStringLiteral("Grid_A98"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(posts->CurrentRow(), 0);
    const auto openCombo = [&] {
        // The cell is at the set's current row and at the grid column of the lookup item. Calling
        // edit on it creates the in-place combo as a child of the grid.
        const QModelIndex cell = grid->model()->index(posts->CurrentRow(), grid->ColumnOf("LookUp_A9831"));
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        return grid->findChild<TCustomDBLookUpCombox *>(QStringLiteral("MaskEdit_A9831"));
    };

    // With A9811 set to 21, the item's filter must leave codes 2 and 5 out of the combo.
    ASSERT_TRUE(posts->SetValue("A9811", "21"));
    TCustomDBLookUpCombox *combo = openCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(combo->CodeList().Count(), 0);
    for (int i = 0; i < combo->CodeList().Count(); ++i)
        EXPECT_FALSE(QStringList({"2", "5"}).contains(combo->CodeList().At(i).Code)) << i;

    // The message count is remembered so that exactly one new message can be required after the
    // click.
    const int shown = int(ui.messages().size());
    ASSERT_TRUE(posts->SetValue("A9811", "31"));
    // Emitting ButtonClick directly opens the code window. With A9811 now 31, the rules must
    // refuse it and show their message.
    emit combo->ButtonClick();
    ASSERT_EQ(int(ui.messages().size()), shown + 1);
    EXPECT_EQ(ui.texts().last(), QStringLiteral("选\"学生\"，则\"一线情况\"不可选"));
}

} // namespace
