#include "DemoDatabase.h"

#include "metadata/StructureManager.h"
#include "records/DemoData.h"
#include "support/TestCluster.h"

DemoDatabase &demoDatabase()
{
    static DemoDatabase database = [] {
        ensureCoreApplication();
        DemoDatabase d;
        TestCluster &cluster = TestCluster::instance();
        d.name = cluster.createDatabase();
        d.settings = cluster.settings(d.name);
        d.settings.statementTimeoutMs = 0;
        d.connection = std::make_unique<db::Connection>(d.settings);
        DemoDataOptions options;
        options.units = 300;
        options.persons = DemoDatabase::Persons;
        DemoDataGenerator(*d.connection).generate(options);
        d.connection->exec(QStringLiteral("ANALYZE"));
        d.model = meta::TStructureDBManager(*d.connection).LoadStructure();
        d.views = meta::LoadCustomStructure(*d.connection, *d.model);
        return d;
    }();
    return database;
}
