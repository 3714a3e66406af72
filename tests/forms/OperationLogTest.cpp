// The operation log on the standard database: what a network installation
// records for each kind of change, in the change's own transaction, and that
// a stand-alone installation records nothing.
#include "forms/OperationLog.h"
#include "codes/CodeTables.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"
#include "support/TestCluster.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Code of the unit row inserted in SetUp. Person targets show it in parentheses before the name.
const QString Unit = u"001.002"_s;
const QString UnitName = u"第一党支部"_s;
// Key of the single person row. Every preparation aimed at a person uses it.
const QString Person = u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s;
const QString PersonName = u"张三"_s;
// User passed to every Write. The entry stores it as LOGUSER.
const QString Login = u"zhangsan"_s;

// Each test starts from DatabaseTest's database plus one unit and one person. The structure and
// code tables are read only after those rows are in.
class OperationLogTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The unit is inserted before the person whose A0160 refers to it. Log targets for either
        // are built from these rows.
        db::Query(db(), u"INSERT INTO D01 (D0107, D0101, D0127) VALUES (:CODE, :NAME, '001')"_s)
            .bind({{u":CODE"_s, Unit}, {u":NAME"_s, UnitName}})
            .exec();
        // The person starts with A0104 '1', whose code name the edits log as the old value, and
        // with A0159 '5'.
        db::Query(db(), QStringLiteral("INSERT INTO A01 (A0000, A0101, A0104, A0160, A0159) "
                                       "VALUES (:KEY, :NAME, '1', :UNIT, '5')"))
            .bind({{u":KEY"_s, Person}, {u":NAME"_s, PersonName},
                   {u":UNIT"_s, Unit}})
            .exec();
        m_structure = meta::TStructureDBManager(db()).LoadStructure();
        m_codes = std::make_unique<codes::TCodeTables>(db());
    }

    // Defaults to a network client. vtSingle gives a log that records nothing.
    std::unique_ptr<TOperationLog> Log(TVersionType kind = TVersionType::vtNetWorkClient)
    {
        return std::make_unique<TOperationLog>(kind, *m_structure, *m_codes);
    }

    // The name a lookup item shows for a code, read from the lookup's own table.
    QString CodeName(const QString &item, const QString &code)
    {
        // The lookup row gives the table, the key field and the display field, and the name is
        // then read from that table. This keeps the expectations independent of how the log
        // resolves codes.
        db::Query lookup(db(), QStringLiteral("SELECT FROMTABLE, FROMFIELD, DISPLAYFIELD FROM OS_LOOKUP "
                                              "WHERE SOURCEFIELD = :ITEM"));
        lookup.bind(u":ITEM"_s, item).exec();
        // Every item passed here must have a lookup row, or the test fails at this point.
        EXPECT_TRUE(lookup.next()) << item.toStdString();
        return db()
            .scalar("SELECT " + lookup.text(2) + " FROM " + lookup.text(0) + " WHERE " + lookup.text(1) + " = :CODE",
                    {{u":CODE"_s, code}})
            .toString();
    }

    QString Caption(const QString &item) const { return m_structure->FindField(item)->Caption; }

    // Edits the person's sex in one transaction as a screen saves it, with
    // the log prepared before and written after; commits or rolls back.
    void SaveSex(TOperationLog &log, const QString &from, const QString &to, bool commit)
    {
        // The log is prepared before the transaction opens. The new map spells a0104 in lower
        // case, yet the expectations still show the sex change, so item keys must match without
        // regard to case. A0101 is the same on both sides and is not logged.
        log.PrepareRecordChange(u"PartyMember"_s, u"A01"_s, TRecordState::Edit, Person,
                                {{u"A0104"_s, from}, {u"A0101"_s, PersonName}},
                                {{u"a0104"_s, to}, {u"A0101"_s, PersonName}});
        // Write runs inside this transaction. When commit is false the transaction ends
        // uncommitted, and the rolled-back test expects both the update and the log row to vanish.
        db::Transaction save(db());
        db::Query(db(), u"UPDATE A01 SET A0104 = :SEX WHERE A0000 = :KEY"_s)
            .bind({{u":SEX"_s, to}, {u":KEY"_s, Person}})
            .exec();
        log.Write(db(), Login);
        if (commit)
            save.commit();
    }

    QList<TLogEntry> Entries()
    {
        QList<TLogEntry> entries;
        // The column positions below follow LOGINFO's column order. LOGTIME text sorts as time
        // because every part of it has a fixed width.
        db::Query query(db(), u"SELECT * FROM LOGINFO ORDER BY LOGTIME"_s);
        query.exec();
        while (query.next()) {
            TLogEntry entry;
            entry.LogTime = query.text(0);
            entry.LogUser = query.text(1);
            entry.LogOperate = query.text(2);
            entry.LogAction = query.text(3);
            entry.LogTarget = query.text(4);
            entry.LogTable = query.text(5);
            entry.LogTableCaption = query.text(6);
            entry.LogOldValue = query.text(7);
            entry.LogNewValue = query.text(8);
            // LOGSTATUS is the only column read as a number.
            entry.LogStatus = query.value(9).toInt();
            entry.LogErrorInfo = query.text(10);
            entries << entry;
        }
        return entries;
    }

    std::unique_ptr<meta::TOpenStructure> m_structure;
    std::unique_ptr<codes::TCodeTables> m_codes;
};

