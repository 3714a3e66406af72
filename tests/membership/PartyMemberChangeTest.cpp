// Leaving the party, death and suspension: the checks with their messages in
// order, the rows each event writes, and one transaction per change with its
// log entry (a cancelled question or a failure leaves nothing).
#include "platform/Database.h"
#include "forms/RecordHooks.h"
#include "support/ConcurrentUsers.h"
#include "support/ScriptedUi.h"
#include "support/TestCluster.h"
#include "membership/PartyMemberChange.h"

#include <QDate>
#include <QUuid>
#include <gtest/gtest.h>

using namespace workflows;

namespace {

// Converts to a UTF-8 std::string so gtest prints Chinese values readably on failure.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Key of the branch the member belongs to; SetUp inserts it under unit '001'.
const QString kUnit = QStringLiteral("001.001");
// Joining date stored in C02. A date one day earlier is refused by the checks, while this date
// itself is accepted.
const QString kJoined = QStringLiteral("20100701");
// Event date used by the cases that write; every write case expects it in C02.C0221A and
// C03.C0317.
const QString kDate = QStringLiteral("20240301");

// Records the changes it is asked to log and that it ran inside a transaction.
class RecordingLog : public IMemberChangeLog {
public:
    // Notes whether the connection has an open transaction when called, then logs on that same
    // connection, so rolling the change back also removes its change_log row.
    void Write(db::Connection &connection, TStatusChange change, const QString &personKey) override
    {
        insideTransaction = connection.transactionDepth() > 0;
        db::Query(connection, "INSERT INTO change_log(change,a0000) VALUES(:CHANGE,:KEY)")
            .bind("CHANGE", int(change))
            .bind("KEY", personKey)
            .exec();
    }
    bool insideTransaction = false;
};

// SetUp creates change_log, a top unit and the branch kUnit, and one member with status '5' in
// that branch. It also adds the member's C02 row with the joining date and a C03 row whose C0317
// and C0321 are empty for the events to fill.
class PartyMemberChangeTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db().exec("CREATE TABLE change_log(change INTEGER, a0000 VARCHAR(50))");
        db().exec("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES('001','中共某某市委员会','121','')");
        db::Query(db(), "INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES(:UNIT,'第一党支部','631','001')")
            .bind("UNIT", kUnit)
            .exec();
        // A new UUID per test, so rows from one test never match another's key.
        m_key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // One map is bound to all three inserts; each statement uses the names it needs.
        const QVariantMap key{{"KEY", m_key}, {"UNIT", kUnit}, {"JOINED", kJoined}};
        db::Query(db(), "INSERT INTO A01(A0000,A0101,A0159,A0160) VALUES(:KEY,'王芳','5',:UNIT)").bind(key).exec();
        db::Query(db(), "INSERT INTO C02(A0000,C0201,C0201A,C0211,C0217) VALUES(:KEY,:JOINED,:JOINED,'111','20110701')")
            .bind(key)
            .exec();
        db::Query(db(), "INSERT INTO C03(A0000,C0301,C0304,C0307,C0317,C0321) VALUES(:KEY,:UNIT,:JOINED,'001','','')")
            .bind(key)
            .exec();
    }

    // Builds a new TPartyMemberChange on every call over the fixture's database, UI, log and
    // rules.
    TPartyMemberChange change() { return TPartyMemberChange(db(), m_ui, m_log, m_rules); }
    // Dereferences ReadMember's result without checking it; this relies on SetUp having inserted
    // m_key.
    TChangedMember member() { return *change().ReadMember(m_key); }

    // Returns the value trimmed. The set and item names are spliced into the SQL text, so only
    // names from the tests themselves belong here.
    QString item(const QString &set, const QString &item)
    {
        return db().scalar(QString("SELECT %1 FROM %2 WHERE A0000 = :KEY").arg(item, set), {{"KEY", m_key}})
            .toString()
            .trimmed();
    }
    int count(const QString &table)
    {
        return db().scalar(QString("SELECT COUNT(*) FROM %1 WHERE A0000 = :KEY").arg(table), {{"KEY", m_key}}).toInt();
    }

    QString m_key;
    ScriptedUi m_ui;
    RecordingLog m_log;
    records::IRecordRules m_rules;
};

