// The organisation card's checks, in their order and with their messages,
// and its saves against the server: a new unit's code from its section, the
// first unit of a database, a used code, the unique key of D0107.
#include "support/RecordsFixture.h"

#include "context/User.h"
#include "forms/OperationLog.h"
#include "rules/RecordLog.h"
#include "units/OrgCard.h"

using namespace records;

namespace {

// Fixture for TOrgCard on the fixture's connection, with a ScriptedUi. top is a unit without a
// parent. branch is a unit of type 631 that has persons, which the type checks depend on. The
// TUser given to each card is the one whose PartyOrgID and OrgName the tests read after a save.
class OrgCardTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // COALESCE treats a null D0127 and an empty one alike as having no parent.
        top = db().scalar("SELECT D0107 FROM D01 WHERE COALESCE(D0127, '') = '' ORDER BY D0107 LIMIT 1").toString();
        branch = db().scalar("SELECT D0107 FROM D01 WHERE D0121 = '631' AND D0107 IN (SELECT A0160 FROM A01) "
                             "ORDER BY D0107 LIMIT 1")
                     .toString();
        ASSERT_FALSE(top.isEmpty());
        ASSERT_FALSE(branch.isEmpty());
    }
    std::unique_ptr<TOrgCard> openCard(TCardMode mode, const QString &unitOrKey)
    {
        auto card = std::make_unique<TOrgCard>(db(), *run.Structure(), ui, nullptr, &user);
        TCardParameters parameters;
        parameters.mode = mode;
        (mode == TCardMode::New ? parameters.unitCode : parameters.key) = unitOrKey;
        parameters.business = "PartyOrg";
        card->Open(parameters);
        return card;
    }
    // A new unit under the top unit that passes every check.
    std::unique_ptr<TOrgCard> newUnit(const QString &section)
    {
        auto card = openCard(TCardMode::New, top);
        // The text is only the last section of the code. The card joins it to the parent's code,
        // as the new-unit test shows with top + ".00A".
        card->SetCodeText(section);
        for (const auto &[item, value] : std::vector<std::pair<QString, QString>>{{"D0101", "新建党支部"},
                 {"D0121", "631"}, {"D0123", "1"}, {"D0174", "1"}, {"D0171", "20230301"}, {"D0177", "20260301"}})
            card->Row().SetValue(item, value);
        return card;
    }
    QString top, branch;
    TUser user;
};

// One row of the check table. It gives which card to open, the field values to set, and an
// optional code section. It also gives the expected refusal message and the item it names, or null
// when the card must pass.
struct CheckCase {
    const char *what;
    bool onNewUnit; // a new unit under the top unit, else the branch with persons
    std::vector<std::pair<QString, QString>> values;
    const char *codeText; // nullptr: as opened
    const char *message; // nullptr: the card passes
    const char *item;
};

