// The count statements a save writes for the data cells of a drawn table:
// one per cell of two measure items, scoped to the unit range, joined by
// the column dictionary, and each one a statement PostgreSQL accepts.
#include "DrawnTableSamples.h"
#include "reports/CellStatements.h"
#include "reports/CombinedCondition.h"
#include "reports/SubTableStore.h"
#include "reports/TemplateStore.h"
#include "support/TestCluster.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace reports;
using samples::Grouped;
using samples::HandItem;
using samples::Measure;

namespace {

// The report id every sample table carries; the statements a save writes are stored under it.
const QString kRptId = QStringLiteral("31000100");
// The scope text expected verbatim, blanks included, right after WHERE in each stored statement;
// the first test matches it exactly, so its spacing is part of what is checked.
const QString kScope = QStringLiteral(" ((   uf_isinunitrange(D01.D0107) = '1')  AND 1 = 1) ");

// Each rows() result is one string per row with the columns joined by "|", as expected lists such
// as "1|1|0" show.
class CellStatementsTest : public samples::SubTableTest {
protected:
    // PREPAREs a stored statement with its "?" marks numbered; the server's
    // message when it refuses it.
    QString prepareError(QString sql)
    {
        // Numbers the marks in order, so "a = ? AND b = ?" becomes "a = $1 AND b = $2", the form
        // PostgreSQL's PREPARE takes; the search resumes at the replaced spot, which works because
        // "$n" holds no "?".
        int n = 0;
        for (qsizetype at = sql.indexOf(u'?'); at >= 0; at = sql.indexOf(u'?', at))
            sql.replace(at, 1, QStringLiteral("$%1").arg(++n));
        QSqlQuery q(db().handle());
        // PREPARE makes the server parse and check the statement without running it, so no data is
        // needed; the statement is appended so a failing test shows which one was refused.
        if (!q.exec(QStringLiteral("PREPARE cell_statement AS ") + sql))
            return q.lastError().text() + QStringLiteral(" in ") + sql;
        // A prepared name lasts for the session, so without DEALLOCATE the next call's PREPARE of
        // the same name would fail.
        q.exec(QStringLiteral("DEALLOCATE cell_statement"));
        // An empty string means the server accepted the statement; callers compare it with
        // QString().
        return {};
    }