// Valid leaving input: date, type, reason, authority and authority level. The blanks around the
// authority are trimmed when written, as the LeavingByRemoval row in A14 shows.
const TMemberChangeInput kLeaving{kDate, "231", "2Z1", " 市纪委 ", "3"};

TEST_F(PartyMemberChangeTest, ReadsTheMemberWithUnitAndJoiningDate)
{
    const auto found = change().ReadMember(m_key);
    ASSERT_TRUE(found);
    EXPECT_EQ(utf8(found->name), "王芳");
    EXPECT_EQ(utf8(found->unit), utf8(kUnit));
    EXPECT_EQ(utf8(found->unitName), "第一党支部");
    EXPECT_EQ(utf8(found->joined), utf8(kJoined));
    // An unknown key yields an empty result rather than a member.
    EXPECT_FALSE(change().ReadMember("no such person"));
}

TEST(PartyMemberChangeCaption, NamesTheEventAndThePage)
{
    EXPECT_EQ(utf8(TPartyMemberChange::Caption(TStatusChange::LeaveParty, false)), "党员出党--选择党员");
    EXPECT_EQ(utf8(TPartyMemberChange::Caption(TStatusChange::Death, false)), "党员死亡--选择党员");
    // The boolean chooses the page named after the event: false gives the selection page, true the
    // maintenance page.
    EXPECT_EQ(utf8(TPartyMemberChange::Caption(TStatusChange::StopMembership, true)), "停止党籍--信息维护");
}

TEST_F(PartyMemberChangeTest, ChecksInOrderWithTheirMessages)
{
    // One year from today, so it stays in the future whenever the test runs.
    const QString future = QDate::currentDate().addYears(1).toString("yyyyMMdd");
    // One day before kJoined, that is 20100630.
    const QString beforeJoining = QDate::fromString(kJoined, "yyyyMMdd").addDays(-1).toString("yyyyMMdd");
    // Copies kLeaving and applies one edit, so each case differs from a valid input only in the
    // fields it changes.
    const auto leaving = [](auto change) {
        TMemberChangeInput input = kLeaving;
        change(input);
        return input;
    };
    // Several cases also clear later fields, so the expected message proves the earlier check
    // wins. For example, an empty date and an empty type report the date. For suspension, a date
    // before joining gets the same message as an empty date, and a date equal to kJoined is
    // accepted by every event.
    const struct {
        TStatusChange change;
        TMemberChangeInput input;
        const char *message; // "" when accepted
        TMemberChangeField field;
    } cases[] = {
        {TStatusChange::LeaveParty, leaving([](auto &i) { i.date = ""; i.type = ""; }), "请输入出党时间", TMemberChangeField::Date},
        {TStatusChange::LeaveParty, leaving([&](auto &i) { i.date = future; }), "请输入正确的出党时间", TMemberChangeField::Date},
        {TStatusChange::LeaveParty, leaving([&](auto &i) { i.date = beforeJoining; }), "请输入正确的出党时间", TMemberChangeField::Date},
        {TStatusChange::LeaveParty, leaving([](auto &i) { i.date = "20241301"; }), "请输入正确的出党时间", TMemberChangeField::Date},
        {TStatusChange::LeaveParty, leaving([](auto &i) { i.type = ""; i.reason = ""; }), "请选中出党类型", TMemberChangeField::Type},
        {TStatusChange::LeaveParty, leaving([](auto &i) { i.reason = ""; i.authority = ""; }), "请选中出党原因", TMemberChangeField::Reason},
        {TStatusChange::LeaveParty, leaving([](auto &i) { i.authority = "  "; i.authorityLevel = ""; }), "请输入批准机关", TMemberChangeField::Authority},
        {TStatusChange::LeaveParty, leaving([](auto &i) { i.authorityLevel = ""; }), "请选中批准机关级别", TMemberChangeField::AuthorityLevel},
        {TStatusChange::LeaveParty, leaving([](auto &i) { i.date = kJoined; }), "", TMemberChangeField::Date},
        {TStatusChange::Death, {"", "212"}, "请输入党员死亡时间", TMemberChangeField::Date},
        {TStatusChange::Death, {future, "212"}, "请输入正确的死亡时间", TMemberChangeField::Date},
        {TStatusChange::Death, {beforeJoining, "212"}, "请输入正确的死亡时间", TMemberChangeField::Date},
        {TStatusChange::Death, {kDate, ""}, "请选择死亡类型", TMemberChangeField::Type},
        {TStatusChange::Death, {kJoined, "211"}, "", TMemberChangeField::Date},
        {TStatusChange::StopMembership, {""}, "请输入停止党籍时间", TMemberChangeField::Date},
        {TStatusChange::StopMembership, {beforeJoining}, "请输入停止党籍时间", TMemberChangeField::Date},
        {TStatusChange::StopMembership, {future}, "请输入正确的停止党籍时间", TMemberChangeField::Date},
        {TStatusChange::StopMembership, {kJoined}, "", TMemberChangeField::Date},
    };
    // The member is read once and every case is checked against that same snapshot.
    const TChangedMember person = member();
    for (const auto &c : cases) {
        const auto found = change().Check(c.change, person, c.input);
        const std::string label = utf8(c.input.date + "/" + c.input.type);
        EXPECT_EQ(found ? utf8(found->message) : "", c.message) << label;
        if (found) {
            EXPECT_EQ(found->field, c.field) << label;
        }
    }
}

