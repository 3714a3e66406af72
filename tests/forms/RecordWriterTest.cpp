// The data-set layer against a demo database: reading a person's rows,
// storing exactly the change made, finding rows without a key, refusing a
// row another user changed, placeholder rows and the save flow's messages.
#include "support/RecordsFixture.h"

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "forms/InfoSheetData.h"
#include "forms/RecordEditor.h"
#include "forms/RecordSet.h"
#include "forms/RecordWriter.h"

#include <QRegularExpression>

using namespace records;

namespace {

// Counts the calls of the hooks and checks they run inside the save's transaction.
class RecordingHooks : public IStatusDerivation, public IRecordLog {
public:
    // Records the set names the writer passes and whether the connection was inside a transaction
    // at the time of the call.
    void DerivePersonStatus(db::Connection &c, const TRecordSet &, const QStringList &sets, const QString &) override
    {
        derived << sets;
        insideTransaction = c.transactionDepth() > 0;
    }
    // Keeps each change the writer reports, so a test can check how many there were and their
    // kind.
    void Prepare(db::Connection &, const TRecordChange &change) override { prepared.push_back(change); }
    // Counts only calls made inside a transaction, so a write outside the save's transaction
    // leaves the count at 0.
    void Write(db::Connection &c) override { writes += c.transactionDepth() > 0 ? 1 : 0; }

    QStringList derived;
    bool insideTransaction = false;
    std::vector<TRecordChange> prepared;
    int writes = 0;
};

} // namespace

class RecordWriterTest : public RecordsTest {
protected:
    // Opens the key's rows of one table, keyed by A0000, and reads them from the database.
    TRecordSet open(const QString &table, const QString &key)
    {
        TRecordSet set(*run.Structure()->FindTable(table), QStringLiteral("A0000"));
        set.Open(db(), key);
        return set;
    }
};

TEST_F(RecordWriterTest, AnUpdateWritesExactlyTheEditedItem)
{
    const QString key = Member(QStringLiteral("A08"));
    TRecordSet set = open(QStringLiteral("A08"), key);
    ASSERT_GT(set.RowCount(), 0);
    // Text of every A08 row of the key, taken before the edit for a row-by-row comparison.
    const QStringList before = RowText(QStringLiteral("A08"), QStringLiteral("A0000"), key);

    set.SetValue(QStringLiteral("A0854"), QStringLiteral("20200101"));
    EXPECT_EQ(set.State(), TRecordState::Edit);
    RecordingHooks hooks;
    // Both hook positions receive the recording object, so derivation, prepare and write all land
    // in the same counters.
    TRecordWriter(db(), {nullptr, &hooks, &hooks}).Post(set);

    EXPECT_EQ(set.State(), TRecordState::Browse);
    const QStringList after = RowText(QStringLiteral("A08"), QStringLiteral("A0000"), key);
    ASSERT_EQ(after.size(), before.size());
    // Exactly one row may differ, and only in A0854. The regex replaces the A0854 segment up to
    // the next '|', so for example "A0854=|A0855=x" becomes "A0854=20200101|A0855=x" and the rest
    // of the row must stay equal.
    int changedRows = 0;
    for (int i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            ++changedRows;
            QString expected = before[i];
            expected.replace(QRegularExpression(QStringLiteral("A0854=[^|]*")), QStringLiteral("A0854=20200101"));
            EXPECT_EQ(after[i], expected);
        }
    EXPECT_EQ(changedRows, 1);
    // The derivation hook is called once with the single edited set, A08.
    EXPECT_EQ(hooks.derived, QStringList{QStringLiteral("A08")});
    EXPECT_TRUE(hooks.insideTransaction);
    // One edited row gives one prepared change, of kind Update, and one log write inside the
    // transaction.
    ASSERT_EQ(hooks.prepared.size(), 1u);
    EXPECT_EQ(hooks.prepared[0].kind, TRecordChange::Update);
    EXPECT_EQ(hooks.writes, 1);
}

TEST_F(RecordWriterTest, RowsWithEqualValuesAreChangedOneAtATime)
{
    const QString key = Member();
    // Leaves the key with exactly two A98 rows that are identical in every column the test sets,
    // so no column tells them apart.
    db().exec(QStringLiteral("DELETE FROM A98 WHERE A0000 = '%1'").arg(key));
    for (int i = 0; i < 2; ++i)
        db::Query(db(), QStringLiteral("INSERT INTO A98(A0000,A9801) VALUES(:K,'')")).bind(QStringLiteral(":K"), key).exec();
    TRecordSet set = open(QStringLiteral("A98"), key);
    ASSERT_EQ(set.RowCount(), 2);
    // Edits only the current row, so the writer must locate that row among equal rows and change
    // just one of them.
    set.SetValue(QStringLiteral("A9801"), QStringLiteral("X1"));
    TRecordWriter(db(), {}).Post(set);
    // One row holds X1 and the row count is still two: the other, identical row was neither
    // updated nor lost.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM A98 WHERE A0000 = :K AND A9801 = 'X1'"),
                          {{QStringLiteral(":K"), key}}).toInt(), 1);
    EXPECT_EQ(RowCount(QStringLiteral("A98"), QStringLiteral("A0000"), key), 2);
}

