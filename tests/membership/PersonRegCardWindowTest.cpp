// The person cards' windows offscreen with the scripted UI service: the
// controls found by their names, a new member typed in and saved, refusals
// with their messages and the focus on the named control, a failed save that
// keeps the input even when moving on, the moves through the opener's list
// with the status panels, "复制输入", the close question, the workplace units
// of A0162, the code combos' leaf codes, the sub-set and small-card buttons,
// and screenshots of both cards.
#include "PersonCardFixture.h"

#include "codes/ui/CodeComboBox.h"
#include "codes/ui/LookupComboBox.h"
#include "forms/ui/SubSet.h"
#include "membership/WorkplaceUnits.h"
#include "membership/ui/MemberSetCardWindow.h"
#include "membership/ui/PersonRegCard.h"
#include "metadata/CustomStructure.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QTest>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Types the text as a user does (Chinese too), so the edit reports it as edited.
void typeText(QWidget *control, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control, &press);
    }
}

class PersonRegCardWindowTest : public PersonCardTest {
protected:
    TSheetContext context()
    {
        return TSheetContext{db(), ui, *codeTables, TRecordHooks{rules.get(), nullptr, nullptr}};
    }

    std::unique_ptr<TFmPersonRegCard> openWindow(
        TPersonCardKind kind, TCardMode mode, const QString &unitOrKey, ICardList *list = nullptr)
    {
        TCardParameters parameters;
        parameters.mode = mode;
        (mode == TCardMode::New ? parameters.unitCode : parameters.key) = unitOrKey;
        parameters.business = kind == TPersonCardKind::Member ? "PartyMember" : "ApplyPartyMember";
        std::unique_ptr<TFmPersonRegCard> card;
        if (kind == TPersonCardKind::Member)
            card = std::make_unique<TFmPMRegCard>(context(), *run.Structure(), &View("PartyMember"), parameters, list);
        else
            card = std::make_unique<TFmApplyPMRegCard>(
                context(), *run.Structure(), &View("ApplyPartyMember"), parameters, list);
        card->show();
        return card;
    }
    // Types into an edit as a user does, or picks a code.
    void enter(QWidget &window, const QString &name, const QString &value)
    {
        QWidget *control = &child<QWidget>(window, name);
        if (auto *combo = qobject_cast<TCodeComboBox *>(control)) {
            combo->SetKeyValue(value);
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            typeText(edit, value);
        } else {
            ADD_FAILURE() << "no edit or code box " << name.toStdString();
        }
    }
    // The items of a new member, by control name.
    std::vector<std::pair<QString, QString>> memberInput(const QString &name)
    {
        return {{"DBEdit_A01_A0101", name}, {"DBEdit_A01_A0104", codesOf["A0104"].toString()},
            {"DBEdit_A01_A0117", codesOf["A0117"].toString()}, {"DBEdit_A01_A0184", "11010519850315123X"},
            {"DBEdit_A01_A0111", codesOf["A0111"].toString()}, {"DBEdit_A08_A0801", codesOf["A0801"].toString()},
            {"DBEdit_A08_A0804", "20030901"}, {"DBEdit_A98_A9811", "011"}, {"DBEdit_C02_C0201A", "20200101"},
            {"DBEdit_C02_C0211", codesOf["C0211"].toString()}, {"DBEdit_C03_C0304", "20200101"},
            {"DBEdit_C03_C0307", codesOf["C0307"].toString()}};
    }
    void fillMember(QWidget &window, const QString &name)
    {
        for (const auto &[control, value] : memberInput(name))
            enter(window, control, value);
    }
    void click(QWidget &window, const QString &button) { child<QPushButton>(window, button).click(); }
    int personsOfUnit() { return db().scalar("SELECT COUNT(*) FROM A01 WHERE A0160 = :U", {{":U", unit}}).toInt(); }
    QString editText(QWidget &window, const QString &name) { return child<QLineEdit>(window, name).text(); }
    void screenshot(QWidget &window, const QString &file)
    {
        if (const QString folder = qEnvironmentVariable("TESSALY_CARD_SCREENSHOTS"); !folder.isEmpty())
            EXPECT_TRUE(window.grab().save(folder + '/' + file));
    }
    // Two saved members of the unit, in list order.
    QStringList twoMembers()
    {
        QStringList keys;
        for (const QString name : {"甲党员", "乙党员"}) {
            auto card = newMember(name);
            EXPECT_TRUE(card->Save()) << ui.texts().last().toStdString();
            keys << card->Key();
        }
        return keys;
    }
};

