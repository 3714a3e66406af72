// Taking leadership members from the members' posts, and the guard against
// deleting a unit that still holds units or persons.
#include "support/RecordsFixture.h"

#include "units/LeaderExtraction.h"
#include "units/OrgDeletion.h"

using namespace records;

namespace {

// Fixture: the highest unit code is the unit under test, the lowest is a different unit, and the
// lowest ZB09 code is the rank. The unit's D30 rows are cleared, so every test starts with no
// leaders listed.
class LeaderExtractionTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Descending and ascending order give two different units only while D01 holds more than
        // one row.
        unit = db().scalar(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107 DESC LIMIT 1")).toString();
        otherUnit = db().scalar(QStringLiteral("SELECT D0107 FROM D01 ORDER BY D0107 LIMIT 1")).toString();
        rank = db().scalar(QStringLiteral("SELECT code FROM ZB09 ORDER BY code LIMIT 1")).toString();
        db::Query(db(), QStringLiteral("DELETE FROM D30 WHERE D0107 = :U")).bind(":U", unit).exec();
    }
    // A person with status and one post (A02) at a unit.
    void addPerson(const QString &key, const QString &name, const QString &status, const QString &postUnit,
                   const QString &post, const QString &dismissed = {})
    {
        // A0160 is set to the post's unit, so a person posted at otherUnit also belongs to
        // otherUnit.
        db::Query(db(), QStringLiteral("INSERT INTO A01(A0000, A0101, A0159, A0160) VALUES(:K, :N, :S, :U)"))
            .bind({{":K", key}, {":N", name}, {":S", status}, {":U", postUnit}})
            .exec();
        // A0243 is the same fixed date for everyone, and A0265 stays empty unless a dismissal date
        // is given. A0217 is built from the name, so every candidate's postTitle can be predicted.
        db::Query(db(), QStringLiteral("INSERT INTO A02(A0000, A0203, A0215, A0217, A0221, A0243, A0265) "
                                       "VALUES(:K, :U, :P, :T, :R, '20200105', :D)"))
            .bind({{":K", key}, {":U", postUnit}, {":P", post}, {":T", name + QStringLiteral("的职务全称")},
                   {":R", rank}, {":D", dismissed}})
            .exec();
    }
    QString unit, otherUnit, rank;
};

TEST_F(LeaderExtractionTest, CandidatesAreTheUnitsMembersInACurrentLeadingPost)
{
    // Only T1 and T2 should qualify; each of the other persons breaks exactly one condition, noted
    // beside it.
    addPerson("T1", "B书记", "5", unit, "H01");
    addPerson("T2", "A委员", "4", unit, "H09");
    addPerson("T3", "丙出党", "6", unit, "H01");                 // no longer a member
    addPerson("T4", "丁免职", "5", unit, "H02", "20230101");     // dismissed
    addPerson("T5", "戊干事", "5", unit, "X01");                 // not a leading post
    addPerson("T6", "己外单位", "5", otherUnit, "H01");          // another unit
    addPerson("T7", "庚申请人", "2", unit, "H03");               // not a member yet

    const auto candidates = ReadLeaderCandidates(db(), unit);
    QStringList keys;
    for (const TLeaderCandidate &c : candidates)
        keys << c.personKey;
    // The names begin with A and B, so ordering by name puts T2 before T1.
    EXPECT_EQ(keys, (QStringList{"T2", "T1"})) << "by name" ;
    ASSERT_EQ(candidates.size(), 2u);
    const TLeaderCandidate &secretary = candidates[1];
    EXPECT_EQ(secretary.name, QStringLiteral("B书记"));
    EXPECT_EQ(secretary.post, QStringLiteral("H01"));
    EXPECT_EQ(secretary.postTitle, QStringLiteral("B书记的职务全称"));
    EXPECT_EQ(secretary.rank, rank);
    EXPECT_EQ(secretary.appointed, QStringLiteral("20200105"));
    // Post and rank names come from code_abr2 of the code tables, trimmed. The later non-empty
    // check keeps an empty lookup from matching an empty field.
    EXPECT_EQ(secretary.postName,
              db().scalar(QStringLiteral("SELECT code_abr2 FROM KZ27 WHERE code = 'H01'")).toString().trimmed());
    EXPECT_EQ(secretary.rankName,
              db().scalar(QStringLiteral("SELECT code_abr2 FROM ZB09 WHERE code = :R"), {{":R", rank}}).toString().trimmed());
    EXPECT_FALSE(secretary.postName.isEmpty());
}

