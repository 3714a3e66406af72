// The person cards against the server: the member card's new person with
// the values the program fills in and the status derivation, the checks and
// their messages (a table of cases), a flowed-in member edited without a
// second A01 row, the latest education and post rows, and failed saves that
// leave nothing and keep the input.
#include "forms/OperationLog.h"
#include "metadata/PartyCodes.h"
#include "rules/RecordLog.h"
#include "rules/RecordSetRules.h"

#include "PersonCardFixture.h"

using namespace records;

namespace {

// The saved person takes a 36-character key, the birth date from the ID, the next SORTID of the
// unit (8, following 7), initials from the name, and status 4. Each set he belongs to gets one
// row, empty dates stored as "<无>".
TEST_F(PersonCardTest, ANewMemberIsStoredWithTheFilledValuesAndDerivedStatus)
{
    auto card = newMember();
    ASSERT_TRUE(card->Save()) << ui.texts().join("\n").toStdString();
    EXPECT_EQ(ui.texts().last(), "保存成功！");
    EXPECT_EQ(card->Mode(), TCardMode::Existing);
    EXPECT_EQ(CardModeText(card->Mode()), "1");
    const QString key = card->Key();
    ASSERT_EQ(key.size(), 36);
    EXPECT_EQ(text("SELECT A0107A FROM A01 WHERE A0000 = :K", key), "19850315");
    EXPECT_TRUE(text("SELECT A0107 FROM A01 WHERE A0000 = :K", key).startsWith("198503"));
    EXPECT_EQ(text("SELECT SORTID FROM A01 WHERE A0000 = :K", key), "8"); // after 7 (status 6), not 20 (applicant)
    const QString initials = text("SELECT AKKY FROM A01 WHERE A0000 = :K", key);
    EXPECT_FALSE(initials.isEmpty());
    EXPECT_EQ(initials, initials.toUpper());
    // "OY" shows 欧阳 taken as a surname of two characters.
    EXPECT_TRUE(initials.startsWith("OY")) << initials.toStdString(); // the compound surname read as a surname
    EXPECT_EQ(text("SELECT A0160 FROM A01 WHERE A0000 = :K", key), unit);
    EXPECT_EQ(text("SELECT A0159 FROM A01 WHERE A0000 = :K", key), "4");
    EXPECT_EQ(rows("A08", key), 1);
    EXPECT_EQ(text("SELECT A0807 FROM A08 WHERE A0000 = :K", key), "<无>");
    EXPECT_EQ(rows("A98", key), 1);
    EXPECT_EQ(text("SELECT A9801 FROM A98 WHERE A0000 = :K", key), "<无>");
    EXPECT_EQ(rows("C02", key), 1);
    // C0201 starts with the same month as the C0201A that was set, 202001.
    EXPECT_EQ(text("SELECT C0201 FROM C02 WHERE A0000 = :K", key).left(6), "202001");
    EXPECT_EQ(rows("C03", key), 1);
    EXPECT_EQ(text("SELECT C0301 FROM C03 WHERE A0000 = :K", key), unit);
    EXPECT_EQ(text("SELECT C0257 FROM C02 WHERE A0000 = :K", key), unit); // developed here ("001")

    // A second save of the same card updates the rows it shows.
    ASSERT_TRUE(card->Row().SetValue("A0121", "新住址"));
    ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
    for (const QString table : {"A01", "A08", "A98", "C02", "C03"})
        EXPECT_EQ(rows(table, key), 1) << table.toStdString();
    EXPECT_EQ(text("SELECT A0121 FROM A01 WHERE A0000 = :K", key), "新住址");
}

// With education 9 an empty enrolment date passes the checks and is stored as "<无>".
TEST_F(PersonCardTest, EducationNineStoresTheEnrolmentDateAsNone)
{
    auto card = newMember();
    card->Row().SetValue("A0801", "9");
    card->Row().SetValue("A0804", "");
    ASSERT_TRUE(card->Save()) << "education 9 without an enrolment date was refused: "
                              << (ui.texts().isEmpty() ? std::string() : ui.texts().last().toStdString());
    EXPECT_EQ(text("SELECT A0804 FROM A08 WHERE A0000 = :K", card->Key()), "<无>");
}

// message nullptr means the values pass; "" means refused with any message and item, neither
// compared.
struct CheckCase {
    const char *what;
    bool applicant;
    std::vector<std::pair<QString, QString>> values;
    const char *message; // nullptr: passes
    const char *item;
};

// Each row starts from a fresh card that passes and sets its values in order, so a later value for
// the same item replaces an earlier one. Where two values are wrong, the message shows which check
// runs first: the ID before the phone.
TEST_F(PersonCardTest, ChecksRefuseInTheirOrderWithTheirMessages)
{
    const std::vector<CheckCase> cases = {
        {"ID of 16 characters", false, {{"A0184", "1101051985031512"}}, "“身份证号码”只能为15或18位！", "A0184"},
        {"ID of 17 digits and a lower-case x", false, {{"A0184", "11010519850315123x"}}, nullptr, ""},
        {"ID with a letter", false, {{"A0184", "1101051985031512A"}, {"A0184", "11010519850315A23X"}},
            "“身份证号码”只能为数字或X！", "A0184"},
        {"ID before the phone", false, {{"A0184", "1"}, {"A0124", "abc"}}, "“身份证号码”只能为15或18位！", "A0184"},
        {"phone with letters", false, {{"A0124", "0551-ABC"}}, "“联系电话”不为空时,只能为数字或(,),-！", "A0124"},
        {"no name", false, {{"A0101", ""}}, "“姓名”不能为空！", "A0101"},
        {"no sex", false, {{"A0104", ""}}, "“性别”不能为空！", "A0104"},
        {"no birth date and no ID", false, {{"A0184", ""}}, "“出生日期”不能为空！", "A0107A"},
        {"no enrolment date", false, {{"A0804", ""}}, "“入学日期”不能为空！", "A0804"},
        {"no post", false, {{"A9811", ""}}, "“工作岗位”不能为空！", "A9811"},
        {"no joining date", false, {{"C0201A", ""}}, "“加入中共日期”不能为空！", "C0201A"},
        {"a leaving code as joining type", false, {{"C0211", "211"}}, "“加入中共组织类型”不能选择代码“211”!", "C0211"},
        {"a grouping code as joining type", false, {{"C0211", "1"}}, "“加入中共组织类型”不能选择代码“1”!", "C0211"},
        {"no such nationality", false, {{"A0117", "99"}}, "“民族”的代码“99”不存在!", "A0117"},
        {"no branch entry", false, {{"C0304", ""}}, "“进入支部日期”不能为空！", "C0304"},
        {"graduated before enrolment", false, {{"A0807", "20010701"}}, "\"毕业日期\"应该晚于\"入学日期\"！", "A0807"},
        {"bad birth date", false, {{"A0107A", "19851301"}}, "“出生日期”格式不正确！", "A0107A"},
        {"bad full-member date", false, {{"C0217", "2021"}}, "“转正日期”格式不正确！", "C0217"},
        {"post before work", false, {{"A0134", "20100101"}, {"A9801", "20050101"}},
            "“参加工作日期”应早于“工作岗位开始日期”！", "A0134"},
        {"other party without its date", false, {{"A0141", "01"}}, "\"其他党团\"中有其他党团名称必须填写\"开始时间\"！",
            "A0144"},
        {"other party date without the party", false, {{"A0144", "20000101"}},
            "\"其他党团\"中有\"开始时间\"必须填写\"其他党团\"名称！", "A0141"},
        {"joining before 1921 (the branch rules)", false, {{"C0201A", "19200101"}}, "“加入中共组织日期”格式不正确！",
            "C0201A"},
        {"no joining type (the party record's rules)", false, {{"C0211", ""}}, "", ""},
        {"applicant aged 14", true, {{"A0107A", "19950101"}, {"C0101", "20090101"}}, "申请入党时年龄不应小于15岁！",
            "C0101"},
        {"applicant aged 15", true, {{"A0107A", "19950101"}, {"C0101", "20100101"}}, nullptr, ""},
        {"applicant without application date", true, {{"C0101", ""}}, "“申请入党日期”不能为空！", "C0101"},
        // The save's checks every card makes, with the information sheet's messages.
        {"a name of 31 characters", false, {{"A0101", QString(31, u'名')}}, "“姓名”不能超过30个字符!", "A0101"},
        {"a name of 30 characters", false, {{"A0101", QString(30, u'名')}}, nullptr, ""},
        {"a fee that is no amount", false, {{"A0193", "abc"}}, "“月交纳党费金额(元)”格式不正确!", "A0193"},
        {"an address of 101 characters", false, {{"A0121", QString(101, u'路')}}, "“家庭住址”不能超过100个字符!",
            "A0121"},
        {"a police station of 61 characters", false, {{"A0181", QString(61, u'所')}},
            "“户口所在派出所”不能超过60个字符!", "A0181"},
        {"an applicant's trainer of 61 characters", true, {{"C0122", QString(61, u'师')}},
            "“培养联系人”不能超过60个字符!", "C0122"},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh card per row keeps one row's values from reaching the next.
        auto card = c.applicant ? newApplicant("19950101", "20100101") : newMember();
        for (const auto &[item, value] : c.values)
            ASSERT_TRUE(card->Row().SetValue(item, value)) << item.toStdString();
        const auto refusal = card->Check();
        // refusal is empty here unless the test is about to fail; the dereference only feeds the
        // failure text.
        if (!c.message) {
            EXPECT_FALSE(refusal) << refusal->message.toStdString();
            continue;
        }
        ASSERT_TRUE(refusal);
        if (*c.message) {
            EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
            EXPECT_EQ(refusal->item, QString::fromUtf8(c.item));
        }
    }
}

// A new person goes only into a unit that exists and holds persons, whoever
// saves the card; the screens offer "add" only there.
TEST_F(PersonCardTest, ANewPersonIsRefusedAUnitThatCannotHoldHim)
{
    // The unit minus its last section: the parent the fixture hung the branch under.
    const QString committee = unit.section('.', 0, -2);
    runSql("INSERT INTO D01 (D0107, D0127, D0101, D0121, D0123) VALUES (:U, :P, '卡片测试委员会', '611', '1')",
        {{":U", unit + ".C01"}, {":P", unit}});
    const struct {
        const char *what;
        bool applicant;
        QString unit;
        QString message;
    } cases[] = {
        {"member: no such unit", false, "999.999", "党组织999.999不存在！"},
        {"member: the parent committee", false, committee, "请选择“党支部、联合支部、党小组或未建党组织”！"},
        {"member: a committee below a branch", false, unit + ".C01", "请选择“党支部、联合支部、党小组或未建党组织”！"},
        {"applicant: no such unit", true, "999.999", "党组织999.999不存在！"},
        {"applicant: the parent committee", true, committee, "请选择“党支部、联合支部、党小组或未建党组织”！"},
    };
    // Guards the "committee" rows: if the parent were of type '631' it would be accepted.
    ASSERT_NE(db().scalar("SELECT D0121 FROM D01 WHERE D0107 = :U", {{":U", committee}}).toString(), "631");
    const auto persons = [this] { return db().scalar("SELECT count(*) FROM A01").toInt(); };
    const int before = persons();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto card = c.applicant ? newApplicant("19950101", "20100101") : newMember("无处安放");
        // The card of a unit the screens would not open it for, as a script opens it.
        auto elsewhere =
            openCard(c.applicant ? TPersonCardKind::Applicant : TPersonCardKind::Member, TCardMode::New, c.unit);
        // Items are qualified as set and name; everything but the unit items (A0160, C0301, C0104)
        // is copied, so only the unit differs from the passing card.
        for (const QString &item : card->Row().Items())
            if (!item.endsWith(".A0160") && !item.endsWith(".C0301") && !item.endsWith(".C0104"))
                elsewhere->Row().SetValue(item, card->Row().Value(item));
        EXPECT_FALSE(elsewhere->Save());
        EXPECT_EQ(ui.texts().last(), c.message);
        EXPECT_EQ(persons(), before);
        // The same person in the fixture's branch passes.
        EXPECT_FALSE(card->Check()) << card->Check()->message.toStdString();
    }
}

