// The set-based run against the cell-by-cell statements on a generated
// database: every shipped table, random designs over single-row and
// multi-row information sets, and headers on one item that the set-based
// run computes as one index agree cell by cell.
#include "query/QueryFixture.h"

#include "demo/DemoData.h"
#include "statistics/StatRun.h"
#include "statistics/StatStore.h"

#include <map>
#include <random>
#include <set>

using namespace stats;

namespace {

class StatEquivalenceTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        DemoDataOptions options;
        options.units = 25;
        options.persons = 3000;
        options.seed = 7;
        options.addToExistingUnits = true;
        top = DemoDataGenerator(db()).generate(options).topUnit;
        db().exec("UPDATE A01 SET A0193 = (ABS(HASHTEXT(A0000)) % 4000) / 100.0 WHERE A0000 LIKE '%1%'");
        allUnits = ReadStatUnits(db(), unitCodes(top));
    }

    QStringList unitCodes(const QString &under)
    {
        QStringList codes;
        for (const QString &row : rows("SELECT TRIM(D0107) FROM D01 WHERE D0107 LIKE '" + under + "%' ORDER BY D0107"))
            codes << row;
        return codes;
    }

    // Both runs for the units; returns the number of non-zero cells.
    int expectSame(const TStatDefinition &table, const std::vector<TStatUnit> &units)
    {
        SCOPED_TRACE(QStringLiteral("table %1 (%2)").arg(table.Record.Id).arg(table.Record.Kind).toStdString());
        const TStatLayout layout = MakeStatLayout(table, *model, units);
        const TStatResult cells = RunStatLayout(db(), *views, layout, TStatMethod::CellByCell);
        const TStatResult set = RunStatLayout(db(), *views, layout, TStatMethod::SetBased);
        int filled = 0;
        EXPECT_EQ(set.Cells.size(), cells.Cells.size());
        for (size_t row = 0; row < std::min(set.Cells.size(), cells.Cells.size()); ++row)
            for (int col = 0; col < cells.Cells[row].size(); ++col) {
                EXPECT_EQ(set.Cells[row].value(col), cells.Cells[row][col])
                    << "row " << set.RowTitles.value(int(row)).toStdString() << ", column "
                    << set.ColumnTitles.value(col).toStdString();
                filled += cells.Cells[row][col] != u"0";
            }
        return filled;
    }

    std::vector<TStatUnit> runUnits(const TStatKind &kind)
    {
        if (kind.OneOrganisation)
            return {allUnits[1]};
        return allUnits;
    }

    QString top;
    std::vector<TStatUnit> allUnits;
};

struct TCandidate {
    const char *table, *field, *token, *value;
};

TEST_F(StatEquivalenceTest, EveryShippedTableAgrees)
{
    TStatDBManager store(db(), *model);
    int filled = 0;
    for (const TStatRecord &record : store.All()) {
        const TStatDefinition table = store.Load(record.Id);
        filled += expectSame(table, runUnits(*FindStatKind(record.Kind)));
        if (FindStatKind(record.Kind)->OneOrganisation)
            filled += expectSame(table, {allUnits[0]});
    }
    // The data fill the tables, so agreeing is not agreeing on zeros.
    EXPECT_GT(filled, 100);
}

