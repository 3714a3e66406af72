// Loading the metadata model, building the join graph at login and making
// FROM clauses over a schema of several hundred sets.
#include "metadata/FromClause.h"
#include "metadata/JoinGraph.h"
#include "metadata/OpenStructure.h"

#include <benchmark/benchmark.h>

using namespace meta;

namespace {

// 300 sets of 10 fields each, and 400 links: 299 links form the tree and the other 101 cross
// between branches.
constexpr int kTables = 300;
constexpr int kFieldsPerTable = 10;
constexpr int kLinks = 400;

// The number is zero-padded to three digits, so 7 gives T007.
QString tableName(int i) { return QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')); }
// The key is field 00 of the set, so T007 gives T00700, which makeModel creates as field 0.
QString keyName(int i) { return tableName(i) + QStringLiteral("00"); }

// Three businesses of 100 sets; every set hangs on an earlier one (a tree of
// 299 links, up to five deep) and the remaining links cross between branches.
std::unique_ptr<TOpenStructure> makeModel()
{
    auto model = std::make_unique<TOpenStructure>();
    for (int b = 0; b < 3; ++b) {
        auto business = std::make_unique<TBusiness>();
        business->BusinessType = QString(QChar(u'A' + b));
        model->AddBusiness(std::move(business));
    }
    for (int t = 0; t < kTables; ++t) {
        auto table = std::make_unique<TDBTable>();
        table->Name = tableName(t);
        // The integer division t * 3 / kTables puts sets 0 to 99 in business A, 100 to 199 in B
        // and 200 to 299 in C.
        TDBTable *added = model->Business(t * 3 / kTables)->AddTable(std::move(table));
        for (int f = 0; f < kFieldsPerTable; ++f) {
            auto field = std::make_unique<TDBField>();
            field->FieldName = tableName(t) + QStringLiteral("%1").arg(f, 2, 10, QLatin1Char('0'));
            added->AddField(std::move(field));
        }
    }
    const auto link = [&model](int from, int to) {
        model->AddLink(TTableLink::Between(model->FindField(keyName(from)), model->FindField(keyName(to))));
    };
    // The parent of set t is (t-1)/4, so each set has at most four children. Sets 1 to 4 hang on
    // 0, and the chain 299, 74, 18, 4, 0 is five levels deep.
    for (int t = 1; t < kTables; ++t)
        link((t - 1) / 4, t);
    // i runs from 299 to 399, which gives 101 links. For example, i = 299 links (2093+3)%300 = 296
    // to (3887+5)%300 = 292.
    for (int i = kTables - 1; i < kLinks; ++i)
        link((i * 7 + 3) % kTables, (i * 13 + 5) % kTables);
    return model;
}

void BM_LoadModel(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(makeModel());
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMicrosecond);

void BM_BuildGraph(benchmark::State &state)
{
    // The model is built outside the loop, so only BuildGraph is timed.
    const auto model = makeModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildGraph(*model));
}
BENCHMARK(BM_BuildGraph)->Unit(benchmark::kMicrosecond);

void BM_FindPath(benchmark::State &state)
{
    const auto model = makeModel();
    const TGraph &graph = model->Graph();
    // Set 299 is four links below the root, which is the greatest depth in the tree, so from and
    // to are among the farthest-apart pairs.
    const QString from = tableName(kTables - 1);
    const QString to = tableName(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindPath(graph, from, to));
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMicrosecond);

void BM_BuildFromClause(benchmark::State &state)
{
    const auto model = makeModel();
    TQueryTables tables(tableName(0));
    // t takes the values 7, 17, up to 297, which is 30 sets, and field 1 of each is collected.
    for (int t = 7; t < kTables; t += 10)
        tables.CollectTables(model->FindTable(tableName(t))->Field(1));
    // The result is discarded; the call is made once, before timing starts.
    model->Graph();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildFromClause(*model, tables));
}
BENCHMARK(BM_BuildFromClause)->Unit(benchmark::kMicrosecond);

} // namespace