// Leading and trailing blanks of the name are not stored and don't reach the initials. An edit
// saves the item changed and leaves NULL values and the other sets' rows exactly as they were.
TEST_F(PersonCardTest, ValuesAreStoredTrimmedAndTheRecordsTheSaveLeavesAreUntouched)
{
    auto card = newMember(" 王五 ");
    ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
    const QString key = card->Key();
    EXPECT_EQ(db().scalar("SELECT A0101 FROM A01 WHERE A0000 = :K", {{":K", key}}).toString(), "王五");
    EXPECT_EQ(text("SELECT AKKY FROM A01 WHERE A0000 = :K", key), "WW");

    // Values old records hold as NULL stay NULL when the card changes something else.
    runSql("UPDATE C03 SET C0317 = NULL, C0321 = NULL, C0323 = NULL WHERE A0000 = :K", {{":K", key}});
    runSql("UPDATE A01 SET A0121 = NULL WHERE A0000 = :K", {{":K", key}});
    // Dumps whole rows as text in a fixed order, so any change to any column of these sets shows
    // as a difference.
    const QString dump = "SELECT string_agg(t::text, '/' ORDER BY t::text) FROM %1 t WHERE A0000 = :K";
    QStringList before;
    for (const char *set : {"A08", "A98", "C02", "C03"})
        before << text(QString(dump).arg(set), key);
    auto edit = openCard(TPersonCardKind::Member, TCardMode::Existing, key);
    ASSERT_TRUE(edit->Row().SetValue("A0134", "20100101"));
    ASSERT_TRUE(edit->Save()) << ui.texts().last().toStdString();
    EXPECT_EQ(text("SELECT A0134 FROM A01 WHERE A0000 = :K", key), "20100101");
    EXPECT_EQ(db().scalar("SELECT count(*) FROM A01 WHERE A0000 = :K AND A0121 IS NULL", {{":K", key}}).toInt(), 1);
    EXPECT_EQ(db().scalar("SELECT count(*) FROM C03 WHERE A0000 = :K AND C0317 IS NULL AND C0321 IS NULL "
                          "AND C0323 IS NULL",
                      {{":K", key}})
                  .toInt(),
        1);
    QStringList after;
    for (const char *set : {"A08", "A98", "C02", "C03"})
        after << text(QString(dump).arg(set), key);
    EXPECT_EQ(after, before);
}

