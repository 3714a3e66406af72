// The small cards of a member against the server: the flow record, the needy
// member and the stay abroad, each keyed by the person's own key, refused
// with their messages (a table of cases), the flow-in record deriving status
// "7", and a failure inside the save leaving nothing.
#include "PersonCardFixture.h"

#include "membership/MemberSetCard.h"
#include "membership/ui/MemberSetCardWindow.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Every test starts from one saved member whose key is kept in person; if that save fails, SetUp
// stops and reports the last UI text.
class MemberSetCardTest : public PersonCardTest {
protected:
    void SetUp() override
    {
        PersonCardTest::SetUp();
        auto card = newMember("流动者");
        ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
        person = card->Key();
    }
    // Builds a card of the given kind over the fixture's database, structure, UI and rules, then
    // opens it on person; calling it again gives a fresh card that reads what is stored.
    std::unique_ptr<TMemberSetCard> openSetCard(TMemberSetKind kind)
    {
        auto card = std::make_unique<TMemberSetCard>(kind, db(), *run.Structure(), ui, *rules);
        card->Open(person);
        return card;
    }
    // Counts every A01 row, which lets a test prove that saving a card adds no person.
    int persons() { return db().scalar("SELECT COUNT(*) FROM A01").toInt(); }
    QString person;
};

// One refusal case: what labels the trace, values are set in order, message is the expected last
// UI text, and item is the field the refusal must name.
struct SetCardCase {
    const char *what;
    TMemberSetKind kind;
    std::vector<std::pair<QString, QString>> values;
    const char *message;
    const char *item;
};

TEST_F(MemberSetCardTest, ChecksRefuseWithTheirMessagesAndWriteNothing)
{
    // Each bad value is one step off a valid one: "2020011" has seven digits, "20201301" has month
    // 13, "20191232" has day 32, and 101 characters is one past the limit of 100.
    const std::vector<SetCardCase> cases = {
        {"flow date of seven digits", TMemberSetKind::Floating, {{"C0921", "21"}, {"C0904", "2020011"}},
            "'流出(入)日期'填写不正确!", "C0904"},
        {"flow date of no month", TMemberSetKind::Floating, {{"C0921", "21"}, {"C0904", "20201301"}},
            "'流出(入)日期'填写不正确!", "C0904"},
        {"needy: old member only", TMemberSetKind::Needy, {{"C6206", "1"}}, "'是否享受优抚对象抚恤补助'不能为空!",
            "C6210"},
        {"needy: relief only", TMemberSetKind::Needy, {{"C6210", "0"}}, "'建国前入党没有工作老党员'不能为空!", "C6206"},
        {"abroad: departure", TMemberSetKind::Abroad, {{"C1237", "2019"}}, "'出国(境)日期'填写不正确!", "C1237"},
        {"abroad: return", TMemberSetKind::Abroad, {{"C1237", "20190101"}, {"C1255", "20191232"}},
            "'回国日期'填写不正确!", "C1255"},
        // The save's checks every card makes: codes the code window offers, type and length.
        {"flow type the table lacks", TMemberSetKind::Floating, {{"C0921", "99"}, {"C0904", "20200315"}},
            "“流动党员类型”的代码“99”不存在!", "C0921"},
        {"flow type of a grouping code", TMemberSetKind::Floating, {{"C0921", "1"}, {"C0904", "20200315"}},
            "“流动党员类型”不能选择代码“1”!", "C0921"},
        {"flow region the table lacks", TMemberSetKind::Floating,
            {{"C0921", "21"}, {"C0904", "20200315"}, {"C0911", "ZZZ"}}, "“流出(入)地区(省市县)”的代码“ZZZ”不存在!",
            "C0911"},
        {"flow reason of 101 characters", TMemberSetKind::Floating,
            {{"C0921", "21"}, {"C0904", "20200315"}, {"C0931", QString(101, u'因')}}, "“流动原因”不能超过100个字符!",
            "C0931"},
        {"needy type the table lacks", TMemberSetKind::Needy, {{"C6212", "77"}}, "“生活困难党员类型”的代码“77”不存在!",
            "C6212"},
        {"returned: neither yes nor no", TMemberSetKind::Abroad, {{"C1237", "20190101"}, {"C1254", "5"}},
            "“是否已回国”的代码“5”不存在!", "C1254"},
    };
    for (const SetCardCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A new card for each case, so values set in an earlier case cannot carry over.
        auto card = openSetCard(c.kind);
        for (const auto &[item, value] : c.values)
            ASSERT_TRUE(card->Row().SetValue(item, value)) << item.toStdString();
        EXPECT_FALSE(card->Save());
        EXPECT_EQ(ui.texts().last(), QString::fromUtf8(c.message));
        // Asserted first, because the next line dereferences LastRefusal().
        ASSERT_TRUE(card->LastRefusal());
        EXPECT_EQ(card->LastRefusal()->item, c.item);
        // Nothing is written to the card's set for this person when the save is refused.
        EXPECT_EQ(RowCount(TMemberSetCard::SetName(c.kind), "A0000", person), 0);
        for (const auto &[item, value] : c.values)
            EXPECT_EQ(card->Row().Text(item), value); // the input stays
    }
}