TEST_F(OperationLogTest, EditingACodedItemRecordsOneEntryWithTheCodeNames)
{
    auto log = Log();
    // Commits a change of A0104 from code 1 to code 2.
    SaveSex(*log, u"1"_s, u"2"_s, true);

    const QList<TLogEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1);
    const TLogEntry &entry = entries.first();
    // LOGTIME is stored as text down to milliseconds, and it is the same text that Pending showed
    // before Write.
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"_s)
                    .match(entry.LogTime)
                    .hasMatch())
        << entry.LogTime.toStdString();
    EXPECT_EQ(entry.LogTime, log->Pending()->LogTime);
    EXPECT_EQ(entry.LogUser, Login);
    EXPECT_EQ(entry.LogOperate, u"党员管理"_s);
    EXPECT_EQ(entry.LogAction, u"修改记录"_s);
    // A person target is the unit code in parentheses followed by the person's name.
    EXPECT_EQ(entry.LogTarget, "(" + Unit + ")" + PersonName);
    EXPECT_EQ(entry.LogTable, u"A01"_s);
    EXPECT_EQ(entry.LogTableCaption, m_structure->FindTable(u"A01"_s)->Caption);
    // These names come straight from the lookup. They must exist and differ, or the old and new
    // checks would prove nothing.
    const QString male = CodeName(u"A0104"_s, u"1"_s);
    const QString female = CodeName(u"A0104"_s, u"2"_s);
    ASSERT_FALSE(male.isEmpty());
    ASSERT_NE(male, female);
    // Only the changed item appears, as [caption:name], with the code replaced by its name.
    EXPECT_EQ(entry.LogOldValue, "[" + Caption(u"A0104"_s) + ":" + male + "]");
    EXPECT_EQ(entry.LogNewValue, "[" + Caption(u"A0104"_s) + ":" + female + "]");
    EXPECT_EQ(entry.LogStatus, 0);
    EXPECT_EQ(entry.LogErrorInfo, QString());
}

TEST_F(OperationLogTest, ARolledBackSaveLeavesNoEntry)
{
    auto log = Log();
    // Rolled back: neither the log row nor the update survives.
    SaveSex(*log, u"1"_s, u"2"_s, false);
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_EQ(db().scalar(u"SELECT A0104 FROM A01"_s).toString(), u"1"_s);
}

TEST_F(OperationLogTest, AStandAloneInstallationRecordsNothing)
{
    // Every preparation below is ignored. Nothing is pending and Write reports false, while the
    // change itself still reaches the table.
    auto log = Log(TVersionType::vtSingle);
    EXPECT_FALSE(log->Records());
    SaveSex(*log, u"1"_s, u"2"_s, true);
    log->PrepareRecordDeletion(u"PartyMember"_s, Person);
    log->PrepareBatchAddition(u"PartyMember"_s, u"A01"_s, 3);
    log->AddBatchValue(u"A0104"_s, u"1"_s);
    EXPECT_FALSE(log->Pending().has_value());
    db::Transaction transaction(db());
    // Write returns whether it inserted a row.
    EXPECT_FALSE(log->Write(db(), Login));
    transaction.commit();
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_EQ(db().scalar(u"SELECT A0104 FROM A01"_s).toString(), u"2"_s);
}

TEST_F(OperationLogTest, WritingTwiceWithoutANewPreparationInsertsOneRow)
{
    auto log = Log();
    // Write consumes the pending entry, so a second Write without a new preparation inserts
    // nothing and returns false.
    log->PrepareRecordDeletion(u"PartyMember"_s, Person);
    db::Transaction transaction(db());
    EXPECT_TRUE(log->Write(db(), Login));
    EXPECT_FALSE(log->Write(db(), Login));
    transaction.commit();
    EXPECT_EQ(Entries().size(), 1);
}