    // Rows 男 (1), 手添 (2, by hand), 少数民族 (3) with 本期 (4) below it;
    // columns 合计 (1), 备注 (2, by hand), 女 (3); one table condition.
    TDrawnSubTable sample(TDataSource source)
    {
        TDrawnSubTable t;
        t.RptId = kRptId;
        t.DataSource = source;
        // In the expected cells, rows 男, 手添, 少数民族 and 本期 land on sheet rows 6 to 9, and columns
        // 合计, 备注 and 女 on columns 3 to 5.
        t.RowItems = {
            Measure("男", "A01.A0104 = '1'", "A01"),
            HandItem("手添"),
            Measure("少数民族", "A01.A0117 <> '01' AND A01.A0107A <= :RptDurationEnd", "A01",
                {Measure("本期", "C01.C0101 >= :RptDurationBegin", "C01")}),
        };
        // 合计 has an empty condition, so its cells add no condition of their own, only its table.
        t.ColumnItems = {Measure("合计", "", "A01"), HandItem("备注"), Measure("女", "A01.A0104 = '2'", "A01")};
        TTableCondition c;
        c.Caption = "在册";
        c.SQLSEG = "A01.A0134 <= :RptDurationEnd";
        c.LINKSEG = "A01";
        // This condition's parameter is why every statement's parameter list starts with
        // RptDurationEnd.
        t.Conditions = {c};
        samples::OneBlock(t);
        return t;
    }
};

TEST_F(CellStatementsTest, EveryMeasureCellGetsOneScopedStatementForEachDataSource)
{
    // The cells of 男, 少数民族 and 本期 with 合计 and 女; hand items get none.
    const QStringList cells = {"6|3", "6|5", "8|3", "8|5", "9|3", "9|5"};
    // The FROM list each data source 0 to 3 must start with, indexed by the source's number.
    const char *bases[] = {"D01,A01,C03", "D01,A01,C01", "D01,A01", "D01,D16,A01"};
    for (int source = 0; source <= 3; ++source) {
        SCOPED_TRACE(source);
        // The sample is rebuilt and saved for each source; the exact counts below show that a save
        // replaces the report's earlier statements rather than adding to them.
        TDrawnSubTable t = sample(TDataSource(source));
        TSubTableStore(db()).Save(t);
        // Rows whose start equals their end are single-cell statements; the hand items 手添 (row 7)
        // and 备注 (column 4) are left out, so 3 rows times 2 columns give six.
        EXPECT_EQ(rows("SELECT STARTROW || '|' || STARTCOLUMN FROM RPTSQL WHERE STARTROW = ENDROW "
                       "AND STARTCOLUMN = ENDCOLUMN ORDER BY STARTROW, STARTCOLUMN"),
            cells);
        // Statement ids run from 1, each at version 1 and not optimised.
        EXPECT_EQ(rows("SELECT SQLID, VERSION, ISOPTIMIZED FROM RPTSQL ORDER BY SQLID"),
            QStringList({"1|1|0", "2|1|0", "3|1|0", "4|1|0", "5|1|0", "6|1|0"}));
        // The save also writes variable 1, UnitName at row 2, column 1.
        EXPECT_EQ(
            rows("SELECT ID, TROW, TCOLUMN, TNAME FROM RPTVARIABLE WHERE ID = 1"), QStringList({"1|2|1|UnitName"}));
        for (const QString &sql : rows("SELECT SQL FROM RPTSQL")) {
            EXPECT_TRUE(sql.contains(QStringLiteral(" WHERE ") + kScope + QStringLiteral(" AND (A01.A0134 <= ?)")))
                << sql.toStdString();
            // The loop counter doubles as the data source value, so it indexes bases directly.
            EXPECT_TRUE(sql.contains(QStringLiteral(" FROM ") + bases[source])) << sql.toStdString();
            EXPECT_EQ(prepareError(sql), QString());
        }
        // The nested row's names follow the table condition's and its parent's.
        EXPECT_EQ(rows("SELECT PARAMETER FROM RPTSQL WHERE STARTROW = 9 AND STARTCOLUMN = 5"),
            QStringList({"RptDurationEnd;RptDurationEnd;RptDurationBegin"}));
        // 男 and 合计 have no parameters, so only the table condition's name remains.
        EXPECT_EQ(rows("SELECT PARAMETER FROM RPTSQL WHERE STARTROW = 6 AND STARTCOLUMN = 3"),
            QStringList({"RptDurationEnd"}));
    }
}

// Compared as normalised text (runs of blanks one blank, none inside
// brackets' ends), so the test holds what the statement says, not how it is
// spaced.
TEST_F(CellStatementsTest, AStatementIsTheScopeConditionsAndJoinsInOrder)
{
    // Example: kScope becomes "((uf_isinunitrange(D01.D0107) = '1') AND 1 = 1)": simplified()
    // trims and collapses blank runs, then "( " and " )" lose their blank.
    const auto normalised = [](const QStringList &texts) {
        QStringList out;
        for (const QString &text : texts)
            out << text.simplified().replace(QStringLiteral("( "), QStringLiteral("(")).replace(
                QStringLiteral(" )"), QStringLiteral(")"));
        return out;
    };
    TDrawnSubTable t = sample(TDataSource::Members);
    TSubTableStore(db()).Save(t);
    // Order traced for 本期 × 女: scope, table condition, the row chain 少数民族 then 本期, the column 女,
    // then the joins; 本期's C01 is appended to the members' FROM list and joined by C01.A0000 =
    // A01.A0000.
    EXPECT_EQ(normalised(rows("SELECT SQL FROM RPTSQL WHERE STARTROW = 9 AND STARTCOLUMN = 5")),
        QStringList({"SELECT COUNT(DISTINCT A01.A0000) FROM D01,A01,C03,C01 WHERE ((uf_isinunitrange(D01.D0107) = "
                     "'1') AND 1 = 1) AND (A01.A0134 <= ?) AND (A01.A0117 <> '01' AND A01.A0107A <= ?) AND "
                     "(C01.C0101 >= ?) AND (A01.A0104 = '2') AND A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107 AND "
                     "C01.A0000 = A01.A0000"}));
    // Without table conditions the scope stands alone.
    t.Conditions.clear();
    // Saving again replaces the statements, now built without the table condition.
    TSubTableStore(db()).Save(t);
    // 男 × 合计: 合计's empty condition adds no bracket, and without the table condition no "?"
    // remains.
    EXPECT_EQ(normalised(rows("SELECT SQL FROM RPTSQL WHERE STARTROW = 6 AND STARTCOLUMN = 3")),
        QStringList({"SELECT COUNT(DISTINCT A01.A0000) FROM D01,A01,C03 WHERE ((uf_isinunitrange(D01.D0107) = '1') "
                     "AND 1 = 1) AND (A01.A0104 = '1') AND A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107"}));
}

TEST_F(CellStatementsTest, JoinsFollowTheDataSourceAndTheColumnDictionary)
{
    struct Case {
        TDataSource source;
        const char *tables;
        const char *from;
        const char *joins;
    };
    const QString members = "A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107";
    // Joins are compared character for character, so the trailing and doubled blanks in the
    // expected strings are part of what is checked; lower-case "a01" merges into the base's A01
    // rather than adding a table.
    const std::vector<Case> cases = {
        {TDataSource::Members, "A01", "D01,A01,C03", "A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107 "},
        {TDataSource::Members, "a01,A02,D16", "D01,A01,C03,A02,D16",
            "A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107 AND A01.A0000 = A02.A0000 AND A02.A0201 = D16.D0107 "},
        {TDataSource::Members, "D16", "D01,A01,C03,D16",
            "A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107 AND A01.A0162 = D16.D1601A AND D01.D0107 = D16.D0107 "},
        {TDataSource::Members, "A02,A08", "D01,A01,C03,A02,A08",
            "A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107 AND A01.A0000 = A02.A0000 AND A08.A0000 = A01.A0000"},
        // An organisation set reaches the members through the organisation.
        {TDataSource::Members, "D05", "D01,A01,C03,D05",
            "A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107  AND D05.D0107 = D01.D0107"},
        {TDataSource::Applicants, "A01", "D01,A01,C01",
            "C01.A0000 = A01.A0000 AND A01.A0160 = D01.D0107 AND C01.A0000 = A01.A0000"},
        {TDataSource::PartyOrgs, "D01", "D01", ""},
        {TDataSource::PartyOrgs, "D05", "D01,D05", "D05.D0107 = D01.D0107"},
        // Person sets in an organisation statistic bring A01 with them.
        {TDataSource::PartyOrgs, "A08", "D01,A08,A01", "A08.A0000 = A01.A0000 AND A01.A0160 = D01.D0107"},
        {TDataSource::Units, "D16", "D01,D16", "D16.D0107 = D01.D0107"},
        {TDataSource::Units, "C02", "D01,D16,C02,A01",
            "D16.D0107 = D01.D0107 AND C02.A0000 = A01.A0000 AND A01.A0160 = D01.D0107"},
    };
    // Read once from the database; the links it holds (see TheColumnDictionaryFollowsTheJoinLinks)
    // supply join conditions such as A01.A0160 = D01.D0107.
    const TColumnDictionary dictionary = TColumnDictionary::Read(db());
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.source)) + " " + c.tables);
        TDrawnSubTable t;
        t.RptId = kRptId;
        t.DataSource = c.source;
        t.RowItems = {Measure("行", "1 = 1", QString::fromUtf8(c.tables))};
        // The column item has no condition and no tables, so the tables and joins come from the
        // row item and the data source alone.
        t.ColumnItems = {Measure("列", "", "")};
        samples::OneBlock(t);
        // CellStatements is called directly here, so each tree's combined conditions, tables and
        // parameters are filled in first.
        CombineConditions(t.RowItems);
        CombineConditions(t.ColumnItems);
        const std::vector<TCellStatement> statements = CellStatements(t, dictionary);
        // One row measure and one column measure give exactly one cell.
        ASSERT_EQ(statements.size(), 1u);
        EXPECT_EQ(statements[0].Tables, QString::fromUtf8(c.from));
        EXPECT_EQ(statements[0].Joins, QString::fromUtf8(c.joins));
        EXPECT_EQ(prepareError(statements[0].Sql()), QString());
    }
}

