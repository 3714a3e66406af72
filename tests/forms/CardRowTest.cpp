// A registration card's joined row: one row per set of one person, saved as
// one statement per set in one transaction.
#include "support/RecordsFixture.h"

#include "forms/CardRow.h"
#include "forms/RecordWriter.h"
#include "platform/Database.h"

using namespace records;

namespace {

// Each test starts from a person whose C03 row has just been deleted, so an opened card finds an
// existing A01 row but no C03 row and must insert C03 while it updates A01.
class CardRowTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        person = Member("C03");
        // An empty key would make the DELETE and every later lookup keyed on the person match no
        // rows, so the tests would check nothing.
        ASSERT_FALSE(person.isEmpty());
        // The person has no C03 row yet: the card makes it.
        db::Query(db(), "DELETE FROM C03 WHERE A0000 = :K").bind(":K", person).exec();
    }
    // The card's items are named as set.field across two sets, A01 and C03, and every set is
    // joined on the key field A0000.
    TCardRow card() { return TCardRow(*run.Structure(), "A0000", {"A01.A0101", "A01.A0160", "C03.C0301", "C03.C0304"}); }
    // Binds :K to the person and trims the result, so blanks around the stored text do not affect
    // the comparisons.
    QString stored(const QString &sql) { return db().scalar(sql, {{":K", person}}).toString().trimmed(); }
    QString person;
};

TEST_F(CardRowTest, EachSetIsUpdatedOrInsertedInOneTransaction)
{
    TCardRow row = card();
    row.Open(db(), person);
    // A01 already has a row for the person and C03 was emptied in SetUp, so only C03 starts as
    // new.
    EXPECT_FALSE(row.IsNew("A01"));
    EXPECT_TRUE(row.IsNew("C03"));
    EXPECT_FALSE(row.IsModified());
    EXPECT_EQ(row.Text("A0101"), stored("SELECT A0101 FROM A01 WHERE A0000 = :K"));

    // SetValue accepts an item either qualified by its set or as a bare field name, as the next
    // line shows.
    ASSERT_TRUE(row.SetValue("A01.A0101", "卡片改名"));
    ASSERT_TRUE(row.SetValue("C0304", "20200101"));
    ASSERT_TRUE(row.SetValue("C0301", row.Text("A0160")));
    // A0184 is not in the card's item list, so SetValue refuses it and returns false.
    EXPECT_FALSE(row.SetValue("A0184", "x")); // not an item of the card
    EXPECT_TRUE(row.IsModified());
    // One Post updates A01 and inserts C03; afterwards C03 counts as existing and the modified
    // flag is cleared.
    row.Post(db(), person);
    EXPECT_EQ(stored("SELECT A0101 FROM A01 WHERE A0000 = :K"), "卡片改名");
    EXPECT_EQ(stored("SELECT C0304 || '/' || C0301 FROM C03 WHERE A0000 = :K"), "20200101/" + row.Text("A0160"));
    EXPECT_FALSE(row.IsNew("C03"));
    EXPECT_FALSE(row.IsModified());
}