TEST_F(PersonRegCardWindowTest, ANewMemberTypedIntoTheCardIsSaved)
{
    const int before = personsOfUnit();
    auto card = openWindow(TPersonCardKind::Member, TCardMode::New, unit);
    EXPECT_EQ(card->windowTitle(), "党员信息登记表");
    EXPECT_EQ(card->objectName(), "FmPMRegCard");
    // A new person shows no moves and no panels, and "新  增".
    EXPECT_FALSE(child<QPushButton>(*card, "BtnPrevious").isVisible());
    EXPECT_FALSE(child<QPushButton>(*card, "BtnNext").isVisible());
    EXPECT_TRUE(child<QPushButton>(*card, "BtnNew").isVisible());
    fillMember(*card, "丙党员");
    click(*card, "BtnSave");
    ASSERT_EQ(ui.texts().last(), "保存成功！") << ui.texts().join("\n").toStdString();
    EXPECT_EQ(personsOfUnit(), before + 1);
    const QString key = card->Card().Key();
    EXPECT_EQ(text("SELECT A0101 FROM A01 WHERE A0000 = :K", key), "丙党员");
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", key), "4");
    EXPECT_EQ(text("SELECT SORTID FROM A01 WHERE A0000 = :K", key), "8");
    EXPECT_EQ(text("SELECT C0211 FROM C02 WHERE A0000 = :K", key), codesOf["C0211"].toString().trimmed());
    // The card shows what the save filled in.
    EXPECT_EQ(editText(*card, "DBEdit_A01_A0107A"), "19850315");
    EXPECT_EQ(editText(*card, "DBEdit_A08_A0807"), "<无>");
    EXPECT_EQ(card->Card().Mode(), TCardMode::Existing);
    EXPECT_TRUE(card->Notice().saved);
    EXPECT_EQ(card->Notice().key, key);
}

TEST_F(PersonRegCardWindowTest, TheItemsHaveTheirControlsInTabOrder)
{
    for (const TPersonCardKind kind : {TPersonCardKind::Member, TPersonCardKind::Applicant}) {
        auto card = openWindow(kind, TCardMode::New, unit);
        QStringList expected;
        for (const TPersonCardItem &item : TPersonCard::ShownItems(kind)) {
            QWidget *control = card->Control(item.item);
            ASSERT_NE(control, nullptr) << item.item.toStdString();
            EXPECT_EQ(control->objectName().section('_', -1) == item.item || item.item == "A0162", true)
                << control->objectName().toStdString();
            expected << control->objectName();
        }
        EXPECT_EQ(card->Control("A0162")->objectName(), "ComboBoxUnit");
        // Tab from the name walks the items in the card's order (a code
        // combo and its text field count once).
        QStringList walked;
        QWidget *at = card->Control("A0101");
        for (int step = 0; step < 1000 && walked.size() < expected.size(); ++step, at = at->nextInFocusChain()) {
            if ((at->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !at->isVisibleTo(card.get()))
                continue;
            QWidget *w = at;
            while (w && !expected.contains(w->objectName()))
                w = w->parentWidget();
            const QString name = w ? w->objectName() : at->objectName();
            if (walked.isEmpty() || walked.last() != name)
                walked << name;
        }
        EXPECT_EQ(walked, expected);
    }
}

TEST_F(PersonRegCardWindowTest, EnterInAnEditMovesToTheNextControl)
{
    auto card = openWindow(TPersonCardKind::Member, TCardMode::New, unit);
    QApplication::setActiveWindow(card.get());
    QWidget *name = card->Control("A0101");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QWidget *focused = card->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused == card->Control("A0104") || card->Control("A0104")->isAncestorOf(focused))
        << focused->objectName().toStdString();
}