TEST_F(RecordWriterTest, ARowChangedByAnotherUserIsNotOverwritten)
{
    const QString key = Member(QStringLiteral("A08"));
    TRecordSet set = open(QStringLiteral("A08"), key);
    // This update makes the stored row differ from what the set read, which the writer must detect
    // before it writes.
    db::Query(db(), QStringLiteral("UPDATE A08 SET A0854 = 'other' WHERE A0000 = :K"))
        .bind(QStringLiteral(":K"), key).exec();
    set.SetValue(QStringLiteral("A0854"), QStringLiteral("20200101"));

    RecordingHooks hooks;
    // The refusal leaves the set in Edit and writes no log entry; the count query below shows the
    // edit did not reach the table either.
    EXPECT_THROW(TRecordWriter(db(), {nullptr, &hooks, &hooks}).Post(set), TRowChangedError);
    EXPECT_EQ(set.State(), TRecordState::Edit);
    EXPECT_EQ(hooks.writes, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM A08 WHERE A0000 = :K AND A0854 = '20200101'"),
                          {{QStringLiteral(":K"), key}}).toInt(), 0);

    const auto &view = *View(QStringLiteral("PartyMember")).FindTable(QStringLiteral("A08"));
    // The editor catches the same refusal and shows its message through ui instead of throwing.
    TRecordEditor(db(), ui, {}).Post(set, view);
    EXPECT_EQ(ui.texts().last(), QStringLiteral("其它用户已改变了这条记录的值，请先刷新，再修改！"));
}

TEST_F(RecordWriterTest, DeletingTheLastRowLeavesThePlaceholder)
{
    // Each case pairs a table with the item that holds a value in its only row; that item must
    // read empty after the delete.
    const struct { const char *table, *placeholderItem; } cases[] = {{"A08", "A0804"}, {"A14", "A1407A"}};
    for (const auto &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString key = Member();
        // Clears the key's rows of that table and inserts a single row, so the delete below
        // removes the last row.
        db().exec(QStringLiteral("DELETE FROM %1 WHERE A0000 = '%2'").arg(table, key));
        db::Query(db(), QStringLiteral("INSERT INTO %1(A0000,%2) VALUES(:K,'20010101')").arg(table, QString::fromLatin1(c.placeholderItem)))
            .bind(QStringLiteral(":K"), key).exec();
        TRecordSet set = open(table, key);
        ASSERT_EQ(set.RowCount(), 1);
        TRecordWriter(db(), {}).Delete(set);
        // The table still holds one row for the key, and the set shows one row with the item
        // emptied, instead of being left with no rows.
        EXPECT_EQ(RowCount(table, QStringLiteral("A0000"), key), 1) << c.table;
        ASSERT_EQ(set.RowCount(), 1) << c.table;
        EXPECT_EQ(set.Text(QString::fromLatin1(c.placeholderItem)), QString()) << c.table;
    }
}

TEST_F(RecordWriterTest, DeletingOneOfSeveralRowsKeepsTheOthers)
{
    const QString key = Member();
    // Two rows for the key that differ only in A0807.
    db().exec(QStringLiteral("DELETE FROM A08 WHERE A0000 = '%1'").arg(key));
    for (const char *date : {"19990101", "20030101"})
        db::Query(db(), QStringLiteral("INSERT INTO A08(A0000,A0807) VALUES(:K,:D)"))
            .bind({{QStringLiteral(":K"), key}, {QStringLiteral(":D"), QString::fromLatin1(date)}}).exec();
    TRecordSet set = open(QStringLiteral("A08"), key);
    // The test does not fix the row order, so it moves to whichever row holds 19990101 before
    // deleting.
    set.SetCurrentRow(set.Text(QStringLiteral("A0807")) == QLatin1String("19990101") ? 0 : 1);
    ASSERT_EQ(set.Text(QStringLiteral("A0807")), QStringLiteral("19990101"));
    TRecordWriter(db(), {}).Delete(set);
    EXPECT_EQ(set.RowCount(), 1);
    // string_agg over the key's remaining rows returns only the other date, so exactly the current
    // row was deleted.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT string_agg(A0807, ',') FROM A08 WHERE A0000 = :K"),
                          {{QStringLiteral(":K"), key}}).toString(), QStringLiteral("20030101"));
}

