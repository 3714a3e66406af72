// The status derivation: what a save of each information set does to the
// person's status and unit and to the dependent rows, one fresh person per
// case; the code maps and the member rule on their own; and the promise that
// a failure leaves neither the save nor any derived row.
#include "platform/Database.h"
#include "membership/StatusDerivation.h"
#include "support/TestCluster.h"

#include <QSqlRecord>
#include <QUuid>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using records::TSavedValues;

namespace {

// gtest prints std::string values readably on failure, so QStrings are compared as UTF-8.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Two branch units under unit "001", created by the fixture. Every person in the parameterised
// cases starts in kBranch1.
const QString kBranch1 = QStringLiteral("001.001");
const QString kBranch2 = QStringLiteral("001.002");

// Dates of an ordinary member's life.
const QString kJoined = QStringLiteral("20100701");
// The full membership date is one year after joining. kLeft comes before kRestored, and
// MemberStatus depends on that order.
const QString kFull = QStringLiteral("20110701");
const QString kLeft = QStringLiteral("20240301");
const QString kRestored = QStringLiteral("20240901");

// One row of an information set. The set name is also the table name, and the keys of values are
// column names.
struct Row {
    QString set;
    QVariantMap values;
};
using Rows = std::vector<Row>;
using Items = std::vector<std::pair<QString, QString>>; // "SET.ITEM" → value; a missing row reads as empty

// Sets in which each save adds a new row. Every other set holds at most one row per person.
const QStringList kMultiRowSets = {"A06", "A14", "C06"};

// Writes and reads a person's rows with plain SQL, outside the forms. It borrows the connection,
// which must outlive it.
class PersonRecords {
public:
    explicit PersonRecords(db::Connection &connection) : m_db(connection) {}

    void AddUnit(const QString &code, const QString &parent)
    {
        // Each unit gets D0121 '631' and a name built from its code. The parent code links the
        // branches to "001".
        db::Query(m_db, "INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES(:CODE,:NAME,'631',:PARENT)")
            .bind("CODE", code)
            .bind("NAME", "第" + code + "党支部")
            .bind("PARENT", parent)
            .exec();
    }

    QString AddPerson(const QString &status, const QString &unit)
    {
        // A new random key for each person, so cases never share rows.
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        db::Query(m_db, "INSERT INTO A01(A0000,A0101,A0159,A0160) VALUES(:KEY,'李明',:STATUS,:UNIT)")
            .bind("KEY", key)
            .bind("STATUS", status)
            .bind("UNIT", unit)
            .exec();
        return key;
    }

    // Stores a row as the forms do: the one row of a single-record set is
    // changed, a multi-record set gets a new row.
    void Write(const QString &key, const Row &row)
    {
        // For a single-record set the stored row is updated first. If no row was updated, the code
        // falls through to the insert below.
        if (!kMultiRowSets.contains(row.set)) {
            QStringList assignments;
            for (const QString &item : row.values.keys())
                assignments << item + " = :" + item;
            // Item and set names are spliced into the SQL text and the values are bound. The names
            // come only from the case tables.
            db::Query update(m_db, QString("UPDATE %1 SET %2 WHERE A0000 = :KEY").arg(row.set, assignments.join(',')));
            update.bind(row.values).bind("KEY", key).exec();
            if (update.rowsAffected() > 0)
                return;
        }
        const QStringList items = row.values.keys();
        // Example: a C01 row with items C0101 and C0104 gives "INSERT INTO C01(A0000,C0101,C0104)
        // VALUES(:KEY,:C0101,:C0104)". The keys come in QVariantMap order, so the columns and
        // placeholders match.
        db::Query insert(m_db, QString("INSERT INTO %1(A0000,%2) VALUES(:KEY,:%3)")
                                   .arg(row.set, items.join(','), items.join(",:")));
        insert.bind(row.values).bind("KEY", key).exec();
    }

    // A save of the forms: the rows, then the derivation, in one transaction.
    void Save(const QString &key, const Rows &rows, QStringList setNames, const QString &source)
    {
        // DerivePersonStatus refuses to run without an open transaction. If anything throws,
        // commit is never reached, and the failure tests expect no trace of the save.
        db::Transaction transaction(m_db);
        TSavedValues saved;
        for (const Row &row : rows) {
            Write(key, row);
            for (auto it = row.values.begin(); it != row.values.end(); ++it)
                saved.Set(it.key(), it.value().toString());
            // The caller's set names are extended with each saved set, without duplicates.
            if (!setNames.contains(row.set))
                setNames << row.set;
        }
        // The derivation runs after the rows are written, so it can read both the stored rows and
        // the saved values.
        records::DerivePersonStatus(m_db, key, saved, setNames, source);
        transaction.commit();
    }

    QString Item(const QString &key, const QString &setAndItem)
    {
        // Example: "C02.C0231" gives set "C02" and item "C0231".
        const QString set = setAndItem.section('.', 0, 0), item = setAndItem.section('.', 1);
        db::Query query(m_db, QString("SELECT %1 FROM %2 WHERE A0000 = :KEY").arg(item, set));
        query.bind("KEY", key).exec();
        // A missing row reads as an empty string, which is what the Items convention expects.
        return query.next() ? query.text(0) : QString();
    }