// A refused save keeps the card's values and the refused item, and no A01 row appears for either
// kind of card.
TEST_F(PersonCardTest, RefusedSavesWriteNothingAndKeepTheInput)
{
    auto card = newMember();
    card->Row().SetValue("A0184", "1101051985031512");
    EXPECT_FALSE(card->Save());
    EXPECT_EQ(ui.texts().last(), "“身份证号码”只能为15或18位！");
    EXPECT_EQ(card->LastRefusal()->item, "A0184");
    EXPECT_EQ(card->Row().Text("A0101"), "欧阳明");
    EXPECT_EQ(db().scalar("SELECT count(*) FROM A01 WHERE A0101 = '欧阳明'").toInt(), 0);

    auto applicant = newApplicant("19950101", "20090101");
    EXPECT_FALSE(applicant->Save());
    EXPECT_EQ(ui.texts().last(), "申请入党时年龄不应小于15岁！");
    EXPECT_EQ(db().scalar("SELECT count(*) FROM A01 WHERE A0101 = '申请人'").toInt(), 0);
}

// The applicant gets a C01 row in the fixture's unit, SORTID 21 after the applicant's 20, and one
// of the applicant statuses.
TEST_F(PersonCardTest, ANewApplicantIsStored)
{
    auto card = newApplicant("19950101", "20100101");
    ASSERT_TRUE(card->Save()) << ui.texts().join("\n").toStdString();
    const QString key = card->Key();
    EXPECT_EQ(rows("C01", key), 1);
    EXPECT_EQ(text("SELECT C0104 FROM C01 WHERE A0000 = :K", key), unit);
    EXPECT_EQ(text("SELECT SORTID FROM A01 WHERE A0000 = :K", key), "21"); // after the applicant's 20
    EXPECT_TRUE(meta::ApplicantStatuses().contains(text("SELECT A0159 FROM A01 WHERE A0000 = :K", key)));
}

