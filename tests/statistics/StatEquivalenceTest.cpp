// The set-based run against the cell-by-cell statements on a generated
// database: every shipped table, random designs over single-row and
// multi-row information sets, and headers on one item that the set-based
// run computes as one index agree cell by cell.
#include "query/QueryFixture.h"

#include "demo/DemoData.h"
#include "statistics/StatRun.h"
#include "statistics/StatStore.h"

#include <random>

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