    // Every punishment row of the person as "A1404 A1407 A1407A A1417", sorted.
    QStringList Punishments(const QString &key)
    {
        db::Query query(m_db, "SELECT A1404,A1407,A1407A,A1417 FROM A14 WHERE A0000 = :KEY");
        query.bind("KEY", key).exec();
        QStringList rows;
        while (query.next())
            rows << QStringList{query.text(0), query.text(1), query.text(2), query.text(3)}.join(' ');
        // Sorting makes the comparison independent of the order in which rows were inserted.
        rows.sort();
        return rows;
    }

    int Count(const QString &table, const QString &key)
    {
        // The table name is spliced into the text and the key is bound.
        return m_db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE A0000 = :KEY").arg(table), {{"KEY", key}}).toInt();
    }

private:
    db::Connection &m_db;
};

// Each test gets unit "001" with the two branches kBranch1 and kBranch2 under it.
class StatusDerivationFixture : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        m_records = std::make_unique<PersonRecords>(db());
        m_records->AddUnit("001", "");
        m_records->AddUnit(kBranch1, "001");
        m_records->AddUnit(kBranch2, "001");
    }
    PersonRecords &records() { return *m_records; }

private:
    std::unique_ptr<PersonRecords> m_records;
};

// ---------------------------------------------------------------------------
// One case: a person with a status in kBranch1 and some stored rows saves
// some rows; the status, the unit, the listed items and every punishment row
// must be as given.

struct DerivationCase {
    // Also used as the gtest case name, so it must be a valid identifier and unique within its
    // instantiation.
    const char *name;
    // Status stored on A01 before the save. The person always starts in kBranch1.
    QString status;
    // Rows stored directly before the save, without running the derivation.
    Rows before;
    // Rows written by Save and then passed to the derivation.
    Rows saved;
    QString expectStatus;
    // The defaults mean the unit is unchanged, no extra items are checked and no punishment row is
    // expected.
    QString expectUnit = kBranch1;
    Items expectItems = {};
    // Each entry is "A1404 A1407 A1407A A1417", as Punishments formats it.
    QStringList expectPunishments = {};
    // Passed unchanged to DerivePersonStatus. The member card cases use "1", all others "0".
    QString source = "0";
    // Extra set names reported as saved, in addition to the sets of the saved rows.
    QStringList setNames = {};
};

// Lets gtest print a case by its name instead of the raw bytes of the struct.
void PrintTo(const DerivationCase &c, std::ostream *os) { *os << c.name; }

// kMember carries the full membership date C0217. kProbationer below is the same row without it.
const QVariantMap kMember = {{"C0201A", kJoined}, {"C0201", kJoined}, {"C0211", "111"}, {"C0217", kFull}};
const QVariantMap kProbationer = {{"C0201A", kJoined}, {"C0201", kJoined}, {"C0211", "111"}};
// A branch entry on the joining date, with an empty departure date (C0317) and departure type
// (C0321).
const QVariantMap kInBranch = {{"C0301", kBranch1}, {"C0304", kJoined}, {"C0307", "001"}, {"C0317", ""}, {"C0321", ""}};

