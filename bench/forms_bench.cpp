// Opening a person's sheet data (every set of the member view) and saving
// one item, on a database of 100,000 generated persons.
#include "DemoDatabase.h"
#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "demo/DemoData.h"
#include "forms/InfoSheetData.h"
#include "forms/RecordWriter.h"
#include "support/TestCluster.h"

#include <benchmark/benchmark.h>

namespace {

// The shared demo database plus a member in the middle of the key order.
struct RecordsDatabase {
    RecordsDatabase() : demo(demoDatabase())
    {
        person = demo.connection
                     ->scalar(QStringLiteral("SELECT A0000 FROM A01 WHERE A0159 IN ('4','5') ORDER BY A0000 "
                                             "OFFSET 30000 LIMIT 1"))
                     .toString();
    }

    DemoDatabase &demo;
    QString person;
};

RecordsDatabase &recordsDatabase()
{
    static RecordsDatabase database;
    return database;
}

void BM_OpenPersonSheet(benchmark::State &state)
{
    RecordsDatabase &d = recordsDatabase();
    const meta::TCustomBusiness &view = *d.demo.views->FindBusiness(QStringLiteral("PartyMember"));
    for (auto _ : state) {
        records::TInfoSheetData sheet(view);
        sheet.SetKey(d.person);
        int rows = 0;
        for (int i = 0; i < sheet.SetCount(); ++i)
            rows += sheet.Load(*d.demo.connection, i).RowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["sets"] = view.TableCount();
}
BENCHMARK(BM_OpenPersonSheet)->Unit(benchmark::kMillisecond);

// One item of a multi-record set: the row is found by its stored values.
void BM_SaveOneItem(benchmark::State &state)
{
    RecordsDatabase &d = recordsDatabase();
    const QString table = QString::fromLatin1(state.range(0) ? "A08" : "A01");
    const QString item = QString::fromLatin1(state.range(0) ? "A0854" : "A0124");
    records::TRecordSet set(*d.demo.model->FindTable(table), QStringLiteral("A0000"));
    set.Open(*d.demo.connection, d.person);
    if (set.RowCount() == 0) {
        state.SkipWithError("the person has no row in the set");
        return;
    }
    records::TRecordWriter writer(*d.demo.connection, {});
    int n = 0;
    for (auto _ : state) {
        set.SetValue(item, QStringLiteral("2001%1").arg(n++ % 10000, 4, 10, QLatin1Char('0')));
        writer.Post(set);
    }
    state.SetLabel(table.toStdString());
}
BENCHMARK(BM_SaveOneItem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
