// A combined statistics run on the generated database: a 20 x 10 table for
// the top unit and a 200-unit x 10 table, set-based against one statement
// per cell, with a bare count(*) of the same FROM set and scope as the
// floor. TESSALY_BENCH_PERSONS sets the size.
#include "DemoDatabase.h"

#include "statistics/StatRun.h"

#include <benchmark/benchmark.h>

namespace {

using namespace stats;

// One header condition, given as a field of A01, an operator token and a value. Each token keeps
// its trailing space.
struct THeaderSpec {
    const char *field, *token, *value;
};

// Conditions on the person's own row, so that the whole table reads one
// FROM set, as most designs do.
const THeaderSpec kRows[] = {{"A0159", "= ", "1"}, {"A0159", "= ", "2"}, {"A0159", "= ", "3"}, {"A0159", "= ", "4"},
    {"A0159", "= ", "5"}, {"A0159", "= ", "6"}, {"A0104", "= ", "1"}, {"A0104", "= ", "2"},
    {"A0107A", "-- ", "19300101&19391231"}, {"A0107A", "-- ", "19400101&19491231"},
    {"A0107A", "-- ", "19500101&19591231"}, {"A0107A", "-- ", "19600101&19691231"},
    {"A0107A", "-- ", "19700101&19791231"}, {"A0107A", "-- ", "19800101&19891231"},
    {"A0107A", "-- ", "19900101&19991231"}, {"A0107A", ">= ", "20000101"}, {"A0117", "= ", "01"},
    {"A0117", "<> ", "01"}, {"A0193", "为空 ", ""}, {"A0141", "不为空 ", ""}};
// These column conditions are crossed with kRows in oneUnit, and used alone in severalUnits.
const THeaderSpec kColumns[] = {{"A0104", "= ", "1"}, {"A0104", "= ", "2"}, {"A0159", "= ", "4"}, {"A0159", "= ", "5"},
    {"A0107A", ">= ", "19800101"}, {"A0107A", "< ", "19600101"}, {"A0117", "= ", "01"}, {"A0141", "为空 ", ""},
    {"SORTID", "不为空 ", ""}, {"A0107A", "LIKE ", "19"}};

struct TStatBench {
    TStatBench() : demo(demoDatabase())
    {
        // The smallest trimmed unit code is the top. The top% patterns below match the top and
        // every code that begins with it.
        top = demo.connection->scalar(QStringLiteral("SELECT MIN(TRIM(D0107)) FROM D01")).toString();
        QStringList codes;
        // Reads up to 200 codes in code order, the top included, because it matches top% itself.
        for (const QStringList &row : db::rowsAsText(*demo.connection,
                 QStringLiteral("SELECT TRIM(D0107) FROM D01 WHERE D0107 LIKE :top ORDER BY D0107 LIMIT 200"),
                 {{QStringLiteral("top"), top + u'%'}}))
            codes << row[0];
        units = ReadStatUnits(*demo.connection, codes);
        // The first layout uses kind 0, row and column conditions, and only the first unit read.
        // The second uses kind 1, only column conditions, and every unit read.
        oneUnit = MakeStatLayout(table(0, true), *demo.model, {units.front()});
        severalUnits = MakeStatLayout(table(1, false), *demo.model, units);
    }

    TStatDefinition table(int kind, bool rows) const
    {
        TStatDefinition made;
        // kind indexes StatKinds, so 0 and 1 must both be valid entries there.
        made.Record = {900, StatKinds()[size_t(kind)].Text, QStringLiteral("bench"), 0, 0, 1};
        auto add = [&](const THeaderSpec &spec, bool row) {
            // The field is looked up by name in A01, for example A0159.
            TCellCondition condition(demo.model->FindField(u"A01", QString::fromLatin1(spec.field)));
            condition.OperatorToken = QString::fromUtf8(spec.token);
            condition.Value = QString::fromUtf8(spec.value);
            condition.IsRow = row;
            // The title joins the token and the value unchanged, so "= " and "1" give "= 1", and
            // "为空 " with an empty value gives the token alone.
            condition.Title = condition.OperatorToken + condition.Value;
            made.Conditions.push_back(condition);
        };
        // Row conditions are added before column conditions, each group in array order.
        if (rows)
            for (const THeaderSpec &spec : kRows)
                add(spec, true);
        for (const THeaderSpec &spec : kColumns)
            add(spec, false);
        return made;
    }

    void run(benchmark::State &state, const TStatLayout &layout, TStatMethod method)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize(RunStatLayout(*demo.connection, *demo.views, layout, method));
        // The cell count is rows times columns of the layout; for example, 20 rows and 10 columns
        // give 200.
        state.counters["cells"] = double(layout.Rows.size() * layout.Columns.size());
        state.counters["persons"] = double(demo.persons);
    }

    // The floor: one count over the FROM set and scope every cell reads.
    void bareCount(benchmark::State &state)
    {
        db::LongRunning longRun(*demo.connection);
        // This uses the same top% scope as the units read above, with A01 joined to D01 through
        // A0160.
        for (auto _ : state)
            benchmark::DoNotOptimize(demo.connection->scalar(
                QStringLiteral("SELECT COUNT(*) FROM A01 LEFT JOIN D01 ON A01.A0160 = D01.D0107 "
                               "WHERE D01.D0107 LIKE :top"),
                {{QStringLiteral("top"), top + u'%'}}));
    }

    DemoDatabase &demo;
    QString top;
    std::vector<TStatUnit> units;
    TStatLayout oneUnit, severalUnits;
};

TStatBench &bench()
{
    // The object is built on the first call, so the unit list and both layouts are ready before
    // any timed loop starts.
    static TStatBench made;
    return made;
}

// bench() is called twice here, and both calls return the same static object.
void StatOneUnitSetBased(benchmark::State &state) { bench().run(state, bench().oneUnit, TStatMethod::SetBased); }
void StatOneUnitCellByCell(benchmark::State &state) { bench().run(state, bench().oneUnit, TStatMethod::CellByCell); }
void StatSeveralUnitsSetBased(benchmark::State &state)
{
    bench().run(state, bench().severalUnits, TStatMethod::SetBased);
}
void StatSeveralUnitsCellByCell(benchmark::State &state)
{
    bench().run(state, bench().severalUnits, TStatMethod::CellByCell);
}
void StatBareCount(benchmark::State &state) { bench().bareCount(state); }

// The cell-by-cell runs take a single iteration, the set-based runs three, and the floor five.
BENCHMARK(StatBareCount)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(StatOneUnitSetBased)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StatOneUnitCellByCell)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(StatSeveralUnitsSetBased)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StatSeveralUnitsCellByCell)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
