// The transfer job: a member sent out by file from one database and received
// into a branch of another, refusals with their messages and exit code 1,
// and the command line.
#include "main/admin/commands/TransferCommand.h"
#include "manage/TransferMoveJob.h"
#include "platform/Database.h"
#include "support/TestCluster.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace records;

namespace {

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Uses two databases. The fixture's own db() is the sending side, and a second database created
// for each test is the receiving side.
class TransferMoveJobTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        db().exec(QStringLiteral("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES "
                                 "('001','中共甲市委员会','121',''),('001.001','甲市第一支部','631','001')"));
        db().exec(QStringLiteral("INSERT INTO A01(A0000,A0101,A0104,A0159,A0160) VALUES "
                                 "('P-1','王芳','2','5','001.001')"));
        // Gives P-1 an entry record. After the person is sent out, the same C03 row carries the
        // departure date in C0317 and the reason in C0321.
        db().exec(QStringLiteral("INSERT INTO C03(A0000,C0301,C0304,C0307) VALUES ('P-1','001.001','20100701','111')"));
        // Each test gets a fresh second database, so rows received in one test cannot affect
        // another.
        m_second = TestCluster::instance().createDatabase();
        second = std::make_unique<db::Connection>(TestCluster::instance().settings(m_second));
        second->exec(QStringLiteral("INSERT INTO D01(D0107,D0101,D0121,D0127) VALUES "
                                    "('501','中共接收市委员会','121',''),('501.001','接收第一支部','631','501')"));
        ASSERT_TRUE(folder.isValid());
    }
    // The connection is reset before dropDatabase, because PostgreSQL refuses to drop a database
    // that still has open sessions.
    void TearDown() override
    {
        second.reset();
        TestCluster::instance().dropDatabase(m_second);
        DatabaseTest::TearDown();
    }

    // Runs the job against whichever connection is passed, so the same helper drives both sending
    // and receiving. It returns the exit code and collects printed and error lines separately.
    int run(db::Connection &c, const QStringList &args)
    {
        printed.clear();
        errors.clear();
        return RunTransferMoveJob(
            c, admin::ParseTransferMove(args), [this](const QString &l) { printed << l; },
            [this](const QString &l) { errors << l; });
    }
    // Builds a file-way send-out of P-1 into the temporary folder. Only the date varies, so the
    // refusal test can pass an invalid one.
    QStringList out(const QString &date)
    {
        return {"out", "--key", "P-1", "--date", date, "--reason", "211", "--new-unit", "接收市委", "--folder",
            folder.path()};
    }
    // Trims surrounding whitespace before tests compare the first column of the first row.
    QString value(db::Connection &c, const QString &sql) { return c.scalar(sql).toString().trimmed(); }

    // QTemporaryDir removes the folder and every package in it when the fixture is destroyed.
    QTemporaryDir folder;
    std::unique_ptr<db::Connection> second;
    QStringList printed, errors;

private:
    QString m_second;
};

TEST_F(TransferMoveJobTest, MemberGoesOutAndComesIn)
{
    ASSERT_EQ(run(db(), out("20240301")), 0) << utf8(errors.join('\n'));
    // The package name joins the person's name, "_转出信息" and the out date, e.g.
    // "王芳_转出信息20240301.rar" for 20240301.
    const QString package = folder.filePath(QStringLiteral("王芳_转出信息20240301.rar"));
    EXPECT_EQ(printed.value(0), package);
    // After sending out, A0159 changes from '5' to '6', and the out date and reason '211' land in
    // C0317 and C0321.
    EXPECT_EQ(value(db(), "SELECT A0159||'/'||C0317||'/'||C0321 FROM A01 JOIN C03 USING (A0000)"),
        QStringLiteral("6/20240301/211"));

    ASSERT_EQ(run(*second, {"in", "--package", package, "--unit", "501.001", "--date", "20240305"}), 0)
        << utf8(errors.join('\n'));
    // The success message is the second printed line, not the first.
    EXPECT_EQ(printed.value(1), QStringLiteral("人员信息已经成功接收!"));
    // The received person sits in unit 501.001, with A0159 back at '5' and C0304 set to the --date
    // given to "in".
    EXPECT_EQ(
        value(*second, "SELECT A0101||'/'||A0159||'/'||A0160||'/'||C0304||'/'||C0307 FROM A01 JOIN C03 USING (A0000)"),
        QStringLiteral("王芳/5/501.001/20240305/111"));
}