// With status set to 7 the member card still opens him, and saving updates his rows; every set
// keeps one row.
TEST_F(PersonCardTest, AFlowedInMemberIsOpenedEditedAndSavedWithoutASecondRow)
{
    auto saved = newMember("流入者");
    ASSERT_TRUE(saved->Save());
    const QString key = saved->Key();
    runSql("UPDATE A01 SET A0159 = '7' WHERE A0000 = :K", {{":K", key}});

    auto card = openCard(TPersonCardKind::Member, TCardMode::Existing, key);
    EXPECT_EQ(card->Row().Text("A0101"), "流入者");
    EXPECT_EQ(card->Row().Text("C0201A"), "20200101");
    ASSERT_TRUE(card->Row().SetValue("A0121", "流入地址"));
    ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
    for (const QString table : {"A01", "A08", "A98", "C02", "C03"})
        EXPECT_EQ(rows(table, key), 1) << table.toStdString();
    EXPECT_EQ(text("SELECT A0121 FROM A01 WHERE A0000 = :K", key), "流入地址");

    // The applicant card does not open a member.
    EXPECT_THROW(openCard(TPersonCardKind::Applicant, TCardMode::Existing, key), db::Error);
}

// Of several education rows the card shows the one graduated last, the same one at every opening,
// and a save updates only that row. Rows with no dates at all are still chosen and shown, and the
// same one is shown again after saving.
TEST_F(PersonCardTest, TheLatestEducationRowIsShownAndUpdatedEvenWithoutDates)
{
    auto saved = newMember();
    ASSERT_TRUE(saved->Save());
    const QString key = saved->Key();
    // Two more education rows: one with no graduation date, one graduated 2008.
    runSql("INSERT INTO A08 (A0000, A0801, A0804, A0807) VALUES (:K, :E, '20000901', NULL)", {{":K", key}, {":E", codesOf["A0801"]}});
    runSql("INSERT INTO A08 (A0000, A0801, A0804, A0807) VALUES (:K, :E, '20040901', '20080701')", {{":K", key}, {":E", codesOf["A0801"]}});
    // Two openings in a row must show the same choice.
    for (int opening = 0; opening < 2; ++opening) {
        auto card = openCard(TPersonCardKind::Member, TCardMode::Existing, key);
        EXPECT_EQ(card->Row().Text("A0807"), "20080701");
    }
    auto card = openCard(TPersonCardKind::Member, TCardMode::Existing, key);
    ASSERT_TRUE(card->Row().SetValue("A0804", "20040902"));
    ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
    EXPECT_EQ(rows("A08", key), 3);
    // Only the row graduated 20080701 took the new enrolment date; the count shows no row was
    // added.
    EXPECT_EQ(text("SELECT A0804 FROM A08 WHERE A0000 = :K AND A0807 = '20080701'", key), "20040902");

    // Rows without any date: the same one is chosen at every opening.
    runSql("DELETE FROM A08 WHERE A0000 = :K", {{":K", key}});
    runSql("INSERT INTO A08 (A0000, A0801, A0804, A0807, A0851) VALUES (:K, :E, '20000901', NULL, '1'), (:K, :E, '20000901', NULL, '3')", {{":K", key}, {":E", codesOf["A0801"]}});
    auto undated = openCard(TPersonCardKind::Member, TCardMode::Existing, key);
    const QString shown = undated->Row().Text("A0851");
    EXPECT_FALSE(shown.isEmpty()); // a NULL date is still a row
    ASSERT_TRUE(undated->Row().SetValue("A0837", "1"));
    ASSERT_TRUE(undated->Save()) << ui.texts().last().toStdString();
    EXPECT_EQ(rows("A08", key), 2);
    EXPECT_EQ(openCard(TPersonCardKind::Member, TCardMode::Existing, key)->Row().Text("A0851"), shown);
}