TEST_F(MemberSetCardTest, AFlowInRecordIsStoredUnderThePersonsKeyAndSetsStatusSeven)
{
    const int before = persons();
    auto card = openSetCard(TMemberSetKind::Floating);
    card->Row().SetValue("C0921", "21");
    card->Row().SetValue("C0904", "20200315");
    card->Row().SetValue("C0912", "外省某支部");
    ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
    EXPECT_EQ(ui.texts().last(), "保存成功！");
    EXPECT_EQ(persons(), before); // no new person, no new key
    EXPECT_EQ(RowCount("C09", "A0000", person), 1);
    EXPECT_EQ(text("SELECT C0904 FROM C09 WHERE A0000 = :K", person), "20200315");
    // Saving the flow-in record changes the person's status to "7"; the fixture's member starts at
    // "4", as the other tests in this file check.
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", person), "7");

    // Opened again it shows that row and updates it.
    auto again = openSetCard(TMemberSetKind::Floating);
    EXPECT_EQ(again->Row().Text("C0912"), "外省某支部");
    again->Row().SetValue("C0912", "另一支部");
    ASSERT_TRUE(again->Save()) << ui.texts().last().toStdString();
    // Still one row after the second save, so saving an existing record updates it rather than
    // adding another.
    EXPECT_EQ(RowCount("C09", "A0000", person), 1);
    EXPECT_EQ(text("SELECT C0912 FROM C09 WHERE A0000 = :K", person), "另一支部");
}

TEST_F(MemberSetCardTest, NeedyAndAbroadRecordsAreStoredForThePerson)
{
    const struct {
        TMemberSetKind kind;
        std::vector<std::pair<QString, QString>> values;
    } cases[] = {{TMemberSetKind::Needy, {{"C6206", "1"}, {"C6210", "0"}, {"C6215", "年老体弱"}}},
        {TMemberSetKind::Abroad, {{"C1201", "探亲"}, {"C1237", "20190101"}, {"C1255", "20190301"}}}};
    for (const auto &c : cases) {
        const QString set = TMemberSetCard::SetName(c.kind);
        SCOPED_TRACE(set.toStdString());
        const int before = persons();
        auto card = openSetCard(c.kind);
        for (const auto &[item, value] : c.values)
            card->Row().SetValue(item, value);
        ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
        EXPECT_EQ(persons(), before);
        EXPECT_EQ(RowCount(set, "A0000", person), 1);
        for (const auto &[item, value] : c.values)
            EXPECT_EQ(text(QString("SELECT %1 FROM %2 WHERE A0000 = :K").arg(item, set), person), value);
        // Unlike the flow-in record, needy and abroad records leave the status untouched.
        EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", person), "4"); // unchanged
    }
}

TEST_F(MemberSetCardTest, AFailureInsideTheSaveLeavesNeitherRowNorStatus)
{
    // The row is written first; the derivation's status update then fails.
    db().exec("CREATE FUNCTION set_card_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
              "'A01 gesperrt'; END $$; CREATE TRIGGER set_card_fail BEFORE UPDATE ON A01 FOR EACH ROW EXECUTE "
              "FUNCTION set_card_fail()");
    // The card is opened after the trigger exists, so its first save runs into the failing update
    // of A01.
    auto card = openSetCard(TMemberSetKind::Floating);
    card->Row().SetValue("C0921", "21");
    card->Row().SetValue("C0904", "20200315");
    EXPECT_FALSE(card->Save());
    // The refusal text carries the database error raised by the trigger.
    EXPECT_TRUE(ui.texts().last().contains("A01 gesperrt")) << ui.texts().last().toStdString();
    // The trigger is dropped before the checks, so the retry at the end can succeed.
    db().exec("DROP TRIGGER set_card_fail ON A01; DROP FUNCTION set_card_fail()");
    // Neither the C09 row nor the status survives, so the row insert was undone together with the
    // failed status update.
    EXPECT_EQ(RowCount("C09", "A0000", person), 0);
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", person), "4");
    // The card keeps the input after a failed save, so the same card can simply be saved again.
    EXPECT_EQ(card->Row().Text("C0921"), "21");
    ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", person), "7");
}

TEST_F(MemberSetCardTest, TheWindowKeepsDatesToDigitsAndShowsTheRefusal)
{
    // The window's hooks carry only the rules; the other two hooks are null.
    TfrmComeInPartyMember window(
        TSheetContext{db(), ui, *codeTables, TRecordHooks{rules.get(), nullptr, nullptr}}, *run.Structure(), person);
    window.show();
    EXPECT_EQ(window.windowTitle(), "流动党员");
    auto *date = window.findChild<QLineEdit *>("DBEdit_C09_C0904");
    ASSERT_NE(date, nullptr);
    // The letters are dropped as they are typed, leaving "2020011", a seven-digit date that Save
    // then refuses.
    QTest::keyClicks(date, "2020ab011");
    EXPECT_EQ(date->text(), "2020011");
    // Typing into the edit also updates the card's row, so Save sees the same text.
    EXPECT_EQ(window.Card().Row().Text("C0904"), "2020011");
    // Focus is moved away first so the next check shows that the refusal brings focus back to the
    // date field.
    window.findChild<QWidget *>("DBEdit_C09_C0903")->setFocus();
    EXPECT_FALSE(window.Save());
    EXPECT_EQ(ui.texts().last(), "'流出(入)日期'填写不正确!");
    EXPECT_EQ(window.focusWidget(), date);
    // A screenshot is written only when the environment variable names a folder; otherwise nothing
    // is saved.
    if (const QString folder = qEnvironmentVariable("TESSALY_CARD_SCREENSHOTS"); !folder.isEmpty())
        EXPECT_TRUE(window.grab().save(folder + "/flow-card.png"));
    // Long captions are wrapped onto two lines.
    EXPECT_EQ(WrappedCaption("流出(入)地区(省市县)"), "流出(入)地区\n(省市县)");
    EXPECT_EQ(WrappedCaption("建国前入党没有工作老党员"), "建国前入党没有工\n作老党员");
    EXPECT_EQ(WrappedCaption("流出(入)地联系人姓名"), "流出(入)地联系\n人姓名");
    // A four-character caption comes back unchanged, with no line break.
    EXPECT_EQ(WrappedCaption("流动原因"), "流动原因");
}

} // namespace
