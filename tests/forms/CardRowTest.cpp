// A registration card's joined row: one row per set of one person, saved as
// one statement per set in one transaction.
#include "support/RecordsFixture.h"

#include "forms/CardRow.h"
#include "forms/RecordWriter.h"
#include "platform/Database.h"

using namespace records;

namespace {

class CardRowTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        person = Member("C03");
        ASSERT_FALSE(person.isEmpty());
        // The person has no C03 row yet: the card makes it.
        db::Query(db(), "DELETE FROM C03 WHERE A0000 = :K").bind(":K", person).exec();
    }
    TCardRow card() { return TCardRow(*run.Structure(), "A0000", {"A01.A0101", "A01.A0160", "C03.C0301", "C03.C0304"}); }
    QString stored(const QString &sql) { return db().scalar(sql, {{":K", person}}).toString().trimmed(); }
    QString person;
};

TEST_F(CardRowTest, EachSetIsUpdatedOrInsertedInOneTransaction)
{
    TCardRow row = card();
    row.Open(db(), person);
    EXPECT_FALSE(row.IsNew("A01"));
    EXPECT_TRUE(row.IsNew("C03"));
    EXPECT_FALSE(row.IsModified());
    EXPECT_EQ(row.Text("A0101"), stored("SELECT A0101 FROM A01 WHERE A0000 = :K"));

    ASSERT_TRUE(row.SetValue("A01.A0101", "卡片改名"));
    ASSERT_TRUE(row.SetValue("C0304", "20200101"));
    ASSERT_TRUE(row.SetValue("C0301", row.Text("A0160")));
    EXPECT_FALSE(row.SetValue("A0184", "x")); // not an item of the card
    EXPECT_TRUE(row.IsModified());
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
    row.SetValue("C0301", QString(71, 'X')); // longer than the column
    EXPECT_THROW(row.Post(db(), person), db::Error);
    EXPECT_EQ(stored("SELECT A0101 FROM A01 WHERE A0000 = :K"), name);
    EXPECT_EQ(RowCount("C03", "A0000", person), 0);
    EXPECT_EQ(row.Text("A0101"), "不会保存");

    // What the card adds inside the transaction fails: the sets stay unsaved too.
    row.SetValue("C0301", "");
    EXPECT_THROW(row.Post(db(), person, [](db::Connection &c) { c.exec("SELECT 1/0"); }), db::Error);
    EXPECT_EQ(stored("SELECT A0101 FROM A01 WHERE A0000 = :K"), name);

    // Another user changed the person meanwhile: refused, nothing written.
    db::Query(db(), "UPDATE A01 SET A0101 = 'other' WHERE A0000 = :K").bind(":K", person).exec();
    EXPECT_THROW(row.Post(db(), person), TRowChangedError);
    EXPECT_EQ(RowCount("C03", "A0000", person), 0);

    row.Cancel();
    EXPECT_EQ(row.Text("A0101"), name);
    EXPECT_TRUE(row.IsNew("C03"));
}

TEST_F(CardRowTest, ANewRecordGetsItsKeyInEverySet)
{
    TCardRow row = card();
    row.New();
    EXPECT_TRUE(row.IsNew("A01"));
    row.SetValue("A0101", "新卡片人员");
    row.SetValue("C0304", "20210301");
    row.Post(db(), "card-new-key");
    EXPECT_EQ(db().scalar("SELECT A0101 FROM A01 WHERE A0000 = 'card-new-key'").toString(), "新卡片人员");
    EXPECT_EQ(db().scalar("SELECT C0304 FROM C03 WHERE A0000 = 'card-new-key'").toString(), "20210301");
    EXPECT_EQ(row.Key(), "card-new-key");
    EXPECT_FALSE(row.IsNew("A01"));
}

TEST(CardMode, TheOpenersTextsMapToModes)
{
    EXPECT_EQ(CardModeOf("0"), TCardMode::New);
    EXPECT_EQ(CardModeOf("1"), TCardMode::Existing);
    EXPECT_EQ(CardModeText(TCardMode::New), "0");
    EXPECT_EQ(CardModeText(TCardMode::Existing), "1");
}

} // namespace