// Returns a copy of values in which each key of more replaces or adds an entry, since
// QVariantMap::insert overwrites.
QVariantMap with(QVariantMap values, const QVariantMap &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

// A member who left by the given kind (C0231) with its departure type (C0321).
Rows leftBy(const QString &kind, const QString &departureType)
{
    // The C02 row records the leaving date, the kind and C0227 "2Z1". The C03 row records the
    // departure on kLeft with the given type and kBranch1 as the departed unit. Index [1] is the
    // C03 row that the resave cases save again.
    return {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0221", kLeft}, {"C0231", kind}, {"C0227", "2Z1"}})},
            {"C03", with(kInBranch, {{"C0317", kLeft}, {"C0321", departureType}, {"C0323", kBranch1}})}};
}

const QVariantMap kApplication = {{"C0101", "20200110"}, {"C0104", kBranch2}};
// Adds, in order, the four later dates that the lifecycle test raises one at a time.
const QVariantMap kApproved = with(kApplication, {{"C0177", "20200710"}, {"C0181", "20210110"},
                                                  {"C0184", "20220301"}, {"C0187", "20220315"}});

std::vector<DerivationCase> applicationCases()
{
    // Positional fields are name, status, before, saved, expected status, then the optional unit,
    // items and punishments. For example, in the approval case the C0184 date 20220301 becomes
    // both the C02 joining date and the C03 entry date, in C0104's branch kBranch2.
    return {
        {"ApplicationOnlyMakesAnApplicant", "", {}, {{"C01", kApplication}}, "1", kBranch2},
        {"ActivistDateMakesAnActivist", "1", {}, {{"C01", with(kApplication, {{"C0177", "20200710"}})}}, "2", kBranch2},
        {"TargetDateMakesADevelopmentTarget", "2", {},
         {{"C01", with(kApplication, {{"C0177", "20200710"}, {"C0181", "20210110"}})}}, "3", kBranch2},
        {"TargetWithoutActivistDate", "1", {}, {{"C01", with(kApplication, {{"C0181", "20210110"}})}}, "3", kBranch2},
        {"BranchMeetingDateAloneLeavesTheStage", "3", {}, {{"C01", with(kApplication, {{"C0184", "20220301"}})}}, "3"},
        {"ApplicationOfAMemberChangesNothing", "5", {{"C02", kMember}}, {{"C01", kApplication}}, "5"},
        {"ApprovalAdmitsWithPartyAndBranchRecords",
         "3",
         {},
         {{"C01", kApproved}},
         "4",
         kBranch2,
         {{"C02.C0201A", "20220301"}, {"C02.C0201", "20220301"}, {"C02.C0211", "111"}, {"C02.C0257", kBranch2},
          {"C03.C0301", kBranch2}, {"C03.C0304", "20220301"}, {"C03.C0307", "001"}, {"C03.C0317", ""}}},
        {"ApprovalKeepsExistingPartyAndBranchRecords",
         "3",
         {{"C02", kProbationer}, {"C03", kInBranch}},
         {{"C01", kApproved}},
         "4",
         kBranch2,
         {{"C02.C0201A", kJoined}, {"C03.C0301", kBranch1}, {"C03.C0304", kJoined}}},
        {"ApprovalOfANewPerson", "", {}, {{"C01", kApproved}}, "4", kBranch2, {{"C02.C0201A", "20220301"}}},
        // Re-saving the application record of a member or of someone who has
        // gone must not make them probationary again.
        {"ApprovalDoesNotDemoteAFullMember", "5", {{"C02", kMember}, {"C03", kInBranch}}, {{"C01", kApproved}}, "5"},
        {"ApprovalDoesNotReviveAPersonWhoLeft", "6", {}, {{"C01", kApproved}}, "6", kBranch1,
         {{"C02.A0000", ""}, {"C03.A0000", ""}}},
        {"ApprovalLeavesAFlowedInMember", "7", {}, {{"C01", kApproved}}, "7", kBranch1, {{"C02.A0000", ""}}},
    };
}

std::vector<DerivationCase> partyCases()
{
    // For example, leaving by kind 251 gives departure type 003, departed unit kBranch1 and one
    // punishment row 4315 dated kLeft. These pairs match the StatusCodeMaps table below. The
    // outcome cases tie C0218 "15" to kind 221 and "2" to kind 222, each writing the matching
    // undated punishment row.
    return {
        {"FullMembershipDateMakesAFullMember", "4", {{"C03", kInBranch}}, {{"C02", kMember}}, "5"},
        {"JoiningDateAloneMakesAProbationer", "3", {{"C03", kInBranch}}, {{"C02", kProbationer}}, "4"},
        {"StoredBranchDepartureBlocksTheMemberRule", "4",
         {{"C03", with(kInBranch, {{"C0317", "20230101"}, {"C0321", "211"}})}}, {{"C02", kMember}}, "4"},
        {"LeavingMakesTheMemberGone",
         "5",
         {{"C03", kInBranch}},
         {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "251"}})}},
         "6",
         kBranch1,
         {{"C03.C0317", kLeft}, {"C03.C0321", "003"}, {"C03.C0323", kBranch1}, {"C03.C0304", kJoined}},
         {"4315 " + kLeft + " " + kLeft + " "}},
        {"DeathDepartsWithType005AndNoPunishment", "5", {{"C03", kInBranch}},
         {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "212"}})}}, "6", kBranch1,
         {{"C03.C0317", kLeft}, {"C03.C0321", "005"}}},
        {"SuspensionDepartsWithType004AndNoPunishment", "5", {{"C03", kInBranch}},
         {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "261"}})}}, "6", kBranch1,
         {{"C03.C0317", kLeft}, {"C03.C0321", "004"}}},
        {"LeavingOfAMemberWithoutApplicationRecord", "4", {{"C03", kInBranch}},
         {{"C02", with(kProbationer, {{"C0221A", kLeft}})}}, "6", kBranch1, {{"C03.C0317", ""}}},
        {"LeavingOfAProbationerWithApplicationRecord", "4", {{"C01", kApproved}, {"C03", kInBranch}},
         {{"C02", with(kProbationer, {{"C0221A", kLeft}})}}, "4"},
        {"RestorationMakesAMemberAgainAndReentersTheBranch",
         "6",
         {{"C03", with(kInBranch, {{"C0317", kLeft}, {"C0321", "003"}, {"C0323", kBranch1}})}},
         {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "241"}, {"C0247", kRestored}})}},
         "5",
         kBranch1,
         {{"C03.C0304", kRestored}, {"C03.C0307", "002"}, {"C03.C0317", ""}, {"C03.C0321", ""}},
         {"4324 " + kLeft + " " + kLeft + " "}},
        {"PunishmentOfTheLeavingIsNotWrittenTwice", "5",
         {{"C03", kInBranch}, {"A14", {{"A1404", "4327"}, {"A1407", kLeft}, {"A1407A", kLeft}, {"A1417", "2Z1"}}}},
         {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "231"}})}}, "6", kBranch1, {{"C03.C0321", "003"}},
         {"4327 " + kLeft + " " + kLeft + " 2Z1"}},
        // A kind inside the range of leavings that has no punishment code
        // makes no punishment row; nor does a grouping code of the range.
        {"UnmappedLeavingKindWritesNoPunishment", "5", {{"C03", kInBranch}},
         {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "223"}})}}, "6", kBranch1,
         {{"C03.C0317", kLeft}, {"C03.C0321", ""}}},
        // The outcome of probation and the kind of leaving are kept in step;
        // when both are set and disagree, the outcome of probation wins.
        {"OutcomeCancelledAtTheEndSetsKind221", "4", {{"C03", kInBranch}},
         {{"C02", with(kProbationer, {{"C0218", "15"}})}}, "4", kBranch1, {{"C02.C0231", "221"}, {"C02.C0218", "15"}},
         {"4322   "}},
        {"OutcomeCancelledEarlySetsKind222", "4", {{"C03", kInBranch}}, {{"C02", with(kProbationer, {{"C0218", "2"}})}},
         "4", kBranch1, {{"C02.C0231", "222"}, {"C02.C0218", "2"}}, {"4323   "}},
        {"Kind221SetsOutcome15", "4", {{"C03", kInBranch}}, {{"C02", with(kProbationer, {{"C0231", "221"}})}}, "4",
         kBranch1, {{"C02.C0218", "15"}, {"C02.C0231", "221"}}, {"4322   "}},
        {"Kind222OverridesAnOrdinaryOutcome", "4", {{"C03", kInBranch}},
         {{"C02", with(kProbationer, {{"C0218", "11"}, {"C0231", "222"}})}}, "4", kBranch1,
         {{"C02.C0218", "2"}, {"C02.C0231", "222"}}, {"4323   "}},
        {"OutcomeWinsOverAContraryKind", "4", {{"C03", kInBranch}},
         {{"C02", with(kProbationer, {{"C0218", "15"}, {"C0231", "222"}})}}, "4", kBranch1,
         {{"C02.C0218", "15"}, {"C02.C0231", "221"}}, {"4322   "}},
        {"OutcomeEarlyWinsOverAContraryKind", "4", {{"C03", kInBranch}},
         {{"C02", with(kProbationer, {{"C0218", "2"}, {"C0231", "221"}})}}, "4", kBranch1,
         {{"C02.C0218", "2"}, {"C02.C0231", "222"}}, {"4323   "}},
    };
}