// Cells of every shipped table against counts written here in SQL, apart
// from the statements of either run. A row of a table over several units
// is the unit of that index and its subtree; a table of one unit runs for
// the second unit of the tree.
TEST_F(StatEquivalenceTest, CellsOfEveryShippedTableMatchCountsWrittenByHand)
{
    const QString persons = "FROM A01 JOIN D01 ON A01.A0160 = D01.D0107 "
                            "WHERE (D01.D0107 = :U OR left(D01.D0107, length(:U) + 1) = :U || '.') AND ";
    const QString count = "SELECT COUNT(*) " + persons;
    const QString withEducation = "SELECT COUNT(*) " + persons
        + "EXISTS (SELECT 1 FROM A08 WHERE A08.A0000 = A01.A0000 AND A08.A0801 LIKE ";
    const QString organisations = "SELECT COUNT(*) FROM D01 WHERE (D0107 = :U OR left(D0107, length(:U) + 1) = :U || '.') AND ";
    const QString age = "SELECT ROUND(AVG(EXTRACT(YEAR FROM CURRENT_DATE) - SUBSTR(A01.A0107A, 1, 4)::INTEGER), 2) "
        + persons + "A01.A0107A ~ '^[0-9]{4}'";
    const QString dues = "SELECT COALESCE(SUM(A01.A0193), 0) " + persons;
    const struct {
        int table, row, column;
        QString sql;
    } cells[] = {
        // 37: members, women among them.
        {37, 0, 3, count + "TRIM(COALESCE(A01.A0104, '')) NOT IN ('', '<无>')"},
        {37, 1, 4, count + "A01.A0104 = '2'"},
        // 38: the average age of the known ages.
        {38, 0, 0, age},
        {38, 2, 0, age},
        // 39: the dues, of all, of full and of probationary members.
        {39, 0, 0, dues + "TRIM(COALESCE(A01.A0104, '')) NOT IN ('', '<无>')"},
        {39, 0, 1, dues + "A01.A0159 = '5'"},
        {39, 1, 2, dues + "A01.A0159 = '4'"},
        // 43: applied this year.
        {43, 0, 0, "SELECT COUNT(*) " + persons
                + "EXISTS (SELECT 1 FROM C01 WHERE C01.A0000 = A01.A0000 AND C01.C0101 >= TO_CHAR(CURRENT_DATE, 'YYYY'))"},
        // 101: sex by decade of birth, bounds included.
        {101, 0, 0, count + "A01.A0104 = '1' AND A01.A0107A >= '19400101' AND A01.A0107A <= '19591231'"},
        {101, 1, 1, count + "A01.A0104 = '2' AND A01.A0107A >= '19600101' AND A01.A0107A <= '19791231'"},
        {101, 0, 3, count + "A01.A0104 = '1' AND A01.A0107A >= '20000101'"},
        // 102: education by the first digit of its code, by sex.
        {102, 0, 1, withEducation + "'1%') AND A01.A0104 = '2'"},
        {102, 1, 0, withEducation + "'2%') AND A01.A0104 = '1'"},
        {102, 2, 1, withEducation + "'4%') AND A01.A0104 = '2'"},
        // 103: per unit, sex and kind of member.
        {103, 0, 0, count + "A01.A0104 = '1'"},
        {103, 1, 1, count + "A01.A0104 = '2'"},
        {103, 0, 2, count + "A01.A0159 = '5'"},
        {103, 2, 3, count + "A01.A0159 = '4'"},
        // 104: applicants' stage by sex.
        {104, 0, 0, count + "A01.A0159 = '1' AND A01.A0104 = '1'"},
        {104, 1, 1, count + "A01.A0159 = '2' AND A01.A0104 = '2'"},
        {104, 2, 0, count + "A01.A0159 = '3' AND A01.A0104 = '1'"},
        // 105: per unit, applicants' stage.
        {105, 0, 0, count + "A01.A0159 = '1'"},
        {105, 1, 1, count + "A01.A0159 = '2'"},
        {105, 0, 2, count + "A01.A0159 = '3'"},
        // 106: units by type.
        {106, 0, 0, organisations + "D0121 = '631'"},
        {106, 0, 2, organisations + "D0121 = '711'"},
        {106, 1, 0, organisations + "D0121 = '631'"},
    };
    TStatDBManager store(db(), *model);
    std::map<int, TStatResult> results;
    std::map<int, std::vector<TStatUnit>> unitsOf;
    std::set<int> tables;
    int nonZero = 0;
    for (const auto &cell : cells) {
        SCOPED_TRACE(QStringLiteral("table %1, row %2, column %3").arg(cell.table).arg(cell.row).arg(cell.column)
                         .toStdString());
        if (!results.count(cell.table)) {
            const TStatDefinition table = store.Load(cell.table);
            unitsOf[cell.table] = runUnits(*FindStatKind(table.Record.Kind));
            results[cell.table] =
                RunStatLayout(db(), *views, MakeStatLayout(table, *model, unitsOf[cell.table]), TStatMethod::SetBased);
        }
        const TStatResult &result = results[cell.table];
        const std::vector<TStatUnit> &ran = unitsOf[cell.table];
        const QString unit = ran.size() == 1 ? ran[0].Code : ran.at(size_t(cell.row)).Code;
        const QVariant expected = db().scalar(cell.sql, {{":U", unit}});
        ASSERT_LT(size_t(cell.row), result.Cells.size());
        const QString shown = result.Cells[size_t(cell.row)].value(cell.column);
        EXPECT_NEAR(shown.toDouble(), expected.toDouble(), 0.005) << "shown " << shown.toStdString();
        nonZero += expected.toDouble() != 0;
        tables.insert(cell.table);
    }
    // Every shipped table has cells here, and the data fill most of them.
    for (const TStatRecord &record : store.All())
        EXPECT_TRUE(tables.count(record.Id)) << "no cell of table " << record.Id;
    EXPECT_GT(nonZero, 20);
}

