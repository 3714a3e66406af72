// The transfers job: the register as the user's screen has it, its
// refusals with their messages and exit code 1, and the command line.
#include "platform/Database.h"
#include "main/admin/commands/TransfersCommand.h"
#include "manage/TransferJob.h"
#include "support/TestCluster.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

// Converts to UTF-8 std::string so that EXPECT_EQ compares against the UTF-8 literals below and
// prints readable Chinese text when a case fails.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

class TransferJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // D0127 holds each unit's parent code, so '001.002' sits under '001' and the branch
        // '001.002.001' sits under the county; '002' is a second top committee with its own
        // branch.
        db().exec(QStringLiteral("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES"
                                 "('001','中共甲市委员会','121',''),('001.002','中共乙县委员会','611','001'),"
                                 "('001.002.001','乙县第一支部','631','001.002'),('002','中共丙市委员会','121',''),"
                                 "('002.001','丙市第一支部','631','002')"));
        // Each user is bound to a unit by PARTYORGID: county to '001.002', other to '002', branch
        // to the branch '001.002.001' and city to the county's parent '001'. None is marked
        // ISSYSTEM; the cases with no --user act as the system user.
        db().exec(QStringLiteral(
            "INSERT INTO SYS_OPERATE(USERID,USERNAME,USERLOG,ISSYSTEM,PARTYORGID) VALUES"
            "(2,'县委','county',0,'001.002'),(3,'丙市','other',0,'002'),(4,'支部','branch',0,'001.002.001'),"
            "(5,'甲市','city',0,'001')"));
        // Persons P-0 … P-4 of the county branch, each with a departure recorded.
        db().exec(
            QStringLiteral("INSERT INTO A01(A0000,A0101,A0159,A0160) SELECT 'P-'||i, '党员'||i, '5', '001.002.001' "
                           "FROM generate_series(0,4) i"));
        // Gives every person a departure with date '20240301' and unit '新单位', so departure() can
        // show whether a revoke or dismissal cleared it.
        db().exec(QStringLiteral("INSERT INTO C03(A0000,C0301,C0317,C0321,C0327) "
                                 "SELECT A0000, A0160, '20240301', '211', '新单位' FROM A01"));
    }

    // A register row of P-<n>, sent by the county committee to the other city.
    void row(int n, const QString &flag, const QString &usable = QStringLiteral("2999-12-31"))
    {
        // USABLEDATE defaults to a far-future date so that expire never revokes the row unless a
        // test passes an earlier date.
        db::Query(db(),
            "INSERT INTO SYS_PARTYMEMBER_TRANSFER(PARTYMEMBERID,PARTYMEMBERNAME,COMEOUTORGNAME,"
            "COMEOUTORGCAPTION,RECEIVEORGNAME,RECEIVEORGCAPTION,USABLEDATE,PERSONSTATUS,OUTDATE,"
            "PARTYTYPE,FLAG,OLDOUTDATE,OLDOUTTYPE,RECEIVEDATE) "
            "VALUES(:KEY,:NAME,'001.002','乙县第一支部','002','丙市第一支部',:USABLE,'5','20240301',"
            ":PARTYTYPE,:FLAG,'','','')")
            .bind({{"KEY", QStringLiteral("P-%1").arg(n)}, {"NAME", QStringLiteral("党员%1").arg(n)},
                {"USABLE", usable}, {"FLAG", flag},
                // "0" is a branch's request; a committee's own would be moved on to "1".
                {"PARTYTYPE", flag == QLatin1String("0") ? "0" : "1"}})
            .exec();
    }

    // Clears both collectors first, so each case sees only its own lines. ParseTransfers runs
    // before the job and may throw admin::UsageError. The return value is the job's exit code.
    int run(const QStringList &args)
    {
        printed.clear();
        errors.clear();
        return RunTransferJob(
            db(), admin::ParseTransfers(args), [this](const QString &l) { printed << l; },
            [this](const QString &l) { errors << l; });
    }
    // Produces e.g. "P-0=0,P-1=1", ordered by key. With no rows left, string_agg yields NULL and
    // toString gives an empty string, which the last expire check expects.
    QString flags()
    {
        return db()
            .scalar(
                "SELECT string_agg(PARTYMEMBERID||'='||FLAG, ',' ORDER BY PARTYMEMBERID) FROM SYS_PARTYMEMBER_TRANSFER")
            .toString();
    }
    // Yields "C0317/C0327" with '-' for a NULL C0327. A NULL C0317 would make the whole
    // concatenation NULL, so "/-" means C0317 was set to an empty string and C0327 to NULL.
    QString departure(int n)
    {
        return db()
            .scalar("SELECT C0317||'/'||coalesce(C0327,'-') FROM C03 WHERE A0000=:K",
                {{"K", QStringLiteral("P-%1").arg(n)}})
            .toString();
    }

    QStringList printed, errors;
};