std::vector<DerivationCase> branchCases()
{
    // A member whose party record already holds a leaving by kind 251, shared by the reactivation
    // case.
    const Rows goneMember = {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "251"}})}};
    // The branch record alone drives these cases. Departure type 003 after the entry date is a
    // leaving and copies the date into C02. Type 211, or a departure date equal to the entry date,
    // leaves the party record alone. In the resave cases the stored kind and C0227 survive a
    // second save of the same C03 row.
    return {
        {"BranchWithoutDepartureReactivatesAGoneMember",
         "6",
         goneMember,
         {{"C03", with(kInBranch, {{"C0323", ""}})}},
         "5",
         kBranch1,
         {{"C03.C0317", ""}, {"C03.C0321", ""}, {"C03.C0323", ""}}},
        {"BranchWithoutDepartureMakesAProbationerWithoutFullDate", "6", {{"C02", kProbationer}},
         {{"C03", with(kInBranch, {{"C0323", kBranch1}})}}, "4", kBranch1, {{"C03.C0323", ""}}},
        {"BranchWithAnotherUnitMovesThePerson", "5", {{"C02", kMember}}, {{"C03", with(kInBranch, {{"C0301", kBranch2}})}},
         "5", kBranch2},
        {"DepartureByLeavingMakesTheMemberGone",
         "5",
         {{"C02", kMember}},
         {{"C03", with(kInBranch, {{"C0317", kLeft}, {"C0321", "003"}})}},
         "6",
         kBranch1,
         {{"C03.C0323", kBranch1}, {"C02.C0221A", kLeft}, {"C02.C0221", kLeft}, {"C02.C0231", ""}}},
        {"DepartureNotAfterEntryChangesNothing", "5", {{"C02", kMember}},
         {{"C03", with(kInBranch, {{"C0317", kJoined}, {"C0321", "003"}})}}, "5", kBranch1, {{"C02.C0221A", ""}}},
        {"DepartureByTransferIsNoLeaving", "5", {{"C02", kMember}},
         {{"C03", with(kInBranch, {{"C0317", kLeft}, {"C0321", "211"}})}}, "5", kBranch1, {{"C02.C0221A", ""}}},
        // Re-saving the branch record of a person who left, died or was
        // suspended keeps the kind and the reason of leaving.
        {"ResavingAfterLeavingKeepsKindAndReason", "6", leftBy("251", "003"), {leftBy("251", "003")[1]}, "6", kBranch1,
         {{"C02.C0231", "251"}, {"C02.C0227", "2Z1"}, {"C02.C0221A", kLeft}, {"C03.C0323", kBranch1}}},
        {"ResavingAfterDeathKeepsKindAndReason", "6", leftBy("212", "005"), {leftBy("212", "005")[1]}, "6", kBranch1,
         {{"C02.C0231", "212"}, {"C02.C0227", "2Z1"}}},
        {"ResavingAfterSuspensionKeepsKindAndReason", "6", leftBy("261", "004"), {leftBy("261", "004")[1]}, "6", kBranch1,
         {{"C02.C0231", "261"}, {"C02.C0227", "2Z1"}}},
        {"GoneMemberDepartedFromAnotherUnitComesBack", "6", {{"C02", kMember}},
         {{"C03", with(kInBranch, {{"C0317", kLeft}, {"C0321", "211"}, {"C0323", kBranch2}})}}, "5", kBranch1,
         {{"C03.C0317", kLeft}, {"C03.C0323", kBranch2}}},
        {"GoneMemberWithoutDepartedUnitLosesTheDeparture", "6", {{"C02", kMember}},
         {{"C03", with(kInBranch, {{"C0317", kLeft}, {"C0321", "211"}, {"C0323", ""}})}}, "5", kBranch1,
         {{"C03.C0317", ""}, {"C03.C0321", ""}}},
    };
}