TEST_F(StatEquivalenceTest, RandomDesignsAgree)
{
    const std::vector<TCandidate> persons = {
        {"A01", "A0104", "= ", "1"},
        {"A01", "A0104", "= ", "2"},
        {"A01", "A0159", "> ", "4"},
        {"A01", "A0159", "-- ", "1&3"},
        {"A01", "A0159", ">< ", "2&4"},
        {"A01", "A0159", "<= ", "5"},
        {"A01", "A0107A", ">= ", "19700101"},
        {"A01", "A0107A", "-- ", "19600101&19791231"},
        {"A01", "A0107A", "为空 ", ""},
        {"A01", "A0193", "为空 ", ""},
        {"A01", "A0193", "> ", "20"},
        {"A08", "A0801", "LIKE ", "1"},
        {"A08", "A0801", "LIKE ", "2"},
        {"A08", "A0801", "为空 ", ""},
        {"A98", "A9811", "不为空 ", ""},
        {"C02", "C0201A", ">= ", "20000101"},
        {"C02", "C0201A", "为空 ", ""},
        {"C01", "C0101", "LIKE ", "20"},
        {"C01", "C0101", "< ", "20100101"},
    };
    const std::vector<TCandidate> organisations = {
        {"D01", "D0121", "= ", "631"},
        {"D01", "D0121", ">< ", "631&632"},
        {"D01", "D0121", "<> ", "111"},
        {"D01", "D0101", "LIKE ", "第"},
        {"D01", "D0178", "为空 ", ""},
    };
    std::mt19937 random(2024);
    int filled = 0;
    for (int design = 0; design < 8; ++design) {
        const int kindIndex = design % 5;
        const TStatKind &kind = StatKinds()[size_t(kindIndex)];
        const auto &pool = kind.Business == u"PartyOrg" ? organisations : persons;
        auto pick = [&](bool row) {
            const TCandidate &c = pool[random() % pool.size()];
            TCellCondition made(item(c.table, c.field));
            made.OperatorToken = QString::fromUtf8(c.token);
            made.Value = QString::fromUtf8(c.value);
            made.IsRow = row;
            made.Title = made.OperatorToken + made.Value;
            return made;
        };
        TStatDefinition table;
        table.Record = {900 + design, kind.Text, QStringLiteral("随机%1").arg(design), 0, 0, 1};
        for (int i = 0, rows = kind.OneOrganisation ? 2 + int(random() % 4) : 0; i < rows; ++i)
            table.Conditions.push_back(pick(true));
        for (int i = 0, columns = 2 + int(random() % 5); i < columns; ++i)
            table.Conditions.push_back(pick(false));
        filled += expectSame(table, runUnits(kind));
    }
    EXPECT_GT(filled, 50);
}

