// The administration tool's measure and template jobs on a connection:
// arguments, and the same catalogue and store the windows use.
#include "query/QueryFixture.h"
#include "support/ThrownMessage.h"

#include "main/admin/commands/MeasureCommand.h"
#include "main/admin/commands/TemplateCommand.h"
#include "query/MeasureCatalog.h"
#include "platform/Database.h"

namespace {

class MeasureTemplateJobTest : public QueryDatabaseTest {
protected:
    QStringList measure(const QStringList &args)
    {
        QStringList lines;
        query::RunMeasure(db(), admin::ParseMeasure(args), [&](const QString &line) { lines << line; });
        return lines;
    }
    QStringList templates(const QStringList &args)
    {
        QStringList lines;
        reports::RunTemplate(db(), admin::ParseTemplate(args), [&](const QString &line) { lines << line; });
        return lines;
    }
};

TEST(MeasureTemplateJobArguments, AreCheckedBeforeAnythingRuns)
{
    const struct {
        QStringList args;
        QString error; // empty: accepted
    } measures[] = {
        {{"list"}, {}},
        {{"list", "--fixed"}, {}},
        {{"test", "ID"}, {}},
        {{"category-create", "新集", "--parent", "P"}, {}},
        {{"test"}, "measure test needs an id"},
        {{"show", "ID", "--fixed"},
            "measure needs list, show ID, test ID, delete ID, category-create NAME or category-delete ID"},
        {{"list", "--parent", "P"},
            "measure needs list, show ID, test ID, delete ID, category-create NAME or category-delete ID"},
        {{"category-create"}, "measure category-create needs a name"},
        {{"run"}, "measure needs list, show ID, test ID, delete ID, category-create NAME or category-delete ID"},
    };
    for (const auto &c : measures) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            admin::ParseMeasure(c.args);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const admin::UsageError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
    const struct {
        QStringList args;
        QString error;
    } templates[] = {
        {{"class", "list"}, {}},
        {{"class", "create", "3100", "表", "--title", "T"}, {}},
        {{"sub-table", "change", "31000100", "0200", "--kind", "2"}, {}},
        {{"class", "create", "3100"}, "template class create needs NUMBER NAME --title TEXT"},
        {{"class", "delete", "3100", "--kind", "1"}, "template class delete needs NUMBER"},
        {{"sub-table", "create", "3100", "0100", "名", "--kind", "4"}, "template: --kind takes 0 to 3"},
        {{"sub-table", "create", "3100", "0100", "名", "--name", "x"},
            "template sub-table create takes its name as an argument"},
        {{"sub-table", "renumber", "31000100"},
            "template needs class list|create|delete or sub-table list|create|change|delete"},
    };
    for (const auto &c : templates) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        try {
            admin::ParseTemplate(c.args);
            EXPECT_TRUE(c.error.isEmpty());
        } catch (const admin::UsageError &error) {
            EXPECT_EQ(QString::fromStdString(error.what()), c.error);
        }
    }
}

TEST_F(MeasureTemplateJobTest, MeasuresAreListedTestedAndManaged)
{
    const QStringList fixed = measure({"list", "--fixed"});
    EXPECT_TRUE(fixed.contains("measure\tF0000001-0000-4000-8000-000000000002\t正式党员\t"
                               "2D6F4E1A-6C1B-4B8E-9E51-0F3A7C2B9D10\tA01"));
    EXPECT_FALSE(measure({"list"}).join('\n').contains("正式党员"));
    EXPECT_EQ(measure({"show", "F0000001-0000-4000-8000-000000000002"}).value(2), "maintable\tA01");
    EXPECT_EQ(measure({"test", "F0000001-0000-4000-8000-000000000002"}).value(1), "rows\t3");
    EXPECT_THROWN_MESSAGE(measure({"test", "NOSUCH"}), "指标NOSUCH不存在！");

    const QString category = measure({"category-create", "O'Brien集", "--remarks", "它's"}).value(0);
    EXPECT_EQ(query::TMeasureCatalog(db()).Find(category).MeasureName, "O'Brien集");
    EXPECT_EQ(ThrownMessage<query::TMeasureRefusal>([&] {
        measure({"category-create", "O'Brien集"});
    }),
        "指标集名称：O'Brien集 已经存在！不能重复！请检查！");
    EXPECT_EQ(ThrownMessage<query::TMeasureRefusal>([&] {
        measure({"delete", "F0000001-0000-4000-8000-000000000002"});
    }),
        "固定指标不能删除！");
    EXPECT_EQ(measure({"category-delete", category}), QStringList({"deleted " + category}));
}

