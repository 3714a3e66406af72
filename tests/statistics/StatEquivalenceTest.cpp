// The set-based run against the cell-by-cell statements on a generated
// database: every shipped table and random designs over single-row and
// multi-row information sets agree cell by cell.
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

} // namespace
