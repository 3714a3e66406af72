// Two users change the same row at once: B's transaction is still open when
// A saves, so A's statement waits for B's lock; after B commits A's save must
// be refused with the row-changed message and B's values must stand. Also
// for the ordering of rows, and for the deletion of a unit that gets a
// sub-unit meanwhile.
#include "support/RecordsFixture.h"

#include "metadata/CustomStructure.h"
#include "units/OrgDeletion.h"
#include "forms/PostErrors.h"
#include "forms/RecordEditor.h"
#include "forms/RecordSet.h"
#include "forms/RecordWriter.h"
#include "units/RowOrder.h"
#include "support/ConcurrentUsers.h"

using namespace records;

namespace {

// Column codes of A08 that the cases hand to SetValue; each case picks which of them A and B
// change, or neither when that user deletes.
const QString Degree = QStringLiteral("A0854");
const QString Graduation = QStringLiteral("A0807");

// Fixture whose helpers give each user its own record set on its own connection. settings() hands
// TConcurrentUsers::Race the connection settings of the same test database, next to the fixture's
// own connection db().
class ConcurrentChangeTest : public RecordsTest {
protected:
    db::ConnectionSettings settings() const { return TestCluster::instance().settings(databaseName()); }
    // Reads the rows of table whose keyField equals key through the given connection, not the
    // fixture's, so A's and B's sets belong to their own sessions.
    TRecordSet openSet(db::Connection &connection, const QString &table, const QString &keyField, const QString &key)
    {
        TRecordSet set(*run.Structure()->FindTable(table), keyField);
        set.Open(connection, key);
        return set;
    }
};

// Each race gets three callbacks: one prepares A, one makes B's change, and one runs A's save or
// delete. A's set lives in a std::optional outside the callbacks, so the first callback can open
// it and the third can use it.
TEST_F(ConcurrentChangeTest, ASaveWaitingForAnotherUsersOpenChangeIsRefusedAfterItCommits)
{
    struct Case {
        const char *name;
        QString itemOfB; // empty: B deletes the row
        QString itemOfA; // empty: A deletes the row
        // What the row holds afterwards: A0854 and A0807, or nothing when gone.
        std::optional<QStringList> stored;
    };
    // A's action is refused in every case, so the row shows B's outcome. If both change A0854, B's
    // 20190101 stands and A0807 keeps 20100701. If B changes A0807, A0854 keeps 20000101 and A0807
    // becomes 20190101. If B deletes, no row is left. If A deletes, the row stays with B's change.
    const Case cases[] = {
        {"same column", Degree, Degree, QStringList{"20190101", "20100701"}},
        {"other column", Graduation, Degree, QStringList{"20000101", "20190101"}},
        {"B deletes", {}, Degree, std::nullopt},
        {"A deletes", Degree, {}, QStringList{"20190101", "20100701"}},
    };
    // The same person key serves every case, so the case's first statement has to remove the A08
    // rows the previous case left.
    const QString key = Member();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One row with known values, so the row is the set's only one.
        db::Query(db(), QStringLiteral("DELETE FROM A08 WHERE A0000 = :K")).bind(":K", key).exec();
        // A0801 is set to '21' because the final SELECT finds the row by that value.
        db::Query(db(), QStringLiteral("INSERT INTO A08(A0000, A0801, A0854, A0807) VALUES(:K, '21', '20000101', '20100701')"))
            .bind(":K", key)
            .exec();
        // A's editor posts against the A08 table of the PartyMember view; B's writer is given no
        // view.
        const auto &view = *View(QStringLiteral("PartyMember")).FindTable(QStringLiteral("A08"));
        std::optional<TRecordSet> setOfA;
        ScriptedUi uiOfA;
        // Starts true, so a callback that never assigns it makes EXPECT_FALSE fail instead of
        // passing silently.
        bool savedByA = true;
        TConcurrentUsers::Race(
            settings(), db(),
            [&](db::Connection &a) { setOfA.emplace(openSet(a, QStringLiteral("A08"), QStringLiteral("A0000"), key)); },
            [&](db::Connection &b) {
                TRecordSet set = openSet(b, QStringLiteral("A08"), QStringLiteral("A0000"), key);
                // An empty itemOfB selects a deletion of the row instead of a change.
                if (c.itemOfB.isEmpty()) {
                    TRecordWriter(b, {}).Delete(set);
                } else {
                    set.SetValue(c.itemOfB, QStringLiteral("20190101"));
                    TRecordWriter(b, {}).Post(set);
                }
            },
            [&](db::Connection &a) {
                // A goes through TRecordEditor, which shows its messages on uiOfA. B uses a bare
                // TRecordWriter, so B's side shows no messages.
                TRecordEditor editor(a, uiOfA, {});
                if (c.itemOfA.isEmpty()) {
                    // The Ok answer is queued before Delete so that any confirmation the editor
                    // asks for is answered and the delete reaches the database.
                    uiOfA.answer(IUiService::Answer::Ok);
                    savedByA = editor.Delete(*setOfA);
                } else {
                    setOfA->SetValue(c.itemOfA, QStringLiteral("20200101"));
                    savedByA = editor.Post(*setOfA, view);
                }
            });
        EXPECT_FALSE(savedByA);
        // Asserting a non-empty list first keeps last() from being called on an empty list.
        ASSERT_FALSE(uiOfA.texts().isEmpty());
        EXPECT_EQ(uiOfA.texts().last(), RowChangedMessage());
        // The A0801 = '21' filter selects exactly the row this case inserted.
        const auto stored = db::rowsAsText(db(), QStringLiteral("SELECT A0854, A0807 FROM A08 WHERE A0000 = :K AND A0801 = '21'"),
                                           {{QStringLiteral(":K"), key}});
        if (c.stored) {
            ASSERT_EQ(stored.size(), 1u);
            EXPECT_EQ(stored[0], *c.stored);
        } else {
            EXPECT_TRUE(stored.empty());
        }
    }
}