std::vector<DerivationCase> evaluationAndPunishmentCases()
{
    // A member with both a party row and a branch row, the starting point of most cases below.
    const Rows member = {{"C02", kMember}, {"C03", kInBranch}};
    const auto evaluation = [](const QString &code) {
        // One evaluation row whose outcome is C0604. The punishment lambda below builds an A14 row
        // with code A1404, and both use the same dates and "2Z2".
        return Rows{{"C06", {{"C0601", "20240520"}, {"C0602", kLeft}, {"C0604", code}, {"C0607", "2Z2"}}}};
    };
    const auto punishment = [](const QString &code) {
        return Rows{{"A14", {{"A1404", code}, {"A1407", kLeft}, {"A1407A", kLeft}, {"A1417", "2Z2"}}}};
    };
    // The items every leaving with departure type 003 must set: both C02 leaving dates, the C0227
    // taken from the row's "2Z2", and the C03 departure on kLeft.
    const Items leftIn003 = {{"C02.C0221A", kLeft}, {"C02.C0221", kLeft}, {"C02.C0227", "2Z2"},
                             {"C03.C0317", kLeft},  {"C03.C0321", "003"}};
    // Appends the expected kind of leaving. leftAs("") still requires C0231 to be empty.
    const auto leftAs = [&](const QString &kind) {
        Items items = leftIn003;
        items.emplace_back("C02.C0231", kind);
        return items;
    };
    // The three trailing fields shared by every expected punishment row.
    const QString punished = kLeft + " " + kLeft + " 2Z2";
    // For example, evaluation outcome "26" gives punishment row 4326 and kind 232, while "09" and
    // "11" write a punishment row without any leaving. Codes are compared whole, so "221", "432"
    // and "4316" are no leaving even though they sort near leaving codes as text.
    return {
        {"EvaluationExpulsionMakesTheMemberGone", "5", member, evaluation("15"), "6", kBranch1, leftAs("251"),
         {"4315 " + punished}},
        {"Evaluation26GivesKind232", "5", member, evaluation("26"), "6", kBranch1, leftAs("232"), {"4326 " + punished}},
        {"Evaluation28GivesKind232", "5", member, evaluation("28"), "6", kBranch1, leftAs("232"), {"4328 " + punished}},
        {"EvaluationCommendationIsNoLeaving", "5", member, evaluation("09"), "5", kBranch1, {{"C02.C0221A", ""}},
         {"1171 " + punished}},
        {"EvaluationWarningIsNoLeaving", "5", member, evaluation("11"), "5", kBranch1, {{"C02.C0231", ""}},
         {"4311 " + punished}},
        {"EvaluationWithoutPunishmentCodeWritesNoRow", "5", member, evaluation("01"), "5"},
        {"EvaluationKeepsAnEarlierDeparture", "5", {{"C02", kMember}, {"C03", with(kInBranch, {{"C0317", "20230101"}, {"C0321", "211"}})}},
         evaluation("24"), "6", kBranch1, {{"C02.C0231", "241"}, {"C03.C0317", "20230101"}, {"C03.C0321", "211"}},
         {"4324 " + punished}},
        {"EvaluationOnTheStoredLeavingDateKeepsThePartyRecord", "6",
         {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "251"}, {"C0227", "2Z1"}})}, {"C03", kInBranch}},
         evaluation("24"), "6", kBranch1, {{"C02.C0231", "251"}, {"C02.C0227", "2Z1"}, {"C03.C0317", kLeft}},
         {"4324 " + punished}},
        {"PunishmentExpulsionMakesTheMemberGone", "5", member, punishment("4315"), "6", kBranch1, leftAs("251"),
         {"4315 " + punished}},
        {"PunishmentRemovalGivesItsKind", "5", member, punishment("4327"), "6", kBranch1, leftAs("231"),
         {"4327 " + punished}},
        {"PunishmentWithoutKindStillLeaves", "5", member, punishment("4328"), "6", kBranch1, leftAs(""),
         {"4328 " + punished}},
        {"Punishment4321IsNoLeaving", "5", member, punishment("4321"), "5", kBranch1, {{"C02.C0221A", ""}},
         {"4321 " + punished}},
        {"PunishmentBelowTheRangeIsNoLeaving", "5", member, punishment("4314"), "5", kBranch1, {{"C03.C0317", ""}},
         {"4314 " + punished}},
        // Codes are compared as codes: longer codes and grouping codes that
        // sort inside a range of text are no leaving.
        {"EvaluationCode221IsNoLeaving", "5", member, evaluation("221"), "5", kBranch1,
         {{"C02.C0221A", ""}, {"C03.C0317", ""}}},
        {"PunishmentGroupingCode432IsNoLeaving", "5", member, punishment("432"), "5", kBranch1,
         {{"C02.C0221A", ""}, {"C03.C0317", ""}}, {"432 " + punished}},
        {"PunishmentCode4316IsNoLeaving", "5", member, punishment("4316"), "5", kBranch1, {{"C02.C0221A", ""}},
         {"4316 " + punished}},
        {"QualificationNoneMarksTheAppointmentAbsent", "5", {},
         {{"A06", {{"A0601", "1"}, {"A0624", "999"}, {"A0631", "20200101"}}}}, "5", kBranch1, {{"A06.A0631", "<无>"}}},
        {"QualificationWithAPostKeepsTheAppointment", "5", {},
         {{"A06", {{"A0601", "1"}, {"A0624", "011"}, {"A0631", "20200101"}}}}, "5", kBranch1,
         {{"A06.A0631", "20200101"}}},
    };
}

