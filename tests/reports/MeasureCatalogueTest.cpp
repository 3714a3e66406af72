// The drawing window's measure catalogue read from T_MANAGER_MEASURE.
#include "reports/MeasureCatalogue.h"
#include "support/TestCluster.h"

using namespace reports;

namespace {

class MeasureCatalogueTest : public DatabaseTest { };

// Renders a node list as comma-separated "NAME:Level" entries, with any children in parentheses
// after their parent, recursing to the tree's depth. For example, a root with two leaf children
// gives "R:1(a:2,b:2)".
QString outline(const std::vector<TMeasureNode> &nodes)
{
    QStringList parts;
    for (const TMeasureNode &n : nodes)
        parts << QStringLiteral("%1:%2").arg(n.MEASURENAME).arg(n.Level)
                + (n.Children.empty() ? QString() : u'(' + outline(n.Children) + u')');
    return parts.join(u',');
}

TEST_F(MeasureCatalogueTest, RowsFormATreeByParentInSortOrder)
{
    // The standard schema ships the root "统计指标" (and the fixed measures'
    // root after it); categories and measures
    // below it are inserted out of their sort order.
    const char *inserts[] = {
        "INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, SORTID, CONDITION, FROMTABLE, "
        "REMARKS) VALUES ('M2', '女党员', 'K1', '0', 2, 'A01.A0107 = ''2''', 'A01', '性别女')",
        "INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, SORTID) VALUES ('M1', '男党员', "
        "'K1', '0', 1)",
        "INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, SORTID) VALUES ('K2', '学历', "
        "'73462F43-08EF-43A8-874B-9075A7B4EA0E', '1', 2)",
        "INSERT INTO T_MANAGER_MEASURE (MEASUREID, MEASURENAME, PARENTID, ISCATEGORY, SORTID) VALUES ('K1', '性别', "
        "'73462F43-08EF-43A8-874B-9075A7B4EA0E', '1', 1)",
    };
    // The rows go in out of SORTID order (M2 before M1, K2 before K1), so the expected outline
    // shows that children are ordered by SORTID and not by insertion order.
    for (const char *sql : inserts)
        db().exec(QString::fromUtf8(sql));
    const auto roots = ReadMeasureCatalogue(db());
    ASSERT_FALSE(roots.empty());
    // Only roots[0] is compared, because the schema also ships a second root after it.
    EXPECT_EQ(outline({roots[0]}).toStdString(), "统计指标:1(性别:2(男党员:3,女党员:3),学历:2)");
    const TMeasureNode &women = roots.at(0).Children.at(0).Children.at(1);
    // The doubled quotes in the SQL literal are stored as single quotes.
    EXPECT_EQ(women.CONDITION, "A01.A0107 = '2'");
    EXPECT_EQ(women.FROMTABLE, "A01");
    EXPECT_EQ(women.REMARKS, "性别女");
    EXPECT_FALSE(women.ISCATEGORY);
    EXPECT_TRUE(roots.at(0).Children.at(1).ISCATEGORY);
}

} // namespace