// question is the confirmation text. kind, leavingDay and reason are the expected C02 fields
// C0231, C0221 and C0227, departure is C03.C0321, and punishments holds the A14 rows.
struct WriteCase {
    const char *name;
    TStatusChange change;
    TMemberChangeInput input;
    const char *question;
    const char *kind, *departure, *leavingDay, *reason, *punishments;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class PartyMemberChangeWrites : public PartyMemberChangeTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PartyMemberChangeWrites, RowsOfTheEventInOneTransaction)
{
    const WriteCase &c = GetParam();
    // Answers the confirmation question with Ok, so Confirm goes on to write.
    m_ui.answer(IUiService::Answer::Ok);
    EXPECT_EQ(change().Confirm(c.change, member(), c.input), TMemberChangeResult::Saved);

    EXPECT_EQ(utf8(m_ui.texts().join('|')), std::string(c.question) + "|保存成功");
    // Every event in the table sets the member's status to "6".
    EXPECT_EQ(utf8(item("A01", "A0159")), "6");
    EXPECT_EQ(utf8(item("C02", "C0231")), c.kind);
    EXPECT_EQ(utf8(item("C02", "C0221A")), utf8(kDate));
    EXPECT_EQ(utf8(item("C02", "C0221")), c.leavingDay);
    EXPECT_EQ(utf8(item("C02", "C0227")), c.reason);
    EXPECT_EQ(utf8(item("C03", "C0317")), utf8(kDate));
    EXPECT_EQ(utf8(item("C03", "C0321")), c.departure);
    EXPECT_EQ(utf8(item("C03", "C0323")), utf8(kUnit));
    // A14 rows are joined with '|' inside a row and ';' between rows; death and suspension expect
    // no rows at all.
    db::Query a14(db(), "SELECT A1404,A1407,A1407A,A1411A,A1414,A1417 FROM A14 WHERE A0000 = :KEY");
    a14.bind("KEY", m_key).exec();
    QStringList rows;
    while (a14.next())
        rows << QStringList{a14.text(0), a14.text(1), a14.text(2), a14.text(3), a14.text(4), a14.text(5)}.join('|');
    EXPECT_EQ(utf8(rows.join(';')), c.punishments);
    // string_agg over the whole log must give exactly one "change:key" entry, so the change is
    // logged once and for this member only.
    EXPECT_EQ(utf8(db().scalar("SELECT string_agg(change || ':' || a0000, ',') FROM change_log").toString()),
              utf8(QString::number(int(c.change)) + ":" + m_key));
    EXPECT_TRUE(m_log.insideTransaction);
}