TEST_F(StatEquivalenceTest, HeadersSharingAnIndexAgree)
{
    // Values on and around the headers' bounds: dues of exactly 1, below 0
    // (neither empty nor "not empty") and 0; blank, "<无>" and padded codes;
    // birth dates on the bounds and ones that are no digit string of eight.
    db().exec("UPDATE A01 SET A0193 = CASE ABS(HASHTEXT(A0000)) % 5 WHEN 0 THEN 1 WHEN 1 THEN -5 WHEN 2 THEN 0 "
              "WHEN 3 THEN NULL ELSE A0193 END");
    db().exec("UPDATE A01 SET A0141 = CASE ABS(HASHTEXT(A0000 || 'p')) % 7 WHEN 0 THEN NULL WHEN 1 THEN '' "
              "WHEN 2 THEN ' ' WHEN 3 THEN '<无>' WHEN 4 THEN '1' WHEN 5 THEN '1 ' ELSE A0141 END");
    db().exec("UPDATE A01 SET A0107A = CASE ABS(HASHTEXT(A0000 || 'b')) % 9 WHEN 0 THEN '19600101' "
              "WHEN 1 THEN '19691231' WHEN 2 THEN '19700101' WHEN 3 THEN '1960' WHEN 4 THEN 'abc' "
              "WHEN 5 THEN '' ELSE A0107A END");
    struct THeader {
        const char *field, *token, *value;
    };
    const THeader rows[] = {{"A0193", "= ", "1"}, {"A0193", "为空 ", ""}, {"A0107A", "-- ", "19600101&19691231"},
        {"A0159", "> ", "4"}, {"A0141", "为空 ", ""}, {"A0141", "= ", "1"}};
    const THeader columns[] = {
        // Numbers: "1.0" is "1"; "> 0" and "<= 0" exclude each other.
        {"A0193", "= ", "1.0"},
        {"A0193", "不为空 ", ""},
        {"A0193", "> ", "0"},
        {"A0193", "<= ", "0"},
        // Dates: touching, overlapping and open ranges, and bounds that
        // cannot be compared with the others.
        {"A0107A", "-- ", "19700101&19791231"},
        {"A0107A", "-- ", "19650101&19741231"},
        {"A0107A", ">= ", "19800101"},
        {"A0107A", "< ", "19600101"},
        {"A0107A", "<= ", "19600101"},
        {"A0107A", "> ", "19691231"},
        {"A0107A", "= ", "19600101"},
        {"A0107A", "<> ", "19600101"},
        {"A0107A", "-- ", "1960&1969"},
        // A coded item, compared the other way round.
        {"A0159", "< ", "4"},
        {"A0159", "= ", "4"},
        {"A0159", ">= ", "2"},
        {"A0159", "<> ", "4"},
        // Text: empty and not empty cover every record; "1" and "1 ".
        {"A0141", "不为空 ", ""},
        {"A0141", "= ", "1"},
        {"A0141", "= ", "1 "},
    };
    TStatDefinition table;
    table.Record = {950, StatKinds()[0].Text, QStringLiteral("同项条件"), 0, 0, 1};
    auto add = [&](const THeader &header, bool row) {
        TCellCondition made(item("A01", header.field));
        made.OperatorToken = QString::fromUtf8(header.token);
        made.Value = QString::fromUtf8(header.value);
        made.IsRow = row;
        made.Title = made.OperatorToken + made.Value;
        table.Conditions.push_back(made);
    };
    for (const THeader &header : rows)
        add(header, true);
    for (const THeader &header : columns)
        add(header, false);
    EXPECT_GT(expectSame(table, {allUnits[0]}), 40);

    // The data reach the cases that matter: dues of exactly 1 (counted by
    // "= 1" and "= 1.0" alike) and negative dues.
    const TStatResult cells =
        RunStatLayout(db(), *views, MakeStatLayout(table, *model, {allUnits[0]}), TStatMethod::CellByCell);
    const QString scoped = "SELECT COUNT(*) FROM A01 JOIN D01 ON A01.A0160 = D01.D0107 WHERE D01.D0107 LIKE '"
        + allUnits[0].Code + "%' AND ";
    const QString ofOne = db().scalar(scoped + "A01.A0193 = 1").toString();
    EXPECT_NE(ofOne, u"0");
    EXPECT_EQ(cells.Cells[0][0], ofOne);
    EXPECT_GT(db().scalar(scoped + "A01.A0193 < 0").toInt(), 0);
}

} // namespace
