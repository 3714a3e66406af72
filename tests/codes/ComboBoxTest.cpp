// Typing into the code and value combo boxes selects the entry meant, as a
// user does it: key by key, offscreen.
#include "codes/CodeTables.h"
#include "codes/EnumMapping.h"
#include "codes/ui/LookupComboBox.h"
#include "codes/ui/ValueComboBox.h"
#include "CodesDatabaseTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace codes;

namespace {

// One KeyPress per character goes to the line edit, with Qt::Key_unknown and the character as the
// event's text, so the box reacts to text alone. No KeyRelease is sent, and matching is tried
// after every character.
void typeText(QComboBox &box, const QString &text)
{
    box.setFocus();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(box.lineEdit(), &press);
    }
}

// The press carries a key code and no text, for keys such as Return that act rather than type.
void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

using ComboBoxTest = CodesDatabaseTest;

// Each case binds a fresh box to a code table and types one key at a time. The matching code is
// already selected while typing, but KeyValueChanged stays silent and the edit keeps the typed
// text. Only Return emits the code and replaces the text with the code's name.
TEST_F(ComboBoxTest, TypingInitialsACodeOrANameSelectsTheCode)
{
    struct Case {
        const char *table, *typed, *code, *shown;
    };
    // The last case types "2z12" and expects the code "2Z12": codes match without regard to case,
    // and the key takes the table's spelling.
    const Case cases[] = {
        {"GB3304", "wwez", "05", "维吾尔族"}, // initials
        {"GB3304", "mg", "02", "蒙古族"},   // the start of initials
        {"GB3304", "05", "05", "维吾尔族"}, // a code
        {"GB3304", "朝鲜", "10", "朝鲜族"}, // the start of a name
        {"GB3304", "土家族", "15", "土家族"},
        {"KZ55", "女", "2", "女"},
        {"KZ15", "预备", "4", "预备党员"},
        {"KZ43", "2z12", "2Z12", "连续六个月不交纳党费"}, // codes without case
    };
    for (const Case &c : cases) {
        // A new box per case, so no selection or typed text carries over from the case before.
        TCustomDBLookUpCombox box;
        box.Bind(tables(), c.table);
        box.show();
        QString changed;
        // Only the last emitted code is kept; an empty string means nothing was emitted.
        QObject::connect(&box, &TCodeComboBox::KeyValueChanged, [&changed](const QString &code) { changed = code; });
        typeText(box, QString::fromUtf8(c.typed));
        EXPECT_EQ(box.KeyValue().toStdString(), c.code) << c.typed;
        EXPECT_TRUE(changed.isEmpty()) << "nothing is stored while typing";
        EXPECT_EQ(box.lineEdit()->text(), QString::fromUtf8(c.typed)) << "what was typed stays while typing";
        // Return is the step that stores the choice, so the signal checks on either side of it
        // differ.
        pressKey(box.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(changed.toStdString(), c.code) << c.typed;
        EXPECT_EQ(box.currentText().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(box.KeyValue().toStdString(), c.code) << c.typed;
    }
}

// Text that fits no code or several settles to the value before it; several
// open the drop-down with only those codes, and the full list comes back
// once it has closed.
TEST_F(ComboBoxTest, TextThatMeansNoCodeOrSeveralKeepsTheValue)
{
    // SettleTyped reports one of the TTyped outcomes. Refused and Ambiguous leave the earlier "05"
    // in place, and Chosen moves the key to "03". The offered list is what the narrowed drop-down
    // must hold after an Ambiguous entry.
    const struct {
        const char *typed;
        TCodeComboBox::TTyped result;
        QStringList offered;
    } cases[] = {{"xyzq", TCodeComboBox::TTyped::Refused, {}},
                 {"hz", TCodeComboBox::TTyped::Ambiguous, {"01", "03"}},
                 {"回族", TCodeComboBox::TTyped::Chosen, {}}};
    for (const auto &c : cases) {
        TCustomDBLookUpCombox box;
        box.Bind(tables(), "GB3304");
        box.SetKeyValue("05");
        box.show();
        QStringList changed, refused;
        QObject::connect(&box, &TCodeComboBox::KeyValueChanged, [&changed](const QString &code) { changed << code; });
        QObject::connect(&box, &TCodeComboBox::TypedTextRefused, [&refused](const QString &text) { refused << text; });
        // Without the selection, typing would append to the name that "05" already shows.
        box.lineEdit()->selectAll(); // typing replaces the shown name
        typeText(box, QString::fromUtf8(c.typed));
        // The typed text is kept because settling puts the shown name back, and the same text is
        // typed again below.
        const QString text = box.lineEdit()->text();
        // ASSERT stops the case on a wrong outcome, since every later check depends on it.
        ASSERT_EQ(box.SettleTyped(), c.result) << c.typed;
        if (c.result == TCodeComboBox::TTyped::Chosen) {
            EXPECT_EQ(changed, QStringList{"03"});
            continue;
        }
        EXPECT_EQ(box.KeyValue(), "05") << c.typed;
        EXPECT_EQ(box.currentText(), QStringLiteral("维吾尔族")) << c.typed;
        EXPECT_TRUE(changed.isEmpty()) << c.typed;
        // A second call finds no unsettled text and returns Nothing, so settling cannot run twice
        // for one entry.
        EXPECT_EQ(box.SettleTyped(), TCodeComboBox::TTyped::Nothing) << "settled once";

        // Leaving the box the way a user does.
        box.lineEdit()->selectAll();
        // This time the text goes through the Return key path rather than a direct SettleTyped
        // call. The key must still be "05" afterwards.
        typeText(box, text);
        pressKey(box.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box.KeyValue(), "05");
        // A refused text is reported once through TypedTextRefused, with exactly what was typed.
        if (c.result == TCodeComboBox::TTyped::Refused) {
            EXPECT_EQ(refused, QStringList{text});
            continue;
        }
        QStringList offered;
        // count() and CodeList() both reflect the narrowed list here, so for "hz" only the two
        // matching codes are seen.
        for (int i = 0; i < box.count(); ++i)
            offered << box.CodeList().At(i).Code;
        EXPECT_EQ(offered, c.offered);
        // Row 1 of the narrowed list is "03", the second of the offered codes.
        box.setCurrentIndex(1); // the user's pick
        box.hidePopup();
        // Processing events lets the handling queued by hidePopup run: it stores the pick, emits
        // once and restores the full list.
        QApplication::processEvents();
        EXPECT_EQ(box.KeyValue(), "03");
        EXPECT_EQ(changed, QStringList{"03"});
        // Any count above the two narrowed entries shows the list was widened again.
        EXPECT_GT(box.count(), 2) << "the full list is back";
    }
}

// A code missing from the choosable list is still held and shown when a record has it. Narrowing
// removes it from the list without touching the key, and typing initials then finds only choosable
// codes, here "631". A D01 box keeps its table when narrowed.
TEST_F(ComboBoxTest, NarrowingOffersOnlyChoosableCodesAndKeepsAnOldValue)
{
    TCustomDBLookUpCombox box;
    box.Bind(tables(), "ZB50");
    box.SetKeyValue("6"); // a grouping code held by an old record
    EXPECT_EQ(box.currentText(), QStringLiteral("基层党组织"));
    // The empty second argument adds no condition of its own; the D01 call below passes a
    // condition text instead.
    box.NarrowToChoosable(tables(), {});
    EXPECT_EQ(box.CodeList().IndexOf("6"), -1);
    EXPECT_EQ(box.KeyValue(), "6") << "narrowing does not change the record";
    // Clearing first makes the typed initials the whole text.
    box.lineEdit()->clear();
    typeText(box, "dzb");
    EXPECT_EQ(box.KeyValue(), "631");

    TCustomDBLookUpCombox units;
    units.Bind(tables(), "D01");
    units.NarrowToChoosable(tables(), "CODE = 'x'");
    EXPECT_EQ(units.CodeTable(), "D01") << "organisation lookups are not narrowed";
}

// Two routes raise ButtonClick: a left double click on the line edit and triggering its action
// named "CodeWindowButton". Each route counts exactly once, and the box need not be shown.
TEST_F(ComboBoxTest, TheCodeWindowIsAskedForByDoubleClick)
{
    TCustomDBLookUpCombox box;
    box.Bind(tables(), "KZ43");
    int asked = 0;
    QObject::connect(&box, &TCustomDBLookUpCombox::ButtonClick, [&asked] { ++asked; });
    const QPoint pos(5, 5);
    // The event needs both the local point and the same point in screen coordinates, taken from
    // the line edit.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, box.lineEdit()->mapToGlobal(pos), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.lineEdit(), &dbl);
    EXPECT_EQ(asked, 1);
    box.lineEdit()->findChild<QAction *>("CodeWindowButton")->trigger();
    EXPECT_EQ(asked, 2);
}

// TComboBoxEh keeps screen texts and their values side by side. Value(i) gives an empty string for
// an index out of range, and SelectValue ignores a value it does not hold. Typing initials, the
// start of a text or the value itself selects an entry, and Clear removes items and selection
// together.
TEST_F(ComboBoxTest, ValueComboShowsTextsAndHoldsValues)
{
    TUtilDBManager manager(db());
    const TEnumMapping &mapping = manager.GetEnumMapping();
    TComboBoxEh box;
    box.SetDictionary(&tables().Dictionary());
    box.SetItems(mapping.GetTexts("Operator"), mapping.GetEnums("Operator"));
    EXPECT_EQ(box.SelectedValue(), std::nullopt);
    // Index 1 yields "coNotEqual", so the items keep the mapping's order.
    EXPECT_EQ(box.Value(1), "coNotEqual");
    EXPECT_EQ(box.Value(99), QString());

    box.SelectValue("coContain");
    EXPECT_EQ(box.SelectedValue(), "coContain");
    EXPECT_EQ(box.currentText(), QStringLiteral("包含"));
    box.SelectValue("coBetween");
    EXPECT_EQ(box.SelectedValue(), "coContain") << "an absent value leaves the selection";

    struct Case {
        const char *typed, *value;
    };
    // The four entries exercise initials, the start of a text, initials again and a value typed as
    // it is.
    const Case cases[] = {{"dydy", "coGreaterEqual"}, {"不属", "coNotIn"}, {"zbh", "coLeftContain"}, {"coNull", "coNull"}};
    for (const Case &c : cases) {
        box.lineEdit()->clear();
        typeText(box, QString::fromUtf8(c.typed));
        // value_or turns "no selection" into a string that can be compared and printed.
        EXPECT_EQ(box.SelectedValue().value_or("none").toStdString(), c.value) << c.typed;
    }

    // "coBetween" has no mapping row, so it is added by hand here to show that AddItem makes a
    // value selectable.
    box.AddItem(QStringLiteral("介于"), "coBetween");
    box.SelectValue("coBetween");
    EXPECT_EQ(box.SelectedValue(), "coBetween");
    box.Clear();
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.SelectedValue(), std::nullopt);
}

} // namespace
