/*
 * Builds the database every benchmark shares, once per process. RequestedPersons picks the size.
 * The lambda creates a fresh database on the test cluster, fills it with generated demo data, runs
 * ANALYZE and loads the model and the views. Every caller gets the same object through
 * demoDatabase.
 */
#include "DemoDatabase.h"

#include "metadata/StructureManager.h"
#include "demo/DemoData.h"
#include "support/TestCluster.h"

#include <algorithm>

qint64 DemoDatabase::RequestedPersons()
{
    bool ok = false;
    // A missing, non-numeric, zero or negative value falls back to Persons.
    const qint64 requested = qEnvironmentVariable("TESSALY_BENCH_PERSONS").toLongLong(&ok);
    return ok && requested > 0 ? requested : Persons;
}

DemoDatabase &demoDatabase()
{
    static DemoDatabase database = [] {
        ensureCoreApplication();
        DemoDatabase d;
        TestCluster &cluster = TestCluster::instance();
        d.name = cluster.createDatabase();
        d.settings = cluster.settings(d.name);
        // A timeout of zero lets the long generation and benchmark statements run to the end.
        d.settings.statementTimeoutMs = 0;
        d.connection = std::make_unique<db::Connection>(d.settings);
        DemoDataOptions options;
        d.persons = DemoDatabase::RequestedPersons();
        // For example, 100,000 persons give 200 units, which is raised to 300, and 1,000,000
        // persons give 2,000.
        options.units = int(std::max<qint64>(300, d.persons / 500));
        options.persons = d.persons;
        DemoDataGenerator(*d.connection).generate(options);
        d.connection->exec(QStringLiteral("ANALYZE"));
        d.model = meta::TStructureDBManager(*d.connection).LoadStructure();
        d.views = meta::LoadCustomStructure(*d.connection, *d.model);
        return d;
    }();
    return database;
}