TEST_F(RecordWriterTest, AnInsertStoresTheKeyAndTheValues)
{
    const QString key = Member();
    const int before = RowCount(QStringLiteral("A14"), QStringLiteral("A0000"), key);
    TRecordSet set = open(QStringLiteral("A14"), key);
    // Insert appends a new row to the set and makes it current; the key is not set by the test, so
    // the save must supply it.
    set.Insert();
    set.SetValue(QStringLiteral("A1407A"), QStringLiteral("201905"));
    const auto &view = *View(QStringLiteral("PartyMember")).FindTable(QStringLiteral("A14"));
    // Post returns false on a refusal; the ui texts are printed so a failure shows why.
    ASSERT_TRUE(TRecordEditor(db(), ui, {}).Post(set, view)) << ui.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RowCount(QStringLiteral("A14"), QStringLiteral("A0000"), key), before + 1);
    // A1407 follows A1407A, a year and month completed with day 15.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT A1407 FROM A14 WHERE A0000 = :K AND A1407A = '201905'"),
                          {{QStringLiteral(":K"), key}}).toString(), QStringLiteral("20190515"));
}

// Each refusal goes through the editor and leaves its message in ui; none of them writes to A01.
TEST_F(RecordWriterTest, TheSaveFlowRefusesWithTheScreensMessages)
{
    const QString key = Member();
    const auto &view = View(QStringLiteral("PartyMember"));
    TRecordSet set = open(QStringLiteral("A01"), key);
    const QStringList before = RowText(QStringLiteral("A01"), QStringLiteral("A0000"), key);
    TRecordEditor editor(db(), ui, {});

    // Clearing A0104 makes the set modified; the next two calls are refused for different reasons
    // with the same edit in place.
    set.SetValue(QStringLiteral("A0104"), QString());
    // With false as the third argument, the refusal message differs from the required-item message
    // of the call below.
    EXPECT_FALSE(editor.Post(set, *view.FindTable(QStringLiteral("A01")), false));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("列表没有信息,不能保存修改!"));
    EXPECT_FALSE(editor.Post(set, *view.FindTable(QStringLiteral("A01"))));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("“性别”不能为空!"));
    // Cancel drops the cleared A0104, so the next Post gets past the required-item check and
    // reaches the date check; 19991399 has month 13.
    set.Cancel();
    set.SetValue(QStringLiteral("A0107A"), QStringLiteral("19991399"));
    EXPECT_FALSE(editor.Post(set, *view.FindTable(QStringLiteral("A01"))));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("“出生日期”格式不正确!"));
    EXPECT_EQ(RowText(QStringLiteral("A01"), QStringLiteral("A0000"), key), before);
    EXPECT_TRUE(set.IsModified()); // the input stays for correction
}

TEST_F(RecordWriterTest, ADuplicateUnitCodeIsReportedAsSuch)
{
    // Reads the two smallest unit codes, so the test uses existing rows without creating any.
    const QStringList units = [this] {
        QStringList list;
        db::Query q(db(), QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107 LIMIT 2"));
        q.exec();
        while (q.next())
            list << q.text(0);
        return list;
    }();
    ASSERT_EQ(units.size(), 2);
    // D01 is opened by D0107 itself, so the edit below changes the key column of the row.
    TRecordSet set(*run.Structure()->FindTable(QStringLiteral("D01")), QStringLiteral("D0107"));
    set.Open(db(), units[1]);
    // Gives the second unit the first unit's code, which the database refuses as a duplicate
    // (SQLSTATE 23505, mapped to its message in the PostErrors test).
    set.SetValue(QStringLiteral("D0107"), units[0]);
    const auto &view = *View(QStringLiteral("PartyOrg")).FindTable(QStringLiteral("D01"));
    EXPECT_FALSE(TRecordEditor(db(), ui, {}).Post(set, view));
    EXPECT_EQ(ui.texts().last(), QStringLiteral("输入重复！"));
    // The row under the old code is still there, so the refused rename changed nothing.
    EXPECT_EQ(RowCount(QStringLiteral("D01"), QStringLiteral("D0107"), units[1]), 1);
}

TEST_F(RecordWriterTest, TheSetWindowOffersAddUnlessItsOnlyRowIsEmpty)
{
    const QString key = Member();
    // With no A98 rows, the set offers Add.
    db().exec(QStringLiteral("DELETE FROM A98 WHERE A0000 = '%1'").arg(key));
    TRecordSet set = open(QStringLiteral("A98"), key);
    EXPECT_TRUE(CanAddRow(set));
    // The test treats a single row holding '<无>' as empty, so Add is not offered for it.
    db::Query(db(), QStringLiteral("INSERT INTO A98(A0000,A9801) VALUES(:K,'<无>')")).bind(QStringLiteral(":K"), key).exec();
    // Open reads the rows again, so the set now sees the inserted row.
    set.Open(db(), key);
    EXPECT_FALSE(CanAddRow(set));
    // Once the only row has a value, it no longer counts as empty and Add is offered again.
    set.SetValue(QStringLiteral("A9801"), QStringLiteral("x"));
    EXPECT_TRUE(CanAddRow(set));
}