TEST_F(CellStatementsTest, EdgeCasesGiveNoStatementOrOne)
{
    // Items without tables: no statements at all.
    TDrawnSubTable noTables;
    noTables.RptId = kRptId;
    // Conditions alone do not make a statement; items whose tables are empty get none.
    noTables.RowItems = {Measure("甲", "1 = 1", ""), Measure("乙", "2 = 2", "")};
    noTables.ColumnItems = {Measure("丙", "", "")};
    samples::OneBlock(noTables);
    TSubTableStore(db()).Save(noTables);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM RPTSQL"), QStringList({"0"}));

    // Hand items only: headings, no statements.
    TDrawnSubTable byHand;
    byHand.RptId = kRptId;
    byHand.RowItems = {HandItem("甲")};
    byHand.ColumnItems = {HandItem("乙")};
    samples::OneBlock(byHand);
    TSubTableStore(db()).Save(byHand);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM RPTSQL"), QStringList({"0"}));

    // A group item repeats the number of the row before it; its cells are
    // not a second statement for that row, whatever order rows come in.
    TDrawnSubTable grouped;
    grouped.RptId = kRptId;
    // Numbered as NumberItems does: 男 is row 1, the group 组 repeats 1 and 女 takes 2, so 女 lands on
    // sheet row 7; likewise column 一 on 3 and 二 on 4.
    grouped.RowItems = {Measure("男", "A01.A0104 = '1'", "A01"),
        Grouped(Measure("组", "A01.A0159 = '5'", "A01", {Measure("女", "A01.A0104 = '2'", "A01")}))};
    grouped.ColumnItems = {Measure("一", "", "A01"), Grouped(Measure("组", "", "A01", {Measure("二", "", "A08")}))};
    samples::OneBlock(grouped);
    TSubTableStore(db()).Save(grouped);
    // Four statements, not six: the group's repeated number adds none. CELLPART holds the row's
    // combined condition, so row 7 carries the group's condition before 女's; the column conditions
    // are empty and add nothing.
    EXPECT_EQ(rows("SELECT STARTROW, STARTCOLUMN, CELLPART FROM RPTSQL ORDER BY STARTROW, STARTCOLUMN"),
        QStringList({"6|3|(A01.A0104 = '1')", "6|4|(A01.A0104 = '1')", "7|3|(A01.A0159 = '5') AND (A01.A0104 = '2')",
            "7|4|(A01.A0159 = '5') AND (A01.A0104 = '2')"}));
}