struct RefusalCase {
    const char *what;
    bool applicant;
    std::vector<std::pair<QString, QString>> input; // after the required items
    const char *message;
    const char *focused;
};

TEST_F(PersonRegCardWindowTest, ARefusalIsShownFocusesTheItemAndKeepsTheInput)
{
    const std::vector<RefusalCase> cases = {
        {"16-character ID", false, {{"DBEdit_A01_A0184", "1101051985031512"}}, "“身份证号码”只能为15或18位！",
            "DBEdit_A01_A0184"},
        {"no name", false, {{"DBEdit_A01_A0101", ""}}, "“姓名”不能为空！", "DBEdit_A01_A0101"},
        {"phone", false, {{"DBEdit_A01_A0124", "12a"}}, "“联系电话”不为空时,只能为数字或(,),-！", "DBEdit_A01_A0124"},
        {"joining date", false, {{"DBEdit_C02_C0201A", "2020133"}}, "“加入中共组织日期”格式不正确！",
            "DBEdit_C02_C0201A"},
        {"applicant too young", true, {{"DBEdit_A01_A0107A", "19950101"}, {"DBEdit_C01_C0101", "20090101"}},
            "申请入党时年龄不应小于15岁！", "DBEdit_C01_C0101"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = personsOfUnit();
        auto card =
            openWindow(c.applicant ? TPersonCardKind::Applicant : TPersonCardKind::Member, TCardMode::New, unit);
        QApplication::setActiveWindow(card.get());
        if (c.applicant) {
            for (const auto &[control, value] : std::vector<std::pair<QString, QString>>{{"DBEdit_A01_A0101", "申请人"},
                     {"DBEdit_A01_A0104", codesOf["A0104"].toString()},
                     {"DBEdit_A01_A0117", codesOf["A0117"].toString()},
                     {"DBEdit_A01_A0111", codesOf["A0111"].toString()},
                     {"DBEdit_A08_A0801", codesOf["A0801"].toString()}, {"DBEdit_A08_A0804", "20030901"},
                     {"DBEdit_A98_A9811", "011"}})
                enter(*card, control, value);
        } else {
            fillMember(*card, "丁党员");
        }
        for (const auto &[control, value] : c.input)
            enter(*card, control, value);
        card->Control("A0117")->setFocus(); // elsewhere
        click(*card, "BtnSave");
        EXPECT_EQ(ui.texts().last(), QString::fromUtf8(c.message));
        ASSERT_NE(card->focusWidget(), nullptr);
        EXPECT_EQ(card->focusWidget()->objectName(), c.focused);
        EXPECT_EQ(personsOfUnit(), before);
        for (const auto &[control, value] : c.input)
            if (qobject_cast<QLineEdit *>(&child<QWidget>(*card, control)))
                EXPECT_EQ(editText(*card, control), value);
        EXPECT_EQ(card->Card().Mode(), TCardMode::New);
    }
}

TEST_F(PersonRegCardWindowTest, TheStatusPanelsAndMovesFollowTheOpenersList)
{
    const QStringList keys = twoMembers() + QStringList{"CARD-FULL"};
    TKeyCardList list(keys, 0);
    auto card = openWindow(TPersonCardKind::Member, TCardMode::Existing, keys[0], &list);
    EXPECT_FALSE(child<QPushButton>(*card, "BtnNew").isVisible());
    EXPECT_EQ(child<QLabel>(*card, "PanelPosition").text(), "当前 1");
    EXPECT_EQ(child<QLabel>(*card, "PanelCount").text(), "总数 3");
    EXPECT_FALSE(child<QPushButton>(*card, "BtnPrevious").isEnabled());
    EXPECT_TRUE(child<QPushButton>(*card, "BtnNext").isEnabled());
    click(*card, "BtnNext");
    EXPECT_EQ(list.Position(), 1);
    EXPECT_EQ(editText(*card, "DBEdit_A01_A0101"), "乙党员");
    EXPECT_EQ(child<QLabel>(*card, "PanelPosition").text(), "当前 2");
    click(*card, "BtnNext");
    EXPECT_EQ(editText(*card, "DBEdit_A01_A0101"), "既有");
    EXPECT_FALSE(child<QPushButton>(*card, "BtnNext").isEnabled());
    EXPECT_TRUE(child<QPushButton>(*card, "BtnPrevious").isEnabled());
    click(*card, "BtnPrevious");
    EXPECT_EQ(card->Card().Key(), keys[1]);

    // A list of one offers no moves.
    TKeyCardList one({keys[0]}, 0);
    auto single = openWindow(TPersonCardKind::Member, TCardMode::Existing, keys[0], &one);
    EXPECT_FALSE(child<QPushButton>(*single, "BtnPrevious").isEnabled());
    EXPECT_FALSE(child<QPushButton>(*single, "BtnNext").isEnabled());
}

TEST_F(PersonRegCardWindowTest, AFailedSaveShowsTheDatabasesMessageAndMovingOnDoesNotLoseTheInput)
{
    const QStringList keys = twoMembers();
    TKeyCardList list(keys, 0);
    auto card = openWindow(TPersonCardKind::Member, TCardMode::Existing, keys[0], &list);
    db().exec("CREATE FUNCTION card_window_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
              "'A98 gesperrt'; END $$; CREATE TRIGGER card_window_fail BEFORE UPDATE ON A98 FOR EACH ROW EXECUTE "
              "FUNCTION card_window_fail()");
    enter(*card, "DBEdit_A01_A0101", "改名者");
    enter(*card, "DBEdit_A98_A9811", "012");
    ui.answer(IUiService::Answer::Yes); // save before moving on
    click(*card, "BtnNext");
    EXPECT_TRUE(ui.texts().last().contains("A98 gesperrt")) << ui.texts().last().toStdString();
    EXPECT_EQ(ui.texts()[ui.texts().size() - 2], "是否保存修改？");
    // The card stayed on the person with the input; nothing was stored.
    EXPECT_EQ(list.Position(), 0);
    EXPECT_EQ(card->Card().Key(), keys[0]);
    EXPECT_EQ(editText(*card, "DBEdit_A01_A0101"), "改名者");
    EXPECT_EQ(text("SELECT A0101 FROM A01 WHERE A0000 = :K", keys[0]), "甲党员");
    db().exec("DROP TRIGGER card_window_fail ON A98; DROP FUNCTION card_window_fail()");
    click(*card, "BtnSave");
    EXPECT_EQ(ui.texts().last(), "保存成功！");
    EXPECT_EQ(text("SELECT A0101 FROM A01 WHERE A0000 = :K", keys[0]), "改名者");
    EXPECT_EQ(RowCount("A01", "A0000", keys[0]), 1);
}

TEST_F(PersonRegCardWindowTest, CopyInputStartsANewMemberWithTheCarriedItems)
{
    auto card = openWindow(TPersonCardKind::Member, TCardMode::New, unit);
    fillMember(*card, "戊党员");
    ui.answer(IUiService::Answer::Yes);
    click(*card, "BtnCopyInput");
    EXPECT_TRUE(ui.texts().contains("保存成功！"));
    EXPECT_EQ(card->Card().Mode(), TCardMode::New);
    EXPECT_EQ(editText(*card, "DBEdit_A01_A0101"), "");
    EXPECT_EQ(editText(*card, "DBEdit_A01_A0184"), "");
    EXPECT_EQ(editText(*card, "DBEdit_C03_C0304"), "20200101");
    EXPECT_EQ(child<TCodeComboBox>(*card, "DBEdit_A01_A0117").KeyValue(), codesOf["A0117"].toString().trimmed());
    EXPECT_EQ(child<TCodeComboBox>(*card, "DBEdit_C03_C0307").KeyValue(), "001");
    EXPECT_EQ(child<TCodeComboBox>(*card, "DBEdit_A01_A0104").KeyValue(), "");
    EXPECT_TRUE(card->Notice().saved);
}

// "关  闭" and Escape both ask before typed input goes; No forgets it.
TEST_F(PersonRegCardWindowTest, ClosingAsksAboutUnsavedInput)
{
    const int before = personsOfUnit();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "关  闭");
        auto card = openWindow(TPersonCardKind::Member, TCardMode::New, unit);
        fillMember(*card, "己党员");
        ui.answer(IUiService::Answer::No);
        const int asked = int(ui.texts().size());
        if (escape)
            QTest::keyClick(card.get(), Qt::Key_Escape);
        else
            click(*card, "BtnClose");
        ASSERT_EQ(int(ui.texts().size()), asked + 1);
        EXPECT_EQ(ui.texts().last(), "是否保存修改？");
        EXPECT_FALSE(card->isVisible());
        EXPECT_EQ(personsOfUnit(), before);
        EXPECT_FALSE(card->Notice().saved);
    }
}