TEST_F(ConcurrentChangeTest, AMoveWaitingForAnotherUsersChangeOfTheNeighbourIsRolledBack)
{
    // Takes the lowest unit code and replaces its D30 rows with exactly two: a at SORTID 1 and b
    // at SORTID 2.
    const QString unit = db().scalar(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107 LIMIT 1")).toString();
    db::Query(db(), QStringLiteral("DELETE FROM D30 WHERE D0107 = :U")).bind(":U", unit).exec();
    for (const auto &[title, sort] : {std::pair{"a", 1}, std::pair{"b", 2}})
        db::Query(db(), QStringLiteral("INSERT INTO D30(D0107, D3004, D3011, SORTID) VALUES(:U, '张三', :T, :S)"))
            .bind({{":U", unit}, {":T", QString::fromLatin1(title)}, {":S", sort}})
            .exec();
    std::optional<TRecordSet> setOfA;
    bool refused = false;
    // A's first statement (row "a" takes 2) runs at once; its second waits
    // for B's change of row "b", and the refusal must undo the first.
    TConcurrentUsers::Race(
        settings(), db(),
        [&](db::Connection &a) { setOfA.emplace(openSet(a, QStringLiteral("D30"), QStringLiteral("D0107"), unit)); },
        [&](db::Connection &b) {
            TRecordSet set = openSet(b, QStringLiteral("D30"), QStringLiteral("D0107"), unit);
            // B edits row 1, which is b, so B holds a lock on the row that A's move must also
            // write.
            set.SetCurrentRow(1);
            set.SetValue(QStringLiteral("D3011"), QStringLiteral("b2"));
            TRecordWriter(b, {}).Post(set);
        },
        [&](db::Connection &a) {
            setOfA->SetCurrentRow(0);
            try {
                // Moving row 0 by +1 puts a below b, which needs writes to both rows.
                MoveRow(a, *setOfA, +1);
            } catch (const TRowChangedError &) {
                refused = true;
            }
        });
    EXPECT_TRUE(refused);
    // The expected result is a#1 and b2#2. A's swap of the SORTIDs left no trace, and B's new
    // D3011 value b2 stands.
    EXPECT_EQ(db::rowsAsText(db(), QStringLiteral("SELECT D3011 || '#' || SORTID FROM D30 WHERE D0107 = :U ORDER BY SORTID"),
                             {{QStringLiteral(":U"), unit}}),
              (std::vector<QStringList>{{"a#1"}, {"b2#2"}}));
}

TEST_F(ConcurrentChangeTest, AUnitGettingASubUnitOrAPersonWhileItsDeletionWaitsIsKept)
{
    struct Case {
        const char *name;
        const char *unit;
        const char *added; // B's insert, :U the unit
        const char *refusal;
    };
    // R01 and R02 are fresh unit codes. B adds either a sub-unit whose D0127 is the unit, with the
    // code unit || '.001', or a person whose A0160 is the unit.
    const Case cases[] = {
        {"sub-unit", "R01", "INSERT INTO D01(D0107, D0101, D0127) VALUES(:U || '.001', '新支部', :U)",
         "该组织下有下级组织,不允许删除!"},
        {"person", "R02", "INSERT INTO A01(A0000, A0101, A0160) VALUES('concurrent-person', '新人', :U)",
         "该组织下有人员,不允许删除!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A unit with nothing below it and nobody in it.
        const QString unit = QString::fromLatin1(c.unit);
        // The unit gets an empty parent code. The ASSERT confirms that the plain guard finds no
        // reason to refuse before the race starts.
        db::Query(db(), QStringLiteral("INSERT INTO D01(D0107, D0101, D0127) VALUES(:U, '待删组织', '')")).bind(":U", unit).exec();
        ASSERT_TRUE(OrgDeletionRefusal(db(), unit).isEmpty());
        ScriptedUi uiOfA;
        bool deleted = true;
        TConcurrentUsers::Race(
            settings(), db(), [](db::Connection &) {},
            [&](db::Connection &b) { db::Query(b, QString::fromUtf8(c.added)).bind(":U", unit).exec(); },
            [&](db::Connection &a) {
                uiOfA.answer(IUiService::Answer::Ok);
                // The guard passed in is the locked variant and runs on A's connection inside the
                // deletion. The last test shows that this variant throws outside a transaction.
                deleted = TRecordEditor(a, uiOfA, {}).DeleteAllInformation(
                    unit, QStringLiteral("单位"), QStringLiteral("PartyOrg"),
                    [&](db::Connection &connection) { return LockedOrgDeletionRefusal(connection, unit); });
            });
        EXPECT_FALSE(deleted);
        EXPECT_EQ(uiOfA.texts().last(), QString::fromUtf8(c.refusal));
        // Trim(D0107) lets the count find the unit whatever blanks the stored code carries.
        EXPECT_EQ(RowCount(QStringLiteral("D01"), QStringLiteral("Trim(D0107)"), unit), 1);
    }
}

TEST_F(ConcurrentChangeTest, TheGuardOfAUnitsDeletionRunsOnlyInsideATransaction)
{
    const QString unit = db().scalar(QStringLiteral("SELECT Trim(D0107) FROM D01 LIMIT 1")).toString();
    // Called on the fixture's connection with no transaction open, the locked guard must throw
    // std::logic_error instead of answering.
    EXPECT_THROW(LockedOrgDeletionRefusal(db(), unit), std::logic_error);
}

} // namespace