TEST_F(OrgCardTest, ChecksRefuseInTheirOrderWithTheirMessages)
{
    // The last three characters of top's highest child code, which is a section already used under
    // top.
    const QString sibling =
        db().scalar("SELECT D0107 FROM D01 WHERE D0127 = :T ORDER BY D0107 DESC LIMIT 1", {{":T", top}})
            .toString()
            .right(3);
    // Kept as a UTF-8 QByteArray so the char pointers taken with constData() stay valid for as
    // long as the cases are used.
    const QByteArray siblingSection = sibling.toUtf8();
    // Every case opens a fresh card, so the cases do not affect each other. Where two faults are
    // set, the expected message shows which check runs first. For example, postal code '1' is
    // reported before phone 'x', and a used code is reported before a grouping type.
    const std::vector<CheckCase> cases = {
        {"postal code of five digits", false, {{"D0192", "12345"}}, nullptr, "“邮政编码”不为空时,必须是六位数字！",
            "D0192"},
        {"postal code with a letter", false, {{"D0192", "12345a"}}, nullptr, "“邮政编码”不为空时,只能为数字！",
            "D0192"},
        {"postal code first, before the phone", false, {{"D0192", "1"}, {"D0193", "x"}}, nullptr,
            "“邮政编码”不为空时,必须是六位数字！", "D0192"},
        {"phone with letters", false, {{"D0193", "0551-ABC"}}, nullptr, "“联系电话”不为空时,只能为数字或(,),-！",
            "D0193"},
        {"fax with letters", false, {{"D0194", "fax 12"}}, nullptr, "“传真号码”不为空时,只能为数字或(,),-！", "D0194"},
        {"phone and fax of digits and brackets", false, {{"D0193", "(0551)-123"}, {"D0194", "123-4"}}, nullptr, nullptr,
            ""},
        {"empty code", true, {}, "", "“党组织代码”不允许为空！", "CODE"},
        {"empty name", false, {{"D0101", ""}}, nullptr, "“党组织名称”不能为空！", "D0101"},
        {"empty type", false, {{"D0121", ""}}, nullptr, "“组织类别”不能为空！", "D0121"},
        {"empty relation", false, {{"D0123", ""}}, nullptr, "“党组织属地关系”不能为空！", "D0123"},
        {"bad founding date", false, {{"D0144", "20241301"}}, nullptr, "“批准建立党组织日期”格式不正确！", "D0144"},
        {"evaluation ends before it starts", false, {{"D0181", "20240301"}, {"D0184", "20240201"}}, nullptr,
            "“开展评议日期”应早于“结束评议日期”！", "D0181"},
        {"type 611 on a branch with persons", false, {{"D0121", "611"}}, nullptr,
            "该组织下有人员信息,组织类别只能为“党支部、联合支部、党小组或未建党组织”", "D0121"},
        {"611 elected by ballot needs its term", true, {{"D0121", "611"}, {"D0174", "1"}, {"D0171", ""}}, "0Q1",
            "地方党委和基层党组织必须有\"领导班子当选日期\"和\"本届届满日期\"！", "D0171"},
        {"611 with election method 9 needs no term", true,
            {{"D0121", "611"}, {"D0174", "9"}, {"D0171", ""}, {"D0177", ""}}, "0Q1", nullptr, ""},
        {"section of one character", true, {}, "1", "代码位数不足，请重新输入！", "CODE"},
        {"section of two characters", false, {}, "0A", "代码位数不足，请重新输入！", "CODE"},
        {"a sibling's code", true, {}, siblingSection.constData(), "该代码已经使用，请重新输入！", "CODE"},
        {"a new section of three", true, {}, "00A", nullptr, ""},
        // Last, the codes the card's lists would not offer.
        {"a grouping type", true, {{"D0121", "6"}}, "00A", "“组织类别”不能选择代码“6”!", "D0121"},
        {"a type out of use", true, {{"D0121", "999"}}, "00A", "“组织类别”的代码“999”已停止使用!", "D0121"},
        {"an election method the table lacks", true, {{"D0174", "7"}}, "00A", "“选举方式”的代码“7”不存在!",
            "D0174"},
        {"a used code before a grouping type", true, {{"D0121", "6"}}, siblingSection.constData(),
            "该代码已经使用，请重新输入！", "CODE"},
        {"a stored out-of-use code left as it is", false, {}, nullptr, nullptr, ""},
        // The save's checks every card makes: the type and length of what it writes.
        {"a head count that is no number", false, {{"D0178", "abc"}}, nullptr, "“应到会人数”格式不正确!", "D0178"},
        {"a head count below zero", true, {{"D0179", "-3"}}, "00A", "“实到会人数”格式不正确!", "D0179"},
        {"a name of 101 characters", false, {{"D0101", QString(101, u'党')}}, nullptr,
            "“党组织名称”不能超过100个字符!", "D0101"},
        {"an address of 100 characters between blanks", false, {{"D0191", " " + QString(100, u'路') + " "}},
            nullptr, nullptr, ""},
    };
    // The branch keeps a type that is no longer in use; it is not asked to change it.
    db().exec(QStringLiteral("UPDATE ZB52 SET INVALID = '0' WHERE CODE = '2'"));
    // The branch's stored D0174 becomes '2', the ZB52 code altered above. The case "a stored
    // out-of-use code left as it is" then expects an unchanged stored value to pass.
    db::Query(db(), "UPDATE D01 SET D0174 = '2' WHERE D0107 = :B").bind({{":B", branch}}).exec();
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.what);
        // New-unit cases start from section 0Q1, which the cases about type 611 and the term dates
        // rely on.
        auto card = c.onNewUnit ? newUnit("0Q1") : openCard(TCardMode::Existing, branch);
        for (const auto &[item, value] : c.values)
            ASSERT_TRUE(card->Row().SetValue(item, value)) << item.toStdString();
        if (c.codeText)
            card->SetCodeText(QString::fromUtf8(c.codeText));
        const auto refusal = card->Check();
        if (!c.message) {
            // When Check returns nothing, as expected, the streamed message is not evaluated; it
            // only shows the unexpected refusal when the expectation fails.
            EXPECT_FALSE(refusal) << refusal->message.toStdString();
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
        EXPECT_EQ(refusal->item, QString::fromUtf8(c.item));
    }
}