TEST_F(OperationLogTest, EntriesPreparedInQuickSuccessionAreAllKept)
{
    auto log = Log();
    db::Transaction transaction(db());
    // Twenty entries are written within one transaction, most likely in the same millisecond, and
    // each must still get its own row.
    for (int i = 0; i < 20; ++i) {
        log->PrepareBatchModification(u"PartyMember"_s, u"A01"_s, i);
        EXPECT_TRUE(log->Write(db(), Login));
    }
    transaction.commit();
    EXPECT_EQ(Entries().size(), 20);
}

TEST_F(OperationLogTest, AnEntryWhoseTimeAnotherProgramOfTheUserTookIsStoredLaterNotDropped)
{
    // Another program of the same user has taken every millisecond of the
    // next two seconds.
    const QString start = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    // Inserts two thousand rows for the same user, one per millisecond from start, in LOGINFO's
    // text format. The times the log would pick next are therefore already taken.
    db::Query(db(), u"INSERT INTO LOGINFO (LOGTIME, LOGUSER, LOGACTION) "
                    "SELECT to_char(CAST(:START AS timestamp) + n * interval '1 millisecond', "
                    "'YYYY-MM-DD HH24:MI:SS.MS'), :USER, 'other' FROM generate_series(0, 1999) AS n"_s)
        .bind({{u":START"_s, start}, {u":USER"_s, Login}})
        .exec();
    auto log = Log();
    log->PrepareRecordDeletion(u"PartyMember"_s, Person);
    // The time chosen at preparation, before Write meets the clash.
    const QString prepared = log->Pending()->LogTime;
    db::Transaction transaction(db());
    EXPECT_TRUE(log->Write(db(), Login));
    transaction.commit();
    // After Write, Pending shows the time actually stored, which must be later than the prepared
    // one.
    const QString written = log->Pending()->LogTime;
    EXPECT_GT(written, prepared);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM LOGINFO WHERE LOGUSER = :USER AND LOGACTION <> 'other'"_s,
                          {{u":USER"_s, Login}})
                  .toInt(),
              1);
    // The count is the 2000 foreign rows plus exactly one entry, so the clash moved the entry
    // rather than dropping or doubling it.
    EXPECT_EQ(Entries().size(), 2001);
    // Entries prepared afterwards come later still.
    log->PrepareRecordDeletion(u"PartyMember"_s, Person);
    // A later preparation starts after the stored time, not merely from the clock, which still
    // lies inside the taken span.
    EXPECT_GT(log->Pending()->LogTime, written);
}

TEST_F(OperationLogTest, TheLogIsWrittenOnlyInsideTheTransactionOfItsChange)
{
    auto log = Log();
    log->PrepareRecordDeletion(u"PartyMember"_s, Person);
    // Outside any transaction, Write throws std::logic_error and inserts nothing.
    EXPECT_THROW(log->Write(db(), Login), std::logic_error);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(OperationLogTest, ValuesLoggedByStateOfTheRecord)
{
    const QString name = Caption(u"A0101"_s);
    const QString sex = Caption(u"A0104"_s);
    const QString male = CodeName(u"A0104"_s, u"1"_s);
    // A0159 and A0160 are maintained by the program and never logged.
    const QVariantMap before{{u"A0101"_s, PersonName}, {u"A0104"_s, u"1"_s},
                             {u"A0184"_s, QVariant()}, {u"A0159"_s, u"5"_s}};
    // A0101 changes, A0104 stays, A0184 goes from null to an empty string, and A0159 changes. The
    // edit case logs only A0101, so null and empty count as equal and A0159 is skipped.
    const QVariantMap after{{u"A0101"_s, u"张山"_s}, {u"A0104"_s, u"1"_s},
                            {u"A0184"_s, QString()}, {u"A0159"_s, u"6"_s}};
    // Each case gives the expected action and the exact old and new value texts.
    const struct {
        TRecordState state;
        QVariantMap oldValues;
        QVariantMap newValues;
        QString action;
        QString logOld;
        QString logNew;
    } cases[] = {
        {TRecordState::Edit, before, after, u"修改记录"_s, "[" + name + ":" + PersonName + "]",
         "[" + name + ":张山]"},
        {TRecordState::Edit, before, before, u"修改记录"_s, QString(), QString()},
        {TRecordState::Insert, {}, after, u"添加记录"_s, QString(),
         "[" + name + ":张山][" + sex + ":" + male + "]"},
        {TRecordState::Delete, before, {}, u"删除记录"_s,
         "[" + name + ":" + PersonName + "][" + sex + ":" + male + "]", QString()},
    };
    // One log serves all cases, and each preparation replaces the pending entry.
    auto log = Log();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        // An edit logs only changed items, an insert its non-empty new values, and a deletion its
        // old ones. All of them skip A0159 and follow the map's key order, A0101 before A0104.
        log->PrepareRecordChange(u"PartyMember"_s, u"A01"_s, c.state, Person, c.oldValues,
                                 c.newValues);
        ASSERT_TRUE(log->Pending().has_value());
        EXPECT_EQ(log->Pending()->LogAction, c.action);
        EXPECT_EQ(log->Pending()->LogOldValue, c.logOld);
        EXPECT_EQ(log->Pending()->LogNewValue, c.logNew);
    }
}

