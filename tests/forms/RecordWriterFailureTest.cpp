// A save that fails after its first statement leaves nothing behind: not the
// row, not the derived rows, not the log entry; the set keeps the user's
// input. Each case fails at a later point of the same transaction.
#include "support/RecordsFixture.h"

#include "forms/RecordSet.h"
#include "forms/RecordWriter.h"
#include "metadata/OpenStructure.h"

using namespace records;

namespace {

// Hooks that do their real work (a derived row, a log row) and then fail
// when told to.
class FailingHooks : public IStatusDerivation, public IRecordLog {
public:
    // None lets both hooks finish; the commit case uses it because its failure comes from the
    // deferred trigger, not from a hook.
    enum Stage { None, Derivation, LogWrite };
    explicit FailingHooks(Stage failAt) : m_failAt(failAt) {}

    void DerivePersonStatus(db::Connection &c, const TRecordSet &set, const QStringList &, const QString &) override
    {
        // The hook writes to A01 through the save's own connection before it throws, so the test
        // checks that the rollback also undoes work the hooks did themselves, not only the
        // writer's statements.
        c.exec(QStringLiteral("UPDATE A01 SET A0159 = '7' WHERE A0000 = '%1'").arg(set.Key()));
        if (m_failAt == Derivation)
            throw db::Error(QStringLiteral("derivation refused"));
    }
    // Inserts a log row first, which raises the LOGINFO count that state() reads; the count
    // matches the earlier one only if the insert is rolled back.
    void Write(db::Connection &c) override
    {
        c.exec(QStringLiteral("INSERT INTO LOGINFO(LOGTIME, LOGUSER, LOGOPERATE) "
                              "VALUES ('2020-01-01 00:00:00.000', 'probe', 'probe')"));
        if (m_failAt == LogWrite)
            throw db::Error(QStringLiteral("log refused"));
    }

private:
    // Read by both hooks; a stage that matches neither hook makes both succeed.
    Stage m_failAt;
};

} // namespace

class RecordWriterFailureTest : public RecordsTest {
protected:
    // Builds a set over the named table with A0000 as its key column and reads that key's rows;
    // each case opens a fresh copy, so no earlier case's state carries over.
    TRecordSet open(const QString &table, const QString &key)
    {
        TRecordSet set(*run.Structure()->FindTable(table), QStringLiteral("A0000"));
        set.Open(db(), key);
        return set;
    }

    // Everything a failed save could have touched, as text.
    QStringList state(const QString &key)
    {
        // Joins the text of the key's A08 rows, its A01 rows and the LOGINFO row count into one
        // list, so a single comparison catches a leftover in any of the three.
        return RowText(QStringLiteral("A08"), QStringLiteral("A0000"), key)
               + RowText(QStringLiteral("A01"), QStringLiteral("A0000"), key)
               + QStringList{db().scalar(QStringLiteral("SELECT count(*) FROM LOGINFO")).toString()};
    }
};

TEST_F(RecordWriterFailureTest, AFailureAfterThePostUndoesTheWholeSave)
{
    // Refuses every change of A08 at COMMIT, after all statements ran.
    db().exec(QStringLiteral(
        "CREATE FUNCTION refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$"));
    // Each case names the expected exception text, which is checked by containment in the catch
    // below.
    const struct {
        const char *name;
        FailingHooks::Stage stage;
        bool atCommit;
        const char *message;
    } cases[] = {
        {"status derivation", FailingHooks::Derivation, false, "derivation refused"},
        {"operation log", FailingHooks::LogWrite, false, "log refused"},
        {"commit", FailingHooks::None, true, "refused at commit"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // DEFERRABLE INITIALLY DEFERRED makes the trigger fire at COMMIT, after every statement of
        // Post has already succeeded. It exists only during the commit case and is dropped at the
        // end of that iteration.
        if (c.atCommit)
            db().exec(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_a08 AFTER UPDATE ON A08 "
                                     "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_at_commit()"));
        const QString key = Member(QStringLiteral("A08"));
        TRecordSet set = open(QStringLiteral("A08"), key);
        // The case needs at least one stored A08 row to edit; otherwise Post would have nothing to
        // update.
        ASSERT_GT(set.RowCount(), 0);
        const QStringList before = state(key);

        // SetValue puts the set into Edit; the same value and state must survive the failed save.
        set.SetValue(QStringLiteral("A0854"), QStringLiteral("20200101"));
        FailingHooks hooks(c.stage);
        try {
            // The same object serves as both hook interfaces, so one Stage value decides which of
            // them fails.
            TRecordWriter(db(), {nullptr, &hooks, &hooks}).Post(set);
            ADD_FAILURE() << "the save succeeded";
        } catch (const db::Error &e) {
            // Checked with contains rather than equality, so text the database or the writer adds
            // around the raised message does not fail the case.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.message().toStdString();
        }

        // A depth of zero shows that Post closed its transaction on every failure path, including
        // a failed COMMIT.
        EXPECT_EQ(db().transactionDepth(), 0);
        EXPECT_EQ(state(key), before);
        // The set stays in Edit with the user's value, so the user can retry without typing it
        // again.
        EXPECT_EQ(set.State(), TRecordState::Edit);
        EXPECT_EQ(set.Text(QStringLiteral("A0854")), QStringLiteral("20200101"));
        if (c.atCommit)
            db().exec(QStringLiteral("DROP TRIGGER refuse_a08 ON A08"));
    }
}

TEST_F(RecordWriterFailureTest, ADeleteOfARowAnotherUserChangedIsRefused)
{
    const QString key = Member(QStringLiteral("A08"));
    TRecordSet set = open(QStringLiteral("A08"), key);
    ASSERT_GT(set.RowCount(), 0);
    // Changes the row behind the open set's back; the set still holds the values it read before
    // this update.
    db::Query(db(), QStringLiteral("UPDATE A08 SET A0854 = 'other' WHERE A0000 = :K"))
        .bind(QStringLiteral(":K"), key)
        .exec();
    const QStringList changed = state(key);

    // An empty hook list is enough here, because the refusal comes from the writer's own check of
    // the stored row.
    EXPECT_THROW(TRecordWriter(db(), {}).Delete(set), TRowChangedError);
    // Compared with the state after the other user's update: the refused delete must neither
    // remove the row nor restore the old values.
    EXPECT_EQ(state(key), changed);
}