// Suspension passes type "999" yet expects kind "261", so the stored kind is not taken from the
// input type. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Workflows, PartyMemberChangeWrites,
    ::testing::Values(
        WriteCase{"LeavingByRemoval", TStatusChange::LeaveParty, kLeaving, "确定王芳出党吗?", "231", "003", "20240301",
                  "2Z1", "4327|20240301|20240301|市纪委|3|2Z1"},
        WriteCase{"LeavingByExpulsion", TStatusChange::LeaveParty, {kDate, "251", "2Z1", "市纪委", "3"},
                  "确定王芳出党吗?", "251", "003", "20240301", "2Z1", "4315|20240301|20240301|市纪委|3|2Z1"},
        WriteCase{"Death", TStatusChange::Death, {kDate, "212"}, "确定王芳已死亡吗?", "212", "005", "", "", ""},
        WriteCase{"Suspension", TStatusChange::StopMembership, {kDate, "999"}, "确定王芳停止党籍吗?", "261", "004", "",
                  "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PartyMemberChangeTest, RefusalOrCancelWritesNothing)
{
    const struct {
        TStatusChange change;
        TMemberChangeInput input;
        IUiService::Answer answer;
        TMemberChangeResult result;
        const char *messages;
    } cases[] = {
        {TStatusChange::LeaveParty, {kDate, "231"}, IUiService::Answer::Ok, TMemberChangeResult::Refused, "请选中出党原因"},
        {TStatusChange::LeaveParty, kLeaving, IUiService::Answer::Cancel, TMemberChangeResult::Cancelled, "确定王芳出党吗?"},
        {TStatusChange::StopMembership, {kDate}, IUiService::Answer::Cancel, TMemberChangeResult::Cancelled,
         "确定王芳停止党籍吗?"},
    };
    for (const auto &c : cases) {
        // A fresh UI for each case, so its texts hold only this case's messages.
        ScriptedUi ui;
        // Only cancelled cases queue an answer. The refused case lacks a reason, so it fails the
        // checks before any question is asked.
        if (c.result == TMemberChangeResult::Cancelled)
            ui.answer(c.answer);
        TPartyMemberChange dialog(db(), ui, m_log, m_rules);
        EXPECT_EQ(dialog.Confirm(c.change, member(), c.input), c.result);
        EXPECT_EQ(utf8(ui.texts().join('|')), c.messages);
        // Status stays "5" and the event's fields stay empty in every case.
        EXPECT_EQ(utf8(item("A01", "A0159")), "5");
        EXPECT_EQ(utf8(item("C02", "C0221A")), "");
        EXPECT_EQ(utf8(item("C03", "C0317")), "");
        EXPECT_EQ(count("A14"), 0);
        EXPECT_EQ(count("change_log"), 0);
    }
}

TEST_F(PartyMemberChangeTest, FailureRollsBackTheWholeChangeAndItsLogEntry)
{
    // The constraint rejects the departure value '003' that leaving writes, so the failure comes
    // partway through the change's writes.
    db().exec("ALTER TABLE C03 ADD CONSTRAINT no_leaving CHECK (C0321 <> '003')");
    m_ui.answer(IUiService::Answer::Ok);
    // The database error propagates out of Confirm instead of becoming a result value.
    EXPECT_THROW(change().Confirm(TStatusChange::LeaveParty, member(), kLeaving), db::Error);
    // No transaction is left open after the failure, so Confirm rolled its own transaction back.
    EXPECT_EQ(db().transactionDepth(), 0);
    // Only the question was shown; the success message never appears.
    EXPECT_EQ(utf8(m_ui.texts().join('|')), "确定王芳出党吗?");
    EXPECT_EQ(utf8(item("A01", "A0159")), "5");
    EXPECT_EQ(utf8(item("C02", "C0231")), "");
    EXPECT_EQ(count("A14"), 0);
    EXPECT_EQ(count("change_log"), 0);
}

} // namespace

namespace {

// The checks that guard the change are made with the member's row locked,
// inside the change's transaction; a statement that finds no row ends it.
TEST_F(PartyMemberChangeTest, AChangeOfSomeoneNoLongerAMemberOrWithoutARecordIsRefusedWhole)
{
    struct Case {
        const char *name;
        const char *before; // :KEY the member
        const char *message;
    };
    // One case takes away membership by changing the status to '6'; the other deletes the C03 row,
    // so a statement of the change finds no row.
    const Case cases[] = {
        {"status changed meanwhile", "UPDATE A01 SET A0159 = '6' WHERE A0000 = :KEY", "已不是党员"},
        {"branch record gone", "DELETE FROM C03 WHERE A0000 = :KEY", "没有保存任何信息"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the database is altered, so Confirm receives a stale member.
        const TChangedMember read = member();
        // The raw BEGIN and the ROLLBACK at the end of the loop undo the before statement, so the
        // next case starts again from SetUp's rows.
        db().exec("BEGIN");
        db::Query(db(), QString::fromUtf8(c.before)).bind("KEY", m_key).exec();
        m_ui.answer(IUiService::Answer::Ok);
        // Both cases must end in a Conflict-kind TAppError whose message contains the case's text.
        try {
            change().Confirm(TStatusChange::LeaveParty, read, kLeaving);
            ADD_FAILURE() << "the change was saved";
        } catch (const svc::TAppError &error) {
            EXPECT_EQ(error.kind(), svc::TErrorKind::Conflict);
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << utf8(error.message());
        }
        EXPECT_EQ(db().transactionDepth(), 0);
        // No success message was shown, so the refusal came before anything was reported as saved.
        EXPECT_FALSE(m_ui.texts().contains(QStringLiteral("保存成功")));
        EXPECT_EQ(utf8(item("C02", "C0231")), "");
        EXPECT_EQ(count("A14"), 0);
        EXPECT_EQ(count("change_log"), 0);
        db().exec("ROLLBACK");
    }
}

TEST_F(PartyMemberChangeTest, AChangeWaitingForAnotherUsersOpenChangeOfStatusIsRefusedAfterItCommits)
{
    const TChangedMember read = member();
    // Starts true and only the catch clears it, so a Confirm that returned without throwing makes
    // the check below fail.
    bool saved = true;
    QString refusal;
    // The second callable sets the status to '7' on its own connection. The third runs a death
    // change on another connection, using the member read before the race began.
    TConcurrentUsers::Race(
        TestCluster::instance().settings(databaseName()), db(), [](db::Connection &) {},
        [&](db::Connection &b) {
            db::Query(b, "UPDATE A01 SET A0159 = '7' WHERE A0000 = :KEY").bind("KEY", m_key).exec();
        },
        [&](db::Connection &a) {
            ScriptedUi ui;
            RecordingLog log;
            ui.answer(IUiService::Answer::Ok);
            try {
                TPartyMemberChange(a, ui, log, m_rules).Confirm(TStatusChange::Death, read, {kDate, "212"});
            } catch (const svc::TAppError &error) {
                saved = false;
                refusal = error.message();
            }
        });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(refusal.contains(QStringLiteral("已不是党员"))) << utf8(refusal);
    // The other user's status "7" is kept and not replaced by the status the death change would
    // have written.
    EXPECT_EQ(utf8(item("A01", "A0159")), "7");
    EXPECT_EQ(utf8(item("C02", "C0231")), "");
}

} // namespace