TEST_F(CardRowTest, AFailingSecondStatementUndoesTheFirstAndKeepsTheInput)
{
    TCardRow row = card();
    row.Open(db(), person);
    const QString name = stored("SELECT A0101 FROM A01 WHERE A0000 = :K");
    row.SetValue("A0101", "不会保存");
    // The C03 write fails on this value, and the A01 update in the same transaction is rolled back
    // with it.
    row.SetValue("C0301", QString(71, 'X')); // longer than the column
    EXPECT_THROW(row.Post(db(), person), db::Error);
    EXPECT_EQ(stored("SELECT A0101 FROM A01 WHERE A0000 = :K"), name);
    EXPECT_EQ(RowCount("C03", "A0000", person), 0);
    // The failed Post leaves the typed value in the row, so the user can correct the input and
    // post again.
    EXPECT_EQ(row.Text("A0101"), "不会保存");

    // What the card adds inside the transaction fails: the sets stay unsaved too.
    row.SetValue("C0301", "");
    // Post takes an optional callback that runs on the same connection inside the transaction; its
    // division by zero throws and also rolls back the sets' writes.
    EXPECT_THROW(row.Post(db(), person, [](db::Connection &c) { c.exec("SELECT 1/0"); }), db::Error);
    EXPECT_EQ(stored("SELECT A0101 FROM A01 WHERE A0000 = :K"), name);

    // Another user changed the person meanwhile: refused, nothing written.
    db::Query(db(), "UPDATE A01 SET A0101 = 'other' WHERE A0000 = :K").bind(":K", person).exec();
    // Because A01 was changed outside the row since Open, Post throws TRowChangedError and writes
    // nothing, so C03 still has no row.
    EXPECT_THROW(row.Post(db(), person), TRowChangedError);
    EXPECT_EQ(RowCount("C03", "A0000", person), 0);

    // Cancel drops the edits and restores the values read at Open, including C03's state as new.
    row.Cancel();
    EXPECT_EQ(row.Text("A0101"), name);
    EXPECT_TRUE(row.IsNew("C03"));
}

TEST_F(CardRowTest, ANewRecordGetsItsKeyInEverySet)
{
    TCardRow row = card();
    // New marks every set as new, so Post inserts into A01 and C03 and writes the given key into
    // A0000 in each.
    row.New();
    EXPECT_TRUE(row.IsNew("A01"));
    row.SetValue("A0101", "新卡片人员");
    row.SetValue("C0304", "20210301");
    row.Post(db(), "card-new-key");
    EXPECT_EQ(db().scalar("SELECT A0101 FROM A01 WHERE A0000 = 'card-new-key'").toString(), "新卡片人员");
    EXPECT_EQ(db().scalar("SELECT C0304 FROM C03 WHERE A0000 = 'card-new-key'").toString(), "20210301");
    // After Post the row takes the key it was saved under, and both sets then count as existing.
    EXPECT_EQ(row.Key(), "card-new-key");
    EXPECT_FALSE(row.IsNew("A01"));
}

TEST(CardMode, TheOpenersTextsMapToModes)
{
    // CardModeOf and CardModeText are inverse mappings: "0" is New and "1" is Existing.
    EXPECT_EQ(CardModeOf("0"), TCardMode::New);
    EXPECT_EQ(CardModeOf("1"), TCardMode::Existing);
    EXPECT_EQ(CardModeText(TCardMode::New), "0");
    EXPECT_EQ(CardModeText(TCardMode::Existing), "1");
}

} // namespace

