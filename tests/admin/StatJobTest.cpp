// The administration tool's statistics job on a connection: arguments, the
// list, one table's conditions and the delete.
#include "query/QueryFixture.h"

#include "main/admin/commands/StatCommand.h"
#include "platform/Database.h"
#include "statistics/StatJob.h"

namespace {

class StatJobTest : public QueryDatabaseTest {
protected:
    QStringList run(const QStringList &args)
    {
        QStringList lines;
        stats::RunStat(db(), admin::ParseStat(args), [&](const QString &line) { lines << line; });
        return lines;
    }
};

TEST(StatJobArguments, AreCheckedBeforeAnythingRuns)
{
    const struct {
        QStringList args;
        QString error; // empty: accepted
    } cases[] = {
        {{"list"}, {}},
        {{"list", "--kind", "党组织信息组合统计"}, {}},
        {{"show", "38"}, {}},
        {{"delete", "101"}, {}},
        {{"list", "--kind", "别的"}, "stat: unknown kind 别的"},
        {{"show"}, "stat needs list [--kind TEXT], show ID or delete ID"},
        {{"show", "x"}, "stat show needs a table id"},
        {{"delete", "0"}, "stat delete needs a table id"},
        {{"run", "38"}, "stat needs list [--kind TEXT], show ID or delete ID"},
        {{"show", "38", "39"}, "stat: unexpected argument 39"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            const stats::TStatRequest request = admin::ParseStat(c.args);
            EXPECT_TRUE(c.error.isEmpty());
            EXPECT_EQ(request.Id, c.args.value(1).toInt());
        } catch (const admin::UsageError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
}

TEST_F(StatJobTest, ListsShowsAndDeletesTables)
{
    EXPECT_EQ(run({"list", "--kind", "党组织信息组合统计"}),
        QStringList({"ID\tKIND\tNAME\tCOLUMNS\tROWS\tFLAG", "106\t党组织信息组合统计\t党组织类别统计\t4\t0\t1"}));
    const QStringList all = run({"list"});
    EXPECT_TRUE(all.contains("38\t党员信息多个单位组合统计\t党员平均年龄统计\t2\t0\t2"));

    EXPECT_EQ(run({"show", "38"}),
        QStringList({"38\t党员信息多个单位组合统计\t党员平均年龄统计\t2\t0\t2",
            "column\t2\tA01.A0101\t=\t100\t党员平均年龄", "column\t3\tC02.C0201A\t=\t200\t今年发展党员平均年龄"}));
    EXPECT_EQ(run({"delete", "106"}), QStringList({"deleted 106"}));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM STATCONDITION WHERE STATRECORD_ID = 106").toInt(), 0);
    for (const char *job : {"show", "delete"}) {
        try {
            run({job, "106"});
            ADD_FAILURE() << job << " of a deleted table went through";
        } catch (const db::Error &error) {
            EXPECT_EQ(error.message(), QStringLiteral("统计表106不存在！"));
        }
    }
    EXPECT_EQ(run({"list"}).size(), all.size() - 1);
}

} // namespace