TEST_F(OperationLogTest, ARetiredCodeIsStillLoggedByItsName)
{
    // Takes the lowest KZ55 code, as text, whose INVALID is not '1'. The entry must show it by the
    // name its lookup gives.
    const QString retired = db().scalar(u"SELECT CODE FROM KZ55 WHERE INVALID <> '1' ORDER BY CODE"_s).toString();
    ASSERT_FALSE(retired.isEmpty());
    auto log = Log();
    log->PrepareRecordChange(u"PartyMember"_s, u"A01"_s, TRecordState::Edit, Person,
                             {{u"A0104"_s, u"1"_s}}, {{u"A0104"_s, retired}});
    const QString name = CodeName(u"A0104"_s, retired);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(log->Pending()->LogNewValue, "[" + Caption(u"A0104"_s) + ":" + name + "]");
}

TEST_F(OperationLogTest, TheCardLogsItemsInTheOrderItsStatementSelectsThem)
{
    // The statement selects A0104, A0101, A0160 and C0201A in that order. The expected value keeps
    // that order but drops A0160, which is never logged. A0000 appears only in the WHERE clause
    // and is not listed.
    const QString card = QStringLiteral("SELECT A01.A0104, A01.A0101, A01.A0160, C02.C0201A FROM A01 "
                                        "LEFT JOIN C02 ON C02.A0000 = A01.A0000 WHERE A01.A0000 = :A0000");
    auto log = Log();
    // A card insert has no old values. The keys are bare item names, with C0201A belonging to C02.
    log->PrepareCardChange(u"PartyMember"_s, TRecordState::Insert, card, {},
                           {{u"A0101"_s, PersonName}, {u"A0104"_s, u"2"_s},
                            {u"A0160"_s, Unit}, {u"C0201A"_s, u"20050701"_s},
                            {u"A0000"_s, Person}});
    const TLogEntry &entry = *log->Pending();
    EXPECT_EQ(entry.LogAction, u"添加记录"_s);
    // The target is built from the A0160 and A0101 values passed in.
    EXPECT_EQ(entry.LogTarget, "(" + Unit + ")" + PersonName);
    // Card entries name the table "Card" with a fixed caption rather than a structure table.
    EXPECT_EQ(entry.LogTable, u"Card"_s);
    EXPECT_EQ(entry.LogTableCaption, u"登记表"_s);
    EXPECT_EQ(entry.LogNewValue, "[" + Caption(u"A0104"_s) + ":" + CodeName(u"A0104"_s, u"2"_s)
                                     + "][" + Caption(u"A0101"_s) + ":" + PersonName + "]["
                                     + Caption(u"C0201A"_s) + ":20050701]");
}