TEST_F(TransferJobTest, ListShowsTheRowsOfTheUsersTabsInAState)
{
    row(0, "0");
    row(1, "1");
    row(2, "2");
    row(3, "4");
    const struct {
        QStringList args;
        const char *keys;
    } cases[] = {
        {{"--user", "county", "list"}, "P-0,P-2,P-3"}, // "1" waits on the receiving side
        {{"--user", "county", "list", "--state", "2"}, "P-2"},
        {{"--user", "other", "list"}, "P-1"},
        {{"list"}, "P-0,P-2,P-3"}, // the system user sees every committee below the top unit
        {{"--user", "other", "list", "--state", "0"}, ""},
    };
    // Rows are inserted once, and every case lists the same four rows, differing only in the user
    // and the --state filter.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ASSERT_EQ(run(c.args), 0);
        QStringList keys;
        // The key is the first tab-separated field of each printed register line.
        for (const QString &l : printed)
            keys << l.section(u'\t', 0, 0);
        EXPECT_EQ(utf8(keys.join(',')), c.keys);
    }
    // The full line gives key, name, flag, sending and receiving unit, out date, an empty field
    // for a column stored as '', and the usable date.
    run({"--user", "county", "list", "--state", "4"});
    EXPECT_EQ(utf8(printed.join('\n')), "P-3\t党员3\t4\t001.002\t002\t20240301\t\t2999-12-31");
}