namespace {

// One check case: values are set in order, and an empty message with an empty item means the check
// must pass.
struct WrittenValueCase {
    const char *what;
    std::vector<std::pair<QString, QString>> values;
    QString message; // empty: the card passes
    const char *item;
};

// The save's own checks on what a card writes, as the information sheet's
// save makes them: trimmed values, then type, length and code item by item
// in the card's order; what the save does not write is not looked at.
TEST_F(CardRowTest, TheSavesChecksRunOnWhatTheCardWrites)
{
    // The excluded D0121 values filter which D01 codes qualify; the first remaining D0107 code is
    // then used as a C0301 value that the check must refuse.
    const QString committee =
        stored("SELECT D0107 FROM D01 WHERE D0121 NOT IN ('631', '632', '711', '799') ORDER BY D0107 LIMIT 1");
    ASSERT_FALSE(committee.isEmpty());
    // A stored code the table lacks, kept from old records.
    db::Query(db(), "UPDATE A01 SET A0104 = '7' WHERE A0000 = :K").bind(":K", person).exec();
    // The blanks around the 30-character name are trimmed before the length check, so it passes.
    // In the two-value case A0193 is reported because it comes before C0304 in the card's order.
    // The last case edits only A0101 and passes, because the unedited A0104 value of '7' is not
    // checked.
    const std::vector<WrittenValueCase> cases = {
        {"a name of 31 characters", {{"A0101", QString(31, u'名')}}, "“姓名”不能超过30个字符!", "A0101"},
        {"a name of 30 characters with blanks around it", {{"A0101", "  " + QString(30, u'名') + " "}}, "", ""},
        {"a fee that is no amount", {{"A0193", "abc"}}, "“月交纳党费金额(元)”格式不正确!", "A0193"},
        {"a fee with three decimals", {{"A0193", "1.005"}}, "“月交纳党费金额(元)”格式不正确!", "A0193"},
        {"a NUL character in the name", {{"A0101", QStringLiteral("王") + QChar(0) + QStringLiteral("五")}},
            "“姓名”格式不正确!", "A0101"},
        {"a sex the table lacks", {{"A0104", "8"}}, "“性别”的代码“8”不存在!", "A0104"},
        {"a sex out of use", {{"A0104", "9"}}, "“性别”的代码“9”已停止使用!", "A0104"},
        {"a committee as the branch", {{"C0301", committee}}, "“所在党支部”不能选择代码“" + committee + "”!", "C0301"},
        {"a branch that does not exist", {{"C0301", "999.999"}}, "“所在党支部”的代码“999.999”不存在!", "C0301"},
        {"a date the date check refuses", {{"C0304", "20201301"}}, "“进入党支部日期”格式不正确!", "C0304"},
        {"the first of two in the card's order", {{"C0304", "2020130"}, {"A0193", "x"}},
            "“月交纳党费金额(元)”格式不正确!", "A0193"},
        {"the stored code left as it is", {{"A0101", "新名字"}}, "", ""},
    };
    for (const WrittenValueCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh row is opened for each case, so edits from one case do not carry over into the
        // next.
        TCardRow row(
            *run.Structure(), "A0000", {"A01.A0101", "A01.A0104", "A01.A0160", "A01.A0193", "C03.C0301", "C03.C0304"});
        row.Open(db(), person);
        for (const auto &[item, value] : c.values)
            ASSERT_TRUE(row.SetValue(item, value)) << item.toStdString();
        // The failure's message is empty when every written value passes; fieldName names the item
        // that failed.
        const TCheckFailure failure = row.CheckWrittenValues(db(), "PartyMember", IRecordRules());
        EXPECT_EQ(failure.message, c.message);
        // fieldName is upper-cased before the comparison, so the case in which the item is
        // reported does not matter; on a pass both sides are empty.
        EXPECT_EQ(failure.fieldName.toUpper(), QString::fromUtf8(c.item));
    }
}

TEST_F(CardRowTest, WrittenValuesAreTrimmedAndNullsTheSaveLeavesStayNull)
{
    // A0121 and A0181 are on the card but never edited, so after Post they must still be NULL
    // rather than empty strings.
    db::Query(db(), "UPDATE A01 SET A0121 = NULL, A0181 = NULL WHERE A0000 = :K").bind(":K", person).exec();
    TCardRow row(*run.Structure(), "A0000", {"A01.A0101", "A01.A0121", "A01.A0181", "C03.C0301", "C03.C0304"});
    row.Open(db(), person);
    ASSERT_TRUE(row.SetValue("A0101", " 王五 "));
    // The leading ideographic space and the trailing blank must both be trimmed away.
    ASSERT_TRUE(row.SetValue("C0304",
        "\u3000"
        "20200101 "));
    // A passing check converts to false; it also trims the row's own values in place, as the next
    // two lines show.
    EXPECT_FALSE(row.CheckWrittenValues(db(), "PartyMember", IRecordRules()));
    EXPECT_EQ(row.Value("A0101").toString(), "王五");
    EXPECT_EQ(row.Value("C0304").toString(), "20200101");
    row.Post(db(), person);
    // A single count checks the trimmed name and both untouched NULLs together in one row.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM A01 WHERE A0000 = :K AND A0101 = '王五' AND A0121 IS NULL "
                          "AND A0181 IS NULL",
                      {{":K", person}})
                  .toInt(),
        1);
    EXPECT_EQ(stored("SELECT C0304 FROM C03 WHERE A0000 = :K"), "20200101");
}

} // namespace