std::vector<DerivationCase> flowAndCardCases()
{
    // C0921 "21" sets status 7 and "11" keeps the status. An empty flow kind recomputes the status
    // from the party dates, giving 5, 4 or 6. The card cases pass source "1", and the first adds
    // sets A01, A08 and A98.
    return {
        {"FlowInMakesAFlowedInMember", "5", {{"C02", kMember}, {"C03", kInBranch}}, {{"C09", {{"C0921", "21"}}}}, "7"},
        {"FlowOutKeepsTheStatus", "5", {{"C02", kMember}, {"C03", kInBranch}}, {{"C09", {{"C0921", "11"}}}}, "5"},
        {"EmptyFlowKindRestoresTheMemberStatus", "7", {{"C02", kMember}, {"C03", kInBranch}}, {{"C09", {{"C0921", ""}}}},
         "5"},
        {"EmptyFlowKindOfAProbationer", "7", {{"C02", kProbationer}, {"C03", kInBranch}}, {{"C09", {{"C0921", ""}}}}, "4"},
        {"EmptyFlowKindOfAGoneMember", "7", {{"C02", with(kMember, {{"C0221A", kLeft}})}, {"C03", kInBranch}},
         {{"C09", {{"C0921", ""}}}}, "6"},
        // The member card saves the party and the branch record together; the
        // party block reads the branch departure from the card's values.
        {"MemberCardMakesAFullMemberInTheCardsBranch", "", {},
         {{"C02", kMember}, {"C03", with(kInBranch, {{"C0301", kBranch2}})}}, "5", kBranch2, {}, {}, "1",
         {"A01", "A08", "A98"}},
        // The card's values carry no branch departure, the stored row does.
        {"CardReadsTheDepartureFromItsOwnValues", "4", {{"C03", with(kInBranch, {{"C0317", kLeft}, {"C0321", "211"}})}},
         {{"C02", kMember}}, "5", kBranch1, {{"C03.C0317", kLeft}}, {}, "1"},
        {"SheetReadsTheStoredDeparture", "4", {{"C03", with(kInBranch, {{"C0317", kLeft}, {"C0321", "211"}})}},
         {{"C02", kMember}}, "4", kBranch1, {{"C03.C0317", kLeft}}},
    };
}

// Runs one test body for every DerivationCase of the instantiations below.
class StatusDerivationCases : public StatusDerivationFixture,
                              public ::testing::WithParamInterface<DerivationCase> {};

TEST_P(StatusDerivationCases, StatusUnitAndDependentRows)
{
    const DerivationCase &c = GetParam();
    // Every person starts in kBranch1, whatever the case expects afterwards.
    const QString key = records().AddPerson(c.status, kBranch1);
    // Rows stored before the save bypass the derivation, so only the saved rows trigger it.
    for (const Row &row : c.before)
        records().Write(key, row);

    records().Save(key, c.saved, c.setNames, c.source);

    EXPECT_EQ(utf8(records().Item(key, "A01.A0159")), utf8(c.expectStatus));
    EXPECT_EQ(utf8(records().Item(key, "A01.A0160")), utf8(c.expectUnit));
    for (const auto &[item, value] : c.expectItems)
        EXPECT_EQ(utf8(records().Item(key, item)), utf8(value)) << utf8(item);
    // All punishment rows are joined with '|', so one comparison reports the whole set on failure.
    EXPECT_EQ(utf8(records().Punishments(key).join('|')), utf8(c.expectPunishments.join('|')));
}

// Uses the case's own name, so a failure names the scenario.
std::string caseName(const ::testing::TestParamInfo<DerivationCase> &info) { return info.param.name; }