// The cases run in order against the same rows, so each expected flag string builds on the one
// before. For example, P-0 goes from 0 to 1 after the county approves it and to 2 after the other
// city refuses it. P-2 goes to 7 after the county dismisses it, and then the system user's
// dismissal deletes the row.
TEST_F(TransferJobTest, CommandsActOnRowsOfTheUsersTabsOnly)
{
    row(0, "0");
    row(1, "1");
    row(2, "2");
    row(3, "4");
    const struct {
        QStringList args;
        int exitCode;
        const char *output; // printed, or the error
        const char *flagsAfter;
    } cases[] = {
        {{"--user", "other", "approve", "P-0"}, 1, "P-0 is not on the tab \"要求转出的党员\" of user other",
            "P-0=0,P-1=1,P-2=2,P-3=4"},
        {{"--user", "county", "approve", "P-0"}, 0, "P-0\t1", "P-0=1,P-1=1,P-2=2,P-3=4"},
        {{"--user", "county", "accept", "P-1"}, 1, "P-1 is not on the tab \"要求转入的党员\" of user county",
            "P-0=1,P-1=1,P-2=2,P-3=4"},
        {{"--user", "other", "accept", "P-1"}, 0, "P-1\t3", "P-0=1,P-1=3,P-2=2,P-3=4"},
        {{"--user", "other", "refuse", "P-0"}, 0, "P-0\t2", "P-0=2,P-1=3,P-2=2,P-3=4"},
        {{"--user", "county", "dismiss", "P-2"}, 0, "P-2\t7", "P-0=2,P-1=3,P-2=7,P-3=4"},
        {{"--user", "county", "dismiss", "P-2"}, 1, "P-2 is not on the tab \"被对方拒绝接收的党员\" of user county",
            "P-0=2,P-1=3,P-2=7,P-3=4"},
        {{"dismiss", "P-2"}, 0, "P-2\tdeleted", "P-0=2,P-1=3,P-3=4"},
        {{"--user", "county", "dismiss", "P-3"}, 0, "P-3\t8", "P-0=2,P-1=3,P-3=8"},
        {{"--user", "branch", "dismiss", "P-0"}, 1, "没有权限使用此项功能！", "P-0=2,P-1=3,P-3=8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run(c.args), c.exitCode);
        // A successful case is checked against what was printed, and a refused one against its
        // error lines only.
        EXPECT_EQ(utf8((c.exitCode == 0 ? printed : errors).join('\n')), c.output);
        EXPECT_EQ(utf8(flags()), c.flagsAfter);
    }
    // The refused row's dismissal by the county put the person back; the
    // completed one's did not.
    EXPECT_EQ(utf8(departure(2)), "/-");
    EXPECT_EQ(utf8(departure(3)), "20240301/新单位");
}

TEST_F(TransferJobTest, ExpireRevokesOnlyTheUsersExpiredRows)
{
    // Both dates come from the database, so they agree with the current_date the job compares
    // against.
    const QString yesterday = db().scalar("SELECT to_char(current_date - 1,'YYYY-MM-DD')").toString();
    const QString today = db().scalar("SELECT to_char(current_date,'YYYY-MM-DD')").toString();
    row(0, "1", yesterday);
    row(1, "0", today);
    row(2, "2", QString());
    // Only P-0, which is dated before today, is revoked. Its row is deleted and its departure
    // cleared. P-1, dated today, and P-2, with no date, stay.
    ASSERT_EQ(run({"--user", "county", "expire"}), 0);
    EXPECT_EQ(utf8(printed.join('\n')), "P-0\trevoked\t党员0\n1 expired transfers revoked");
    EXPECT_EQ(utf8(flags()), "P-1=0,P-2=2");
    EXPECT_EQ(utf8(departure(0)), "/-");
    EXPECT_EQ(utf8(departure(1)), "20240301/新单位");
    // The county's parent committee is neither side of these rows.
    db().exec("UPDATE SYS_PARTYMEMBER_TRANSFER SET USABLEDATE = '2000-01-01'");
    // Every row is now past its date, yet city, the county's parent, revokes none.
    ASSERT_EQ(run({"--user", "city", "expire"}), 0);
    EXPECT_EQ(utf8(printed.join('\n')), "0 expired transfers revoked");
    EXPECT_EQ(utf8(flags()), "P-1=0,P-2=2");
    // The receiving committee's user revokes them.
    ASSERT_EQ(run({"--user", "other", "expire"}), 0);
    // The other city is the receiving side, so it revokes both remaining rows, leaving an empty
    // register.
    EXPECT_EQ(utf8(printed.last()), "2 expired transfers revoked");
    EXPECT_EQ(utf8(flags()), "");
}

// A plain TEST without the database fixture, since every case must be refused while parsing and so
// never reaches RunTransferJob.
TEST(TransferJobCommandLine, RefusesWhatItCannotRun)
{
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{}, "transfers needs list, approve, accept, refuse, dismiss or expire"},
        {{"move", "P-1"}, "transfers needs list, approve, accept, refuse, dismiss or expire"},
        {{"dismiss"}, "transfers dismiss needs the person's key"},
        {{"expire", "P-1"}, "transfers expire: unexpected argument P-1"},
        {{"list", "--state", "10"}, "--state needs a state from 0 to 9"},
        {{"approve", "P-1", "--state", "1"}, "--state goes with transfers list only"},
        {{"list", "a", "b"}, "transfers: unexpected argument b"},
    };
    for (const auto &c : cases) {
        try {
            admin::ParseTransfers(c.args);
            ADD_FAILURE() << "accepted " << c.args.join(' ').toStdString();
        } catch (const admin::UsageError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