TEST_F(MeasureTemplateJobTest, ASavedMeasureRunsItsSqlTest)
{
    const QString category = measure({"category-create", "集"}).value(0);
    query::TMeasureCatalog catalog(db());
    db().exec("INSERT INTO SQL_CONDITION (BUILDERID, ORDERNUM, TABLENAME, FIELDNAME, OPERATOR, CONDITIONLINK, VALUE, "
              "MODELFLAG, VALUETYPE) VALUES ('M1', 1, 'A01', 'A0159', 'coEqual', 'clAnd', '5', 'MEASURE', 'cvNormal')");
    db().exec("INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, MAINTABLE, ISSTATISTIC, "
              "SORTID) VALUES ('M1', '正式', '"
        + category + "', '0', 'A01', '0', 99)");
    const QStringList test = measure({"test", "M1"});
    ASSERT_EQ(test.size(), 2);
    EXPECT_TRUE(test[0].startsWith("sql\tSELECT A01.A0159 FROM A01")) << test[0].toStdString();
    EXPECT_EQ(test[1], "rows\t3");
}

// A fixed measure's statement is stored text: the SQL test runs it as one
// statement only.
TEST_F(MeasureTemplateJobTest, AFixedStatementHoldingMoreIsRefusedAndWritesNothing)
{
    const char *crafted[] = {
        "SELECT A01.A0000 FROM A01) AS M; COMMIT; CREATE TABLE planted_by_measure (x INT); SELECT 1 FROM (SELECT 1",
        "SELECT A01.A0000 FROM A01; COMMIT; CREATE TABLE planted_by_measure (x INT)",
    };
    for (const char *sql : crafted) {
        SCOPED_TRACE(sql);
        db::Query(db(), "UPDATE T_MANAGER_MEASURE SET SQLTEXT = :SQL WHERE MEASUREID = :ID")
            .bind({{":SQL", QString::fromUtf8(sql)}, {":ID", "F0000001-0000-4000-8000-000000000002"}})
            .exec();
        EXPECT_THROWN_MESSAGE(measure({"test", "F0000001-0000-4000-8000-000000000002"}), "只能是一条语句");
        EXPECT_TRUE(db().scalar("SELECT to_regclass('planted_by_measure') IS NULL").toBool());
    }
}

TEST_F(MeasureTemplateJobTest, TemplatesAreCreatedRenumberedAndDeleted)
{
    EXPECT_EQ(templates({"class", "create", "3100", "O'Brien套表", "--title", "标题", "--date", "2007-01-01"}),
        QStringList({"报表：[ O'Brien套表 ] 保存成功！"}));
    EXPECT_EQ(ThrownMessage<reports::TTemplateRefusal>([&] {
        templates({"class", "create", "3099", "另一套表", "--title", "标题"});
    }),
        "报表编号：0000 至 3099 为Corvane使用编号！请使用大于等于 3100 的编号！");
    EXPECT_EQ(templates({"class", "list"}), QStringList({"CLASSID\tNAME", "3100\tO'Brien套表"}));
    EXPECT_EQ(
        templates({"sub-table", "create", "3100", "0100", "主表", "--kind", "2"}), QStringList({"created 31000100"}));
    db().exec("INSERT INTO RPTSQL (RPTID, SQL) VALUES ('31000100', 'SELECT 1')");
    EXPECT_EQ(templates({"sub-table", "change", "31000100", "0200"}), QStringList({"changed 31000100 to 31000200"}));
    EXPECT_EQ(db().scalar("SELECT RPTID FROM RPTSQL").toString(), "31000200");
    EXPECT_EQ(templates({"sub-table", "list", "3100"}),
        QStringList({"RPTID\tNAME\tKIND\tDATASOURCE", "31000200\t主表\t手添表\t党组织统计"}));
    EXPECT_EQ(ThrownMessage<reports::TTemplateRefusal>([&] {
        templates({"class", "delete", "3100"});
    }),
        "套表：[ O'Brien套表 ]下有子表存在！请先删除其子表！");
    EXPECT_EQ(templates({"sub-table", "delete", "31000200"}), QStringList({"deleted 31000200"}));
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM RPTSQL").toInt(), 0);
    EXPECT_EQ(templates({"class", "delete", "3100"}), QStringList({"套表：[ O'Brien套表 ]已被成功删除！"}));
}

} // namespace