TEST_F(TransferMoveJobTest, RefusalsEndWithTheirMessage)
{
    // Month 13 is refused before anything is written: A0159 stays '5' and the folder stays empty.
    EXPECT_EQ(run(db(), out("20241340")), 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("请填写正确的转离党支部日期！")});
    EXPECT_EQ(value(db(), "SELECT A0159 FROM A01"), "5");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    ASSERT_EQ(run(db(), out("20240301")), 0);
    // A second send-out of the same person is refused, and the first package stays the only file.
    EXPECT_EQ(run(db(), out("20240302")), 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("王芳为已转出党员，不能再转出！")});
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("王芳_转出信息20240301.rar")});

    // '501' is a committee, not a branch, so receiving into it is refused and the second database
    // keeps no person.
    EXPECT_EQ(run(*second,
                  {"in", "--package", folder.filePath(QStringLiteral("王芳_转出信息20240301.rar")), "--unit", "501"}),
        1);
    EXPECT_EQ(
        errors, QStringList{QStringLiteral("接收组织类型应为“党支部、联合支部、党小组、未建党组织”，请重新选择！")});
    EXPECT_EQ(value(*second, "SELECT count(*) FROM A01"), "0");
}

// Refusals that name what is wrong: the network way where no other unit
// shares the database, an entry type that is none (not "empty"), a name the
// package's GBK descriptor cannot hold (the row and the item).
TEST_F(TransferMoveJobTest, RefusalsNameWhatIsWrong)
{
    const QStringList network = {
        "out", "--key", "P-1", "--date", "20240301", "--reason", "211", "--way", "network", "--to", "001.001"};
    EXPECT_EQ(run(db(), network), 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("只有网络版才能通过网络转出，请选择通过文件转出！")});
    // The network refusal leaves no register row and does not touch A0159 or C0323.
    EXPECT_EQ(value(db(), "SELECT count(*) FROM SYS_PARTYMEMBER_TRANSFER"), "0");
    EXPECT_EQ(value(db(), "SELECT A0159 || '/' || coalesce(C0323, '') FROM A01 JOIN C03 USING (A0000)"), "5/");

    ASSERT_EQ(run(db(), out("20240301")), 0) << utf8(errors.join('\n'));
    const QString package = folder.filePath(QStringLiteral("王芳_转出信息20240301.rar"));
    // Receiving with an entry type outside 111–173 is refused, and nothing is inserted.
    EXPECT_EQ(run(*second, {"in", "--package", package, "--unit", "501.001", "--type", "211"}), 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("“211”不是转入党支部的变动类型（应为111至173的代码）！")});
    EXPECT_EQ(value(*second, "SELECT count(*) FROM A01"), "0");

    db().exec(QStringLiteral("INSERT INTO A01(A0000,A0101,A0104,A0159,A0160) VALUES "
                             "('P-2','王\U0001F600','2','5','001.001')"));
    db().exec(QStringLiteral("INSERT INTO C03(A0000,C0301,C0304,C0307) VALUES ('P-2','001.001','20100701','111')"));
    QStringList emoji = out("20240301");
    emoji[2] = QStringLiteral("P-2");
    // This failure escapes run() as a thrown svc::TAppError rather than exit code 1, so it is
    // caught here. The message counts characters by code point: in "王😀" the emoji is the 2nd
    // character, though it takes two UTF-16 units.
    try {
        run(db(), emoji);
        ADD_FAILURE() << "transferred";
    } catch (const svc::TAppError &error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("表A01中A0000为“P-2”的记录，A0101的第2个字符“\U0001F600”（U+1F600）无法以GBK编码保存"));
    }
    // The failed send-out leaves P-2 unmarked and writes no second package.
    EXPECT_EQ(value(db(), "SELECT A0159 FROM A01 WHERE A0000 = 'P-2'"), "5");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("王芳_转出信息20240301.rar")});
}

TEST_F(TransferMoveJobTest, CommandLineNeedsItsOptions)
{
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"out", "--date", "20240301", "--reason", "211", "--new-unit", "x"}, "transfer out needs --key"},
        {{"out", "--key", "P", "--date", "20240301", "--reason", "211"}, "transfer out needs --new-unit"},
        {{"out", "--key", "P", "--date", "20240301", "--reason", "211", "--way", "net"}, "--way is file or network"},
        {{"out", "--key", "P", "--date", "20240301", "--reason", "211", "--way", "network"}, "transfer out needs --to"},
        {{"in", "--unit", "501.001"}, "transfer in needs --package"},
        {{"sideways"}, "transfer needs out or in"},
    };
    for (const auto &c : cases) {
        try {
            admin::ParseTransferMove(c.args);
            ADD_FAILURE() << utf8(c.args.join(' '));
        } catch (const admin::UsageError &error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Without --days the request carries "90", and --way network sets Network with the --to unit.
    const TTransferMoveRequest network = admin::ParseTransferMove(
        {"out", "--key", "P", "--date", "20240301", "--reason", "211", "--way", "network", "--to", "002.001"});
    EXPECT_TRUE(network.Network);
    EXPECT_EQ(network.To, QStringLiteral("002.001"));
    EXPECT_EQ(network.Days, QStringLiteral("90"));
}

} // namespace