TEST_F(OrgCardTest, TheOwnUnitsCodeIsRefusedToAnotherUnitToo)
{
    // Makes branch the user's own unit; then another unit under the same parent tries to take
    // branch's section.
    user.PartyOrgID = branch;
    const QString other =
        db().scalar("SELECT D0107 FROM D01 WHERE D0127 = :P AND D0107 <> :B ORDER BY D0107 LIMIT 1",
                {{":P", db().scalar("SELECT D0127 FROM D01 WHERE D0107 = :B", {{":B", branch}})}, {":B", branch}})
            .toString();
    ASSERT_FALSE(other.isEmpty());
    auto card = openCard(TCardMode::Existing, other);
    card->SetCodeText(branch.right(3));
    ASSERT_TRUE(card->Check());
    EXPECT_EQ(card->Check()->message, "该代码已经使用，请重新输入！");
    // A refused save shows the stored section again.
    EXPECT_FALSE(card->Save());
    EXPECT_EQ(card->CodeText(), other.right(3));
}

TEST_F(OrgCardTest, ANewUnitTakesItsParentsCodeAndWhatANewUnitNeeds)
{
    // The lower-case section 00a is shown upper-cased. The pending code is the parent's code, a
    // dot, then the section.
    auto card = newUnit("00a");
    EXPECT_EQ(card->CodeText(), "00A");
    EXPECT_EQ(card->PendingCode(), top + ".00A");
    ASSERT_TRUE(card->Save()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(ui.texts().last(), "保存成功！");
    const QString code = top + ".00A";
    // After a successful save the card switches to Existing mode, with the new code as its key.
    EXPECT_EQ(card->Mode(), TCardMode::Existing);
    EXPECT_EQ(card->Notice().key, code);
    EXPECT_EQ(db::rowsAsText(db(), "SELECT D0127, D0101, D0121, D0171 FROM D01 WHERE D0107 = :C", {{":C", code}}),
        (std::vector<QStringList>{{top, "新建党支部", "631", "20230301"}}));
    // pro_InsertOrgRecord: the one row each of D05 and D30 keeps; no unit in D16.
    EXPECT_EQ(RowCount("D05", "D0107", code), 1);
    EXPECT_EQ(RowCount("D30", "D0107", code), 1);
    EXPECT_EQ(RowCount("D16", "D0107", code), 0);

    // The same section again is a used code; a code differing only by blanks
    // cannot be stored even past the card.
    auto again = newUnit("00A");
    // The card refuses the same section. The direct insert of the code with two trailing blanks
    // shows that the database rejects it too; 23505 is PostgreSQL's unique_violation state.
    ASSERT_TRUE(again->Check());
    EXPECT_EQ(again->Check()->message, "该代码已经使用，请重新输入！");
    try {
        db::Query(db(), "INSERT INTO D01(D0107, D0101) VALUES(:C, 'x')").bind(":C", code + "  ").exec();
        FAIL() << "a second unit with the code was stored";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.sqlState(), "23505");
    }
}

