// Loading the metadata model and the business views of the standard
// database from a real server, as the login does.
#include "metadata/CustomStructure.h"
#include "metadata/StructureManager.h"
#include "support/TestCluster.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LoadStandardStructure(benchmark::State &state)
{
    TestCluster &cluster = TestCluster::instance();
    const QString database = cluster.createDatabase();
    {
        db::Connection connection(cluster.settings(database));
        meta::TStructureDBManager manager(connection);
        int fields = 0;
        for (auto _ : state) {
            auto model = manager.LoadStructure();
            auto views = meta::LoadCustomStructure(connection, *model);
            fields = 0;
            for (int b = 0; b < model->BusinessCount(); ++b)
                for (const auto &table : model->Business(b)->Tables())
                    fields += table->FieldCount();
            benchmark::DoNotOptimize(views.get());
        }
        state.counters["fields"] = fields;
    }
    cluster.dropDatabase(database);
}
BENCHMARK(BM_LoadStandardStructure)->Unit(benchmark::kMillisecond);

} // namespace