TEST_F(OperationLogTest, EachPreparationNamesItsModuleActionRecordAndTables)
{
    const QString a01 = m_structure->FindTable(u"A01"_s)->Caption;
    const QString d16 = m_structure->FindTable(u"D16"_s)->Caption;
    const QString member = "(" + Unit + ")" + PersonName;
    const struct {
        const char *what;
        std::function<void(TOperationLog &)> prepare;
        // Filled by position: the two empty braces stand for LogTime and LogUser, and the rest for
        // operate, action, target, table and caption. This relies on TLogEntry declaring its
        // members in that order.
        TLogEntry expected;
    } cases[] = {
        {"unit information",
         [](TOperationLog &log) {
             // An organisation target is the unit name followed by its code in parentheses, the
             // reverse of a person target. Deleting with "PARTYORG" in upper case gives the same
             // module.
             log.PrepareRecordChange(u"PartyOrg"_s, u"D16"_s, TRecordState::Insert, Unit, {}, {});
         },
         {{}, {}, u"组织管理"_s, u"添加记录"_s, UnitName + "(" + Unit + ")", u"D16"_s, d16}},
        {"organisation deleted",
         [](TOperationLog &log) { log.PrepareRecordDeletion(u"PARTYORG"_s, Unit); },
         {{}, {}, u"组织管理"_s, u"删除记录"_s, UnitName + "(" + Unit + ")", u"All"_s,
          u"所有信息"_s}},
        {"applicant deleted",
         [](TOperationLog &log) { log.PrepareRecordDeletion(u"ApplyPartyMember"_s, Person); },
         {{}, {}, u"申请人管理"_s, u"删除记录"_s, member, u"All"_s, u"所有信息"_s}},
        {"leaving the party",
         [](TOperationLog &log) { log.PrepareStatusChange(TStatusChange::LeaveParty, Person); },
         {{}, {}, u"党员管理"_s, u"出党操作"_s, member, u"A14/C02/C03"_s,
          u"与出党相关表：奖惩信息、党籍信息、组织关系信息"_s}},
        {"death",
         [](TOperationLog &log) { log.PrepareStatusChange(TStatusChange::Death, Person); },
         {{}, {}, u"党员管理"_s, u"死亡操作"_s, member, u"C02/C03"_s,
          u"与死亡相关表：党籍信息、组织关系信息"_s}},
        {"suspension",
         [](TOperationLog &log) { log.PrepareStatusChange(TStatusChange::StopMembership, Person); },
         {{}, {}, u"党员管理"_s, u"停止党籍操作"_s, member, u"C02/C03"_s,
          u"与停止党籍相关表：党籍信息、组织关系信息"_s}},
        {"batch modification",
         [](TOperationLog &log) { log.PrepareBatchModification(u"PartyMember"_s, u"A01"_s, 12); },
         {{}, {}, u"党员管理"_s, u"批量修改"_s, u"被修改12记录"_s, u"A01"_s, a01}},
        {"batch addition",
         [](TOperationLog &log) { log.PrepareBatchAddition(u"ApplyPartyMember"_s, u"A01"_s, 3); },
         {{}, {}, u"申请人管理"_s, u"批量增加"_s, u"增加了3条记录"_s, u"A01"_s, a01}},
    };
    auto log = Log();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case prepares on the same log, replacing the previous entry. None of them carries
        // old or new values.
        c.prepare(*log);
        ASSERT_TRUE(log->Pending().has_value());
        const TLogEntry &entry = *log->Pending();
        EXPECT_EQ(entry.LogOperate, c.expected.LogOperate);
        EXPECT_EQ(entry.LogAction, c.expected.LogAction);
        EXPECT_EQ(entry.LogTarget, c.expected.LogTarget);
        EXPECT_EQ(entry.LogTable, c.expected.LogTable);
        EXPECT_EQ(entry.LogTableCaption, c.expected.LogTableCaption);
        EXPECT_EQ(entry.LogOldValue, QString());
        EXPECT_EQ(entry.LogNewValue, QString());
    }
}

TEST_F(OperationLogTest, BatchAdditionCollectsTheShownValuesOfItsItems)
{
    auto log = Log();
    // Before PrepareBatchAddition there is no pending entry, so this value is dropped.
    log->AddBatchValue(u"A0104"_s, u"1"_s);
    EXPECT_FALSE(log->Pending().has_value());
    log->PrepareBatchAddition(u"PartyMember"_s, u"A01"_s, 2);
    log->AddBatchValue(u"A0104"_s, u"1"_s);
    // The empty A0184 and the program-kept A0159 are left out. A0104 shows its code name and A0121
    // its text as given.
    log->AddBatchValue(u"A0184"_s, QString());
    log->AddBatchValue(u"A0159"_s, u"5"_s);
    log->AddBatchValue(u"A0121"_s, u"北京市"_s);
    EXPECT_EQ(log->Pending()->LogNewValue, "[" + Caption(u"A0104"_s) + ":"
                                               + CodeName(u"A0104"_s, u"1"_s) + "]["
                                               + Caption(u"A0121"_s) + ":北京市]");
}

TEST_F(OperationLogTest, AnUnknownInformationSetIsRefused)
{
    auto log = Log();
    // An information set unknown to the structure throws std::invalid_argument at preparation,
    // before any entry is pending.
    EXPECT_THROW(log->PrepareRecordChange(u"PartyMember"_s, u"X99"_s, TRecordState::Edit, Person,
                                          {}, {}),
                 std::invalid_argument);
}

} // namespace