TEST_F(CellStatementsTest, TwoBlocksPlaceTheirCellsSideBySide)
{
    TDrawnSubTable t;
    t.RptId = kRptId;
    t.RowItems = {Measure("一", "A01.A0104 = '1'", "A01"), Measure("二", "A01.A0104 = '2'", "A01"),
        Measure("三", "A01.A0159 = '4'", "A01"), Measure("四", "A01.A0159 = '5'", "A01")};
    // Marks 三 as starting a new line, which places logical rows 3 and 4 in the second block.
    t.RowItems[2].ISNEWLINE = kYes;
    t.ColumnItems = {Measure("甲", "", "A01")};
    samples::OneBlock(t);
    // Logical rows 1-2 left, 3-4 in a second block to the right.
    t.Blocks = {{1, 6, 3, 7, 3, 1, 1, 2, 1}, {2, 6, 6, 7, 6, 3, 1, 4, 1}};
    TSubTableStore(db()).Save(t);
    // Sorted by column first: the second block's cells take column 6 and restart at row 6, so a
    // cell's place follows its block, not its item's index.
    EXPECT_EQ(rows("SELECT STARTROW, STARTCOLUMN, CELLPART FROM RPTSQL ORDER BY STARTCOLUMN, STARTROW"),
        QStringList(
            {"6|3|(A01.A0104 = '1')", "7|3|(A01.A0104 = '2')", "6|6|(A01.A0159 = '4')", "7|6|(A01.A0159 = '5')"}));
}

TEST_F(CellStatementsTest, TheColumnDictionaryFollowsTheJoinLinks)
{
    // Each row links a column to the column it refers to; these are the links behind joins such as
    // C03.C0301 = D01.D0107 and A08.A0000 = A01.A0000 above.
    EXPECT_EQ(rows("SELECT TNAME, CNAME, REFTABLE, REFCOL FROM T_DICT_COLUMN WHERE TNAME IN "
                   "('A01', 'A08', 'C03', 'D16') ORDER BY 1, 2"),
        QStringList({"A01|A0160|D01|D0107", "A08|A0000|A01|A0000", "C03|A0000|A01|A0000", "C03|C0301|D01|D0107",
            "D16|D0107|D01|D0107"}));
}

TEST_F(CellStatementsTest, TheUnitRangeHoldsTheUnitAndItsSubtree)
{
    struct Case {
        const char *range;
        const char *code;
        const char *inRange;
    };
    // An empty range holds every code; a range holds itself and codes below it after a ".";
    // "001.0011" shares the prefix but not the "." boundary, so it is out; "_" in the range is
    // taken literally; an empty code is out.
    const std::vector<Case> cases = {
        {"", "001.002", "1"},
        {"001.001", "001.001", "1"},
        {"001.001", "001.001.005", "1"},
        {"001.001", "001.001.005.001", "1"},
        {"001.001", "001.002", "0"},
        {"001.001", "001", "0"},
        {"001.001", "001.0011", "0"},
        {"001_001", "001.001", "0"},
        {"001.001", "", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.range) + " " + c.code);
        // set_config with false sets the value for the session and returns it, which is why the
        // first column echoes the range.
        EXPECT_EQ(rows(QStringLiteral("SELECT set_config('tessaly.unit_range', '%1', false), "
                                      "uf_isinunitrange('%2')")
                           .arg(c.range, c.code)),
            QStringList({QStringLiteral("%1|%2").arg(c.range, c.inRange)}));
    }
}

} // namespace
