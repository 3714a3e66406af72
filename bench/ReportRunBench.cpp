// The report runner on the generated database: a 30 x 10 drawn template
// for the top unit, cells sharing their tables counted by one statement
// against each stored cell statement on its own, with one cell's statement
// without any cell condition as the floor. TESSALY_BENCH_PERSONS sets the size.
#include "DemoDatabase.h"

#include "reports/ReportRunner.h"
#include "reports/SubTableStore.h"
#include "reports/TemplateStore.h"

#include <benchmark/benchmark.h>

namespace {

using namespace reports;

// Conditions on the person's own row, so that every cell reads one FROM list.
const char *const kRows[] = {"A01.A0159 = '1'", "A01.A0159 = '2'", "A01.A0159 = '3'", "A01.A0159 = '4'",
    "A01.A0159 = '5'", "A01.A0159 = '6'", "A01.A0104 = '1'", "A01.A0104 = '2'",
    "A01.A0107A BETWEEN '19300101' AND '19391231'", "A01.A0107A BETWEEN '19400101' AND '19491231'",
    "A01.A0107A BETWEEN '19500101' AND '19591231'", "A01.A0107A BETWEEN '19600101' AND '19691231'",
    "A01.A0107A BETWEEN '19700101' AND '19791231'", "A01.A0107A BETWEEN '19800101' AND '19891231'",
    "A01.A0107A BETWEEN '19900101' AND '19991231'", "A01.A0107A >= '20000101'", "A01.A0117 = '01'", "A01.A0117 <> '01'",
    "A01.A0193 IS NULL", "A01.A0141 IS NOT NULL", "A01.A0134 <= :RptDurationEnd", "A01.A0134 >= :RptDurationBegin",
    "A01.A0144 IS NULL", "A01.A0111 LIKE '11%'", "A01.A0111 LIKE '32%'", "A01.A0184 LIKE '%X'", "A01.A0193 > 10",
    "A01.A0193 <= 10", "A01.SORTID < 100", "A01.A0162 IS NOT NULL"};
// There are ten column conditions to cross with the thirty row conditions above; kColumns[0] is
// the empty string.
const char *const kColumns[] = {"", "A01.A0104 = '1'", "A01.A0104 = '2'", "A01.A0159 = '4'", "A01.A0159 = '5'",
    "A01.A0107A >= '19800101'", "A01.A0107A < '19600101'", "A01.A0117 = '01'", "A01.A0141 IS NULL",
    "A01.A0107A <= :RptDurationEnd"};
// The template is looked up, created and saved under this report id, and the runner's request uses
// the same id.
const QString kRptId = QStringLiteral("31000100");

// Builds one header item. Its id is the name in braces, so r0 gives {r0}. Its SQL segment is the
// condition as written, and it links to A01.
TDrawItem item(const QString &name, const char *condition)
{
    TDrawItem made;
    made.CONID = QStringLiteral("{%1}").arg(name);
    made.NEWNAME = name;
    made.SQLSEG = QString::fromLatin1(condition);
    made.LINKSEG = QStringLiteral("A01");
    made.ISCALCULATE = kYes;
    return made;
}

struct TReportBench {
    TReportBench() : demo(demoDatabase())
    {
        db::Connection &c = *demo.connection;
        // The smallest trimmed unit code is taken as the top unit.
        top = c.scalar(QStringLiteral("SELECT MIN(TRIM(D0107)) FROM D01")).toString();
        TTemplateStore templates(c);
        // The class and subtable are created only when the report id is not found yet. The drawn
        // table below is saved every time the object is built.
        if (!templates.FindSubTable(kRptId)) {
            TTemplateClass made;
            made.ClassId = QStringLiteral("3100");
            made.Name = QStringLiteral("基准");
            made.MainTitle = QStringLiteral("基准");
            templates.CreateClass(made);
            templates.CreateSubTable(made.ClassId, QStringLiteral("0100"), QStringLiteral("30×10"), 0);
        }
        TDrawnSubTable table;
        table.RptId = kRptId;
        // kRows holds exactly 30 entries and kColumns exactly 10, which match these loop bounds.
        for (int i = 0; i < 30; ++i)
            table.RowItems.push_back(item(QStringLiteral("r%1").arg(i), kRows[i]));
        for (int i = 0; i < 10; ++i)
            table.ColumnItems.push_back(item(QStringLiteral("c%1").arg(i), kColumns[i]));
        table.Blocks = {{1, 6, 3, 35, 12, 1, 1, 30, 10}};
        TSubTableStore(c).Save(table);
        // The request names the top unit and the period to run over.
        request = {kRptId, top, QDate(2000, 1, 1), QDate(2024, 12, 31)};
        // bareCount sets tessaly.unit_range inside its transaction before this statement runs.
        floor = QStringLiteral("SELECT COUNT(DISTINCT A01.A0000) FROM D01,A01,C03 WHERE "
                               "((uf_isinunitrange(D01.D0107) = '1') AND 1 = 1) AND A01.A0000 = C03.A0000 "
                               "AND C03.C0301 = D01.D0107");
    }

    // One runner serves every iteration. The statements counter is read after the last run, so
    // Grouped and OneByOne can be compared by how many statements each issues.
    void run(benchmark::State &state, TRunMode mode)
    {
        TReportRunner runner(*demo.connection);
        for (auto _ : state)
            benchmark::DoNotOptimize(runner.Run(request, nullptr, mode));
        state.counters["statements"] = runner.StatementsRun();
        state.counters["persons"] = double(demo.persons);
    }

    void bareCount(benchmark::State &state)
    {
        db::Connection &c = *demo.connection;
        db::LongRunning longRun(c);
        db::Transaction transaction(c);
        // Passing true to set_config makes the setting local to the open transaction, and each
        // count in the loop runs inside that transaction.
        c.scalar(QStringLiteral("SELECT set_config('tessaly.unit_range', :top, true)"), {{":top", top}});
        for (auto _ : state)
            benchmark::DoNotOptimize(c.scalar(floor));
    }

    DemoDatabase &demo;
    QString top;
    TReportRequest request;
    QString floor;
};

TReportBench &bench()
{
    // The object is built on first use, inside whichever report benchmark runs first, but before
    // that benchmark's timed loop.
    static TReportBench made;
    return made;
}

void ReportBareCount(benchmark::State &state) { bench().bareCount(state); }
void ReportGrouped(benchmark::State &state) { bench().run(state, TRunMode::Grouped); }
void ReportOneByOne(benchmark::State &state) { bench().run(state, TRunMode::OneByOne); }

// Benchmarks run in registration order, so the floor comes first, then Grouped, then OneByOne with
// a single iteration.
BENCHMARK(ReportBareCount)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReportGrouped)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReportOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