// Five instantiations share the test body. Case names only need to be unique within each one.
INSTANTIATE_TEST_SUITE_P(Application, StatusDerivationCases, ::testing::ValuesIn(applicationCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Party, StatusDerivationCases, ::testing::ValuesIn(partyCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Branch, StatusDerivationCases, ::testing::ValuesIn(branchCases()), caseName);
INSTANTIATE_TEST_SUITE_P(EvaluationPunishment, StatusDerivationCases,
                         ::testing::ValuesIn(evaluationAndPunishmentCases()), caseName);
INSTANTIATE_TEST_SUITE_P(FlowAndCard, StatusDerivationCases, ::testing::ValuesIn(flowAndCardCases()), caseName);

// ---------------------------------------------------------------------------

using StatusDerivationLifeCycle = StatusDerivationFixture;

TEST_F(StatusDerivationLifeCycle, ApplicantBecomesMemberAndLeaves)
{
    PersonRecords &r = records();
    const QString key = r.AddPerson("", kBranch1);
    const struct {
        Row saved;
        const char *status;
    } steps[] = {
        {{"C01", kApplication}, "1"},
        {{"C01", {{"C0177", "20200710"}}}, "2"},
        {{"C01", {{"C0181", "20210110"}}}, "3"},
        {{"C01", {{"C0184", "20220301"}, {"C0187", "20220315"}}}, "4"},
        {{"C02", {{"C0217", "20230301"}}}, "5"},
        {{"C02", {{"C0221A", kLeft}, {"C0231", "241"}}}, "6"},
    };
    // Each step saves one set and checks the status it must reach, so the steps depend on running
    // in this order.
    for (const auto &step : steps) {
        // The sheet saves the whole row: the stored values with the change.
        Row row = step.saved;
        // Reads the stored row of the set, if any, and upper-cases the field names so they match
        // the item keys.
        db::Query stored(db(), QString("SELECT * FROM %1 WHERE A0000 = :KEY").arg(row.set));
        stored.bind("KEY", key).exec();
        QVariantMap values;
        if (stored.next())
            for (int i = 0; i < stored.raw().record().count(); ++i)
                values.insert(stored.raw().record().fieldName(i).toUpper(), stored.text(i));
        // The key is dropped because Write binds :KEY itself, and an insert would otherwise list
        // A0000 twice.
        values.remove("A0000");
        // The step's values override the stored ones, so earlier dates in the set are saved again
        // unchanged.
        row.values = with(values, row.values);
        // No extra set names, so the derivation sees only the set of this step.
        r.Save(key, {row}, {}, "0");
        EXPECT_EQ(utf8(r.Item(key, "A01.A0159")), step.status) << utf8(row.values.keys().join(','));
    }
    // After kind 241 the departure type is 003, and the departed unit is kBranch2, the branch
    // C0104 assigned at application.
    EXPECT_EQ(utf8(r.Item(key, "C03.C0321")), "003");
    EXPECT_EQ(utf8(r.Item(key, "C03.C0323")), utf8(kBranch2));
    EXPECT_EQ(utf8(r.Punishments(key).join('|')), utf8("4324 " + kLeft + " " + kLeft + " "));
}

// ---------------------------------------------------------------------------

using StatusDerivationFailure = StatusDerivationFixture;

// A punishment insert that fails after the status and the branch record
// were already changed.
void refusePunishments(db::Connection &connection)
{
    // Any A14 row with code 4315 now fails. Kind 251 maps to that code, so the failure comes from
    // a derived insert after the status and branch updates.
    connection.exec("ALTER TABLE A14 ADD CONSTRAINT no_expulsion CHECK (A1404 <> '4315')");
}

TEST_F(StatusDerivationFailure, ErrorLeavesNeitherTheSaveNorDerivedRows)
{
    PersonRecords &r = records();
    refusePunishments(db());
    const QString key = r.AddPerson("5", kBranch1);
    r.Write(key, {"C03", kInBranch});

    // The exception leaves Save before commit.
    EXPECT_THROW(r.Save(key, {{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "251"}})}}, {}, "0"), db::Error);

    // A depth of 0 means no transaction or savepoint was left open.
    EXPECT_EQ(db().transactionDepth(), 0);
    // The C02 row written by Save itself is gone too, not only the derived rows.
    EXPECT_EQ(r.Count("C02", key), 0);
    EXPECT_EQ(utf8(r.Item(key, "A01.A0159")), "5");
    EXPECT_EQ(utf8(r.Item(key, "C03.C0317")), "");
    EXPECT_EQ(r.Count("A14", key), 0);
}

TEST_F(StatusDerivationFailure, CaughtErrorUndoesOnlyTheDerivation)
{
    PersonRecords &r = records();
    refusePunishments(db());
    const QString key = r.AddPerson("5", kBranch1);
    r.Write(key, {"C03", kInBranch});

    // The test holds the outer transaction itself, as a caller of the derivation would.
    db::Transaction save(db());
    const Row row{"C02", with(kMember, {{"C0221A", kLeft}, {"C0231", "251"}})};
    r.Write(key, row);
    // Write does not collect saved values, so they are listed here by hand.
    const TSavedValues saved{{"C0201A", kJoined}, {"C0217", kFull}, {"C0221A", kLeft}, {"C0231", "251"}};
    EXPECT_THROW(records::DerivePersonStatus(db(), key, saved, {"C02"}, "0"), db::Error);
    // The caller's transaction is still usable: the derivation ran in a savepoint.
    save.commit();

    // The row written before the derivation survives the commit. Only the derived changes were
    // undone.
    EXPECT_EQ(r.Count("C02", key), 1);
    EXPECT_EQ(utf8(r.Item(key, "A01.A0159")), "5");
    EXPECT_EQ(utf8(r.Item(key, "C03.C0317")), "");
}