TEST_F(PersonRegCardWindowTest, TheWorkplaceUnitsComeFromTheUnitOrAPartyGroupsParent)
{
    const QString group = unit + ".G01", branchWithout = unit + ".B01";
    db::Query(db(),
        "INSERT INTO D01 (D0107, D0127, D0101, D0121, D0123) VALUES (:G, :U, '小组', '711', '1'), "
        "(:B, :U, '无单位支部', '631', '1')")
        .bind({{":G", group}, {":U", unit}, {":B", branchWithout}})
        .exec();
    db::Query(db(), "INSERT INTO D16 (D0107, D1601A, SORTID) VALUES (:U, '第二车间', 2), (:U, '第一车间', 1)")
        .bind({{":U", unit}})
        .exec();
    const struct {
        QString unit;
        QStringList names;
    } cases[] = {{unit, {"第一车间", "第二车间"}}, {group, {"第一车间", "第二车间"}}, {branchWithout, {}}, {"", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(WorkplaceUnitNames(db(), c.unit), c.names) << c.unit.toStdString();

    // The box lists them on drop-down, without typing.
    auto card = openWindow(TPersonCardKind::Member, TCardMode::New, group);
    auto *box = &child<QComboBox>(*card, "ComboBoxUnit");
    EXPECT_FALSE(box->isEditable());
    box->showPopup();
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        if (!box->itemText(i).isEmpty())
            listed << box->itemText(i);
    box->hidePopup();
    EXPECT_EQ(listed, (QStringList{"第一车间", "第二车间"}));
    box->setCurrentIndex(box->findText("第二车间"));
    emit box->textActivated("第二车间");
    EXPECT_EQ(card->Card().Row().Text("A0162"), "第二车间");
}

TEST_F(PersonRegCardWindowTest, ACodeBoxOffersOnlyTheLeafCodesOfItsFilter)
{
    auto card = openWindow(TPersonCardKind::Member, TCardMode::New, unit);
    QApplication::setActiveWindow(card.get());
    auto *joining = &child<TCustomDBLookUpCombox>(*card, "DBEdit_C02_C0211");
    const QString table = joining->CodeTable();
    // The table holds codes the member card must not offer.
    ASSERT_GT(db().scalar(QString("SELECT COUNT(*) FROM %1 WHERE CODE NOT LIKE '1%'").arg(table)).toInt(), 0);
    card->Control("A0101")->setFocus();
    joining->setFocus(Qt::TabFocusReason);
    const codes::TCodeList &offered = joining->CodeList();
    ASSERT_GT(offered.Count(), 0);
    for (int i = 0; i < offered.Count(); ++i) {
        const QString code = offered.At(i).Code;
        EXPECT_TRUE(code.startsWith('1')) << code.toStdString();
        EXPECT_GT(db().scalar(QString("SELECT CODE_LEAF FROM %1 WHERE CODE = :C").arg(table), {{":C", code}})
                      .toString()
                      .trimmed(),
            "0")
            << code.toStdString();
    }
}

TEST_F(PersonRegCardWindowTest, TheSetButtonsNeedASavedPersonThenOpenTheirWindows)
{
    auto card = openWindow(TPersonCardKind::Member, TCardMode::New, unit);
    ui.driveWindows([](QObject &) { return 0; });
    for (const char *button :
        {"BtnPosts", "BtnTitles", "BtnEvaluations", "BtnRewards", "BtnFloating", "BtnNeedy", "BtnAbroad"}) {
        click(*card, button);
        EXPECT_EQ(ui.texts().last(), "请先填写并保存人员基本信息！") << button;
    }
    EXPECT_TRUE(ui.windows().isEmpty());
    fillMember(*card, "庚党员");
    click(*card, "BtnSave");
    ASSERT_EQ(ui.texts().last(), "保存成功！");
    click(*card, "BtnPosts");
    click(*card, "BtnFloating");
    EXPECT_EQ(ui.windows(), (QStringList{"FmSubSet", "FmC09Card"}));
    // The applicant card has no evaluation and no small cards.
    auto applicant = openWindow(TPersonCardKind::Applicant, TCardMode::New, unit);
    for (const char *button : {"BtnEvaluations", "BtnFloating", "BtnNeedy", "BtnAbroad"})
        EXPECT_EQ(applicant->findChild<QPushButton *>(button), nullptr) << button;
    EXPECT_NE(applicant->findChild<QPushButton *>("BtnRewards"), nullptr);
}

TEST_F(PersonRegCardWindowTest, ScreenshotsOfBothCards)
{
    auto member = openWindow(TPersonCardKind::Member, TCardMode::New, unit);
    fillMember(*member, "欧阳明");
    for (const auto &[control, value] : std::vector<std::pair<QString, QString>>{{"DBEdit_A01_A0121", "人民路12号"},
             {"DBEdit_A01_A0124", "010-88886666"}, {"DBEdit_A08_A0807", "20070701"}, {"DBEdit_A01_A0134", "20070801"}})
        enter(*member, control, value);
    click(*member, "BtnSave");
    ASSERT_EQ(ui.texts().last(), "保存成功！") << ui.texts().join("\n").toStdString();
    // Opened again from a list of the unit's members, with the panels.
    TKeyCardList list({"CARD-FULL", member->Card().Key()}, 1);
    auto opened = openWindow(TPersonCardKind::Member, TCardMode::Existing, member->Card().Key(), &list);
    EXPECT_EQ(editText(*opened, "DBEdit_A01_A0101"), "欧阳明");
    EXPECT_EQ(child<QLabel>(*opened, "PanelPosition").text(), "当前 2");
    screenshot(*opened, "member-card.png");

    auto applicant = openWindow(TPersonCardKind::Applicant, TCardMode::New, unit);
    for (const auto &[control, value] : std::vector<std::pair<QString, QString>>{{"DBEdit_A01_A0101", "李申请"},
             {"DBEdit_A01_A0104", codesOf["A0104"].toString()}, {"DBEdit_A01_A0117", codesOf["A0117"].toString()},
             {"DBEdit_A01_A0107A", "19980506"}, {"DBEdit_A01_A0111", codesOf["A0111"].toString()},
             {"DBEdit_A08_A0801", codesOf["A0801"].toString()}, {"DBEdit_A08_A0804", "20160901"},
             {"DBEdit_A98_A9811", "011"}, {"DBEdit_C01_C0101", "20210301"}, {"DBEdit_C01_C0122", "王联系"}})
        enter(*applicant, control, value);
    click(*applicant, "BtnSave");
    ASSERT_EQ(ui.texts().last(), "保存成功！") << ui.texts().join("\n").toStdString();
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", applicant->Card().Key()), "1");
    screenshot(*applicant, "applicant-card.png");
}

} // namespace