TEST_F(OrgCardTest, TheFirstUnitOfADatabaseTakesAnyWellFormedCodeAndBecomesTheUsersUnit)
{
    // Emptying these tables leaves no unit at all, so the card opens with no parent.
    for (const char *table : {"A01", "D16", "D30", "D05", "D01"})
        db().exec(QString("DELETE FROM %1").arg(table));
    auto card = openCard(TCardMode::New, {});
    EXPECT_FALSE(card->HasParent());
    for (const auto &[item, value] : std::vector<std::pair<QString, QString>>{
             {"D0101", "中共某县委员会"}, {"D0121", "131"}, {"D0123", "1"}, {"D0174", "9"}})
        card->Row().SetValue(item, value);
    // Each bad code breaks the three-characters-per-section rule: "01" is two characters, "001.01"
    // has a short second section, "0010" has four characters, and "001..001" has an empty section.
    for (const char *bad : {"01", "001.01", "0010", "001..001"}) {
        card->SetCodeText(bad);
        ASSERT_TRUE(card->Check()) << bad;
        EXPECT_EQ(card->Check()->message, "党组织编码必须按三位一节进行编码，中间用'.'分开。如'001.001.001'") << bad;
    }
    card->SetCodeText("045.001");
    // With no parent, a full code of well-formed sections is taken as it stands. The save also
    // makes it the user's unit and sets the user's OrgName.
    ASSERT_TRUE(card->Save()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(db().scalar("SELECT D0101 FROM D01 WHERE D0107 = '045.001'").toString(), "中共某县委员会");
    EXPECT_EQ(user.PartyOrgID, "045.001");
    EXPECT_EQ(user.OrgName, "中共某县委员会");
    EXPECT_EQ(card->CodeText(), "045.001");
}

TEST_F(OrgCardTest, AnEditReportsANewNameAndAFailedSaveKeepsTheInput)
{
    auto card = openCard(TCardMode::Existing, branch);
    // A change of name must make Notice report nameOrTypeChanged and the new name.
    card->Row().SetValue("D0101", "改名后的支部");
    card->Row().SetValue("D0192", "230001");
    ASSERT_TRUE(card->Save());
    EXPECT_TRUE(card->Notice().nameOrTypeChanged);
    EXPECT_EQ(card->Notice().name, "改名后的支部");
    EXPECT_EQ(db().scalar("SELECT D0101 || '/' || D0192 FROM D01 WHERE D0107 = :B", {{":B", branch}}).toString(),
        "改名后的支部/230001");

    // Another user renames the unit meanwhile: the save is refused, the input stays.
    card->Row().SetValue("D0191", "新地址");
    // The update goes through the fixture's connection between the card's two saves, so the row no
    // longer holds what the card read.
    db::Query(db(), "UPDATE D01 SET D0101 = 'other' WHERE D0107 = :B").bind(":B", branch).exec();
    EXPECT_FALSE(card->Save());
    EXPECT_EQ(ui.texts().last(), "其它用户已改变了这条记录的值，请先刷新，再修改！");
    EXPECT_EQ(card->Row().Text("D0191"), "新地址");

    // Undo brings back the values and the section as read.
    card->SetCodeText("zz9");
    EXPECT_TRUE(card->IsModified());
    card->Undo();
    EXPECT_FALSE(card->IsModified());
    EXPECT_EQ(card->CodeText(), branch.right(3));
    // D0191 goes back to the trimmed value as read, dropping the address typed before the refused
    // save.
    EXPECT_EQ(card->Row().Text("D0191"), card->Row().OldValue("D0191").toString().trimmed());
}

TEST_F(OrgCardTest, ANewUnitItsRowsAndItsLogEntryCommitTogether)
{
    // Giving the card a record log makes a save write a LOGINFO row, which logged() counts before
    // and after.
    TOperationLog log(TVersionType::vtNetWorkServer, *run.Structure(), *codeTables);
    TOperationRecordLog recordLog(log, "PartyOrg", "admin");
    const auto logged = [this] { return db().scalar("SELECT count(*) FROM LOGINFO").toInt(); };
    const int before = logged();
    const auto newCard = [&](const QString &section) {
        auto card = std::make_unique<TOrgCard>(db(), *run.Structure(), ui, &recordLog, &user);
        TCardParameters parameters;
        parameters.mode = TCardMode::New;
        parameters.unitCode = top;
        card->Open(parameters);
        card->SetCodeText(section);
        for (const auto &[item, value] :
            std::vector<std::pair<QString, QString>>{{"D0101", "有日志的支部"}, {"D0121", "799"}, {"D0123", "1"}})
            card->Row().SetValue(item, value);
        return card;
    };

    // pro_InsertOrgRecord fails after the unit's row went in: nothing stays.
    db().exec("CREATE FUNCTION refuse_d30() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'no leaders today'; END $$");
    db().exec("CREATE TRIGGER refuse_d30 BEFORE INSERT ON d30 FOR EACH ROW EXECUTE FUNCTION refuse_d30()");
    auto refused = newCard("0L1");
    EXPECT_FALSE(refused->Save());
    EXPECT_TRUE(ui.texts().last().contains("no leaders today")) << ui.texts().last().toStdString();
    EXPECT_EQ(db().scalar("SELECT count(*) FROM D01 WHERE D0107 = :C", {{":C", top + ".0L1"}}).toInt(), 0);
    EXPECT_EQ(RowCount("D05", "D0107", top + ".0L1"), 0);
    EXPECT_EQ(logged(), before);
    // The failed card stays in New mode with its input kept.
    EXPECT_EQ(refused->Mode(), TCardMode::New);
    EXPECT_EQ(refused->Row().Text("D0101"), "有日志的支部");

    // With the trigger dropped, the same section saves and exactly one log row is added.
    db().exec("DROP TRIGGER refuse_d30 ON d30");
    auto saved = newCard("0L1");
    ASSERT_TRUE(saved->Save()) << ui.texts().join('|').toStdString();
    EXPECT_EQ(logged(), before + 1);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM D01 WHERE D0107 = :C", {{":C", top + ".0L1"}}).toInt(), 1);
}

} // namespace