TEST_F(StatusDerivationFailure, RefusesToRunOutsideATransaction)
{
    const QString key = records().AddPerson("1", kBranch1);
    // Without an open transaction the call throws std::logic_error, and the status stays
    // unchanged.
    EXPECT_THROW(records::DerivePersonStatus(db(), key, {{"C0101", "20200101"}}, {"C01"}, "0"), std::logic_error);
    EXPECT_EQ(utf8(records().Item(key, "A01.A0159")), "1");
}

TEST_F(StatusDerivationFailure, FreeTextIsBoundNotComposed)
{
    PersonRecords &r = records();
    const QString key = r.AddPerson("", kBranch1);
    // A unit value containing quote characters must be stored verbatim.
    const QString unit = "001.001' OR '1'='1";
    r.Save(key, {{"C01", {{"C0101", "20200101"}, {"C0104", unit}}}}, {}, "0");
    EXPECT_EQ(utf8(r.Item(key, "A01.A0160")), utf8(unit));
    // A second person must keep their own status and unit after the other person's save.
    const QString other = r.AddPerson("5", kBranch2);
    EXPECT_EQ(utf8(r.Item(other, "A01.A0159")), "5");
    EXPECT_EQ(utf8(r.Item(other, "A01.A0160")), utf8(kBranch2));
}

// ---------------------------------------------------------------------------

TEST(MemberStatus, FollowsTheDatesInOrder)
{
    // The dates are joined, full, left, restored and branch departure. For example, joined and
    // left without restoration give no status when there is no full date, but "6" when there is
    // one. A branch departure without a leaving gives no status.
    const struct {
        records::TMembershipDates dates;
        const char *status; // "" for none
    } cases[] = {
        {{kJoined, kFull, "", "", ""}, "5"},
        {{kJoined, "", "", "", ""}, "4"},
        {{kJoined, kFull, kLeft, kRestored, ""}, "5"},
        {{kJoined, "", kLeft, kRestored, ""}, "4"},
        {{kJoined, kFull, kLeft, "", ""}, "6"},
        {{kJoined, kFull, kLeft, "", kLeft}, "6"},
        {{kJoined, kFull, "", "", kLeft}, ""},
        {{kJoined, "", kLeft, "", ""}, ""},
        {{"", kFull, "", "", ""}, ""},
        {{"", "", "", "", ""}, ""},
    };
    for (const auto &c : cases) {
        // MemberStatus returns an optional. An empty result is printed as "" to match the table.
        const auto status = records::MemberStatus(c.dates);
        EXPECT_EQ(status.value_or(QString()).toStdString(), c.status)
            << utf8(QStringList{c.dates.joined, c.dates.full, c.dates.left, c.dates.restored, c.dates.branchDeparture}
                        .join('/'));
    }
}

TEST(StatusCodeMaps, LeavingKindDepartureAndPunishment)
{
    namespace sc = records::statuscodes;
    // Each leaving kind maps to a departure type and a punishment code. The empty strings mark
    // kinds with no mapping.
    const struct {
        const char *kind, *departure, *punishment;
    } rows[] = {
        {"211", "005", ""},     {"212", "005", ""},     {"213", "005", ""},     {"221", "003", "4322"},
        {"222", "003", "4323"}, {"231", "003", "4327"}, {"232", "003", "4326"}, {"241", "003", "4324"},
        {"242", "003", "4325"}, {"251", "003", "4315"}, {"261", "004", ""},     {"223", "", ""},
        {"111", "", ""},        {"", "", ""},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(sc::DepartureTypeOfLeavingKind(r.kind).toStdString(), r.departure) << r.kind;
        EXPECT_EQ(sc::PunishmentOfLeavingKind(r.kind).toStdString(), r.punishment) << r.kind;
        // The reverse map is checked only where a punishment exists. For example, 4322 must give
        // back kind 221.
        if (*r.punishment) {
            EXPECT_EQ(sc::LeavingKindOfPunishment(r.punishment).toStdString(), r.kind) << r.punishment;
        }
    }
    // Punishment codes outside the leaving map, and the empty code, give no kind.
    for (const char *unmapped : {"4311", "4321", "4328", "1171", ""})
        EXPECT_EQ(sc::LeavingKindOfPunishment(unmapped).toStdString(), "") << unmapped;
}

TEST(StatusCodeMaps, EvaluationOutcome)
{
    namespace sc = records::statuscodes;
    // Each evaluation outcome maps to a punishment code and, for the leaving outcomes only, a
    // kind. Both "28" and "26" give kind 232.
    const struct {
        const char *outcome, *punishment, *kind;
    } rows[] = {
        {"09", "1171", ""},    {"11", "4311", ""},    {"12", "4312", ""},    {"13", "4313", ""},
        {"14", "4314", ""},    {"15", "4315", "251"}, {"21", "4321", ""},    {"22", "4322", "221"},
        {"23", "4323", "222"}, {"24", "4324", "241"}, {"25", "4325", "242"}, {"26", "4326", "232"},
        {"27", "4327", "231"}, {"28", "4328", "232"}, {"01", "", ""},        {"999", "", ""},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(sc::PunishmentOfEvaluation(r.outcome).toStdString(), r.punishment) << r.outcome;
        EXPECT_EQ(sc::LeavingKindOfEvaluation(r.outcome).toStdString(), r.kind) << r.outcome;
    }
}

} // namespace