// undo is run after each case so the next case and the later tests start from a working database.
struct FailureCase {
    const char *what;
    const char *sql; // makes the step fail
    const char *message; // part of the message shown
    const char *undo;
};

// Each case makes one later step of the first save fail. The whole save is then absent: no A01
// row, no rows in the other sets under the key the card already holds, the name still on the card
// and the card still New.
TEST_F(PersonCardTest, AFailureAfterTheFirstStatementLeavesNothingAndKeepsTheInput)
{
    const std::vector<FailureCase> cases = {
        {"the branch record's insert",
            "CREATE FUNCTION card_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'C03 kaputt'; "
            "END $$; CREATE TRIGGER card_fail BEFORE INSERT ON C03 FOR EACH ROW EXECUTE FUNCTION card_fail()",
            "C03 kaputt", "DROP TRIGGER card_fail ON C03; DROP FUNCTION card_fail()"},
        {"the routine after the derivation",
            "CREATE OR REPLACE PROCEDURE pro_insertpersonrecord(_as_id text) LANGUAGE plpgsql AS $$ BEGIN RAISE "
            "EXCEPTION 'routine kaputt'; END $$",
            "routine kaputt",
            "CREATE OR REPLACE PROCEDURE pro_insertpersonrecord(_as_id text) LANGUAGE plpgsql AS $$ BEGIN END $$"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(c.sql);
        auto card = newMember("失败者");
        EXPECT_FALSE(card->Save());
        // The database's error text reaches the user, and the success message never appears.
        EXPECT_TRUE(ui.texts().last().contains(c.message)) << ui.texts().last().toStdString();
        EXPECT_FALSE(ui.texts().contains("保存成功！"));
        EXPECT_EQ(db().scalar("SELECT count(*) FROM A01 WHERE A0101 = '失败者'").toInt(), 0);
        const QString key = card->Row().Text("A0000");
        for (const QString table : {"A08", "A98", "C02", "C03"})
            EXPECT_EQ(rows(table, key), 0) << table.toStdString();
        EXPECT_EQ(card->Row().Text("A0101"), "失败者");
        EXPECT_EQ(card->Mode(), TCardMode::New);
        db().exec(c.undo);
    }
}

// A failing save writes no LOGINFO row; the same card saved again writes exactly one.
TEST_F(PersonCardTest, TheLogEntryIsWrittenWithTheSaveAndOnlyWithIt)
{
    TOperationLog log(TVersionType::vtNetWorkServer, *run.Structure(), *codeTables);
    TOperationRecordLog recordLog(log, "PartyMember", "admin");
    const auto logged = [this] { return db().scalar("SELECT count(*) FROM LOGINFO").toInt(); };
    const int before = logged();
    db().exec("CREATE OR REPLACE PROCEDURE pro_insertpersonrecord(_as_id text) LANGUAGE plpgsql AS $$ BEGIN RAISE "
              "EXCEPTION 'routine kaputt'; END $$");
    auto card = newMember("记录者", &recordLog);
    EXPECT_FALSE(card->Save());
    EXPECT_EQ(logged(), before);
    db().exec("CREATE OR REPLACE PROCEDURE pro_insertpersonrecord(_as_id text) LANGUAGE plpgsql AS $$ BEGIN END $$");
    ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
    EXPECT_EQ(logged(), before + 1);
}

// After a save, CopyInput makes the card New again with the name and ID emptied, and every copied
// item keeps the value the save left.
TEST_F(PersonCardTest, CopyInputCarriesTheItemsOverWithTheNameEmpty)
{
    auto card = newMember();
    card->Row().SetValue("A0807", "20070701");
    ASSERT_TRUE(card->Save()) << ui.texts().last().toStdString();
    const QVariantMap before = card->Row().NewValues();
    ASSERT_TRUE(card->CopyInput());
    EXPECT_EQ(card->Mode(), TCardMode::New);
    EXPECT_TRUE(card->Row().Text("A0101").isEmpty());
    EXPECT_TRUE(card->Row().Text("A0184").isEmpty());
    for (const QString &item : TPersonCard::CopiedItems(TPersonCardKind::Member)) {
        // CopiedItems gives bare item names, Items the qualified ones; the match is on the part
        // after the first '.', and an empty result makes the lookup come back empty.
        const QString full = [&] {
            for (const QString &known : TPersonCard::Items(TPersonCardKind::Member))
                if (known.section('.', 1) == item)
                    return known;
            return QString();
        }();
        EXPECT_EQ(card->Row().Text(item), before.value(full).toString().trimmed()) << item.toStdString();
    }
    EXPECT_EQ(card->Row().Text("A0807"), "20070701");
}

} // namespace