TEST_F(LeaderExtractionTest, OnlyPersonsNotYetListedAreAddedAfterTheLastRow)
{
    addPerson("T1", "B书记", "5", unit, "H01");
    addPerson("T2", "A委员", "4", unit, "H09");
    // T2 is already listed at SORTID 4, so of the two candidates only T1 can be added.
    db::Query(db(), QStringLiteral("INSERT INTO D30(D0107, D3004, D3007, SORTID) VALUES(:U, 'A委员', 'H09', 4)"))
        .bind(":U", unit)
        .exec();
    const auto candidates = ReadLeaderCandidates(db(), unit);

    struct Case {
        const char *name;
        std::vector<TLeaderCandidate> ticked;
        int added, present;
        QStringList messages;
    };
    // The cases run in order against the same table. After the second case adds T1, the third
    // finds both listed. An empty tick list adds nothing and shows no message.
    const Case cases[] = {
        {"nothing ticked", {}, 0, 0, {}},
        {"one new, one listed", candidates, 1, 1, {"信息添加成功!", "信息已经存在,请勿重复添加!"}},
        {"both listed now", candidates, 0, 2, {"信息已经存在,请勿重复添加!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TExtractionResult result = AddLeaders(db(), unit, c.ticked);
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(result.present, c.present);
        EXPECT_EQ(result.messages, c.messages);
    }
    // T1's row gets SORTID 5, one past the existing 4, and carries the post title, rank and
    // appointment date taken from its A02 row. The hand-inserted row keeps its empty columns.
    EXPECT_EQ(db::rowsAsText(db(),
                             QStringLiteral("SELECT D3004, D3007, D3011, D3014, D3017, D3021, SORTID "
                                            "FROM D30 WHERE D0107 = :U ORDER BY SORTID"),
                             {{":U", unit}}),
              (std::vector<QStringList>{{"A委员", "H09", "", "", "", "", "4"},
                                        {"B书记", "H01", "B书记的职务全称", rank, "20200105", "", "5"}}));
}

TEST_F(LeaderExtractionTest, AUnitIsDeletedOnlyWithoutSubUnitsAndPersons)
{
    // A unit that is itself the parent of some D01 row, so the new Z units hang under a real unit
    // that already has sub-units.
    const QString parent = db().scalar(QStringLiteral("SELECT D0127 FROM D01 WHERE D0127 IN (SELECT D0107 FROM D01) "
                                                      "ORDER BY D0107 LIMIT 1")).toString();
    ASSERT_FALSE(parent.isEmpty());
    // Z.3.1 names its parent as 'Z.3 ' with a trailing blank, and the guard must still count it as
    // a sub-unit of Z.3.
    db::Query(db(), QStringLiteral("INSERT INTO D01(D0107, D0101, D0127) VALUES('Z.1', '空支部', :P), "
                                   "('Z.2', '有人支部', :P), ('Z.3', '有下级', :P), ('Z.3.1', '下级', 'Z.3 ')"))
        .bind(":P", parent)
        .exec();
    // The person's A0160 also carries a trailing blank. A0159 is '6', the status the candidates
    // test treats as no longer a member, yet the person still blocks the deletion of Z.2.
    db::Query(db(), QStringLiteral("INSERT INTO A01(A0000, A0101, A0159, A0160) VALUES('T9', '历史人员', '6', 'Z.2 ')")).exec();
    const struct {
        const char *code, *refusal;
    } cases[] = {
        {"Z.1", ""},
        {"Z.2", "该组织下有人员,不允许删除!"},
        {"Z.3", "该组织下有下级组织,不允许删除!"}, // the sub-unit's parent code has a trailing blank
        {"Z.3.1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrgDeletionRefusal(db(), QString::fromUtf8(c.code)), QString::fromUtf8(c.refusal)) << c.code;
    // The parent holds the new Z units besides its earlier sub-units, so its deletion is refused.
    EXPECT_EQ(OrgDeletionRefusal(db(), parent), QStringLiteral("该组织下有下级组织,不允许删除!"));
}

} // namespace
