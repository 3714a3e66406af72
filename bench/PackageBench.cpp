// A package of every person of the generated database (A01 with the
// education and post sets A08 and A98): made, then reopened with every value
// read, against the server writing the same rows with COPY ... TO.
#include "DemoDatabase.h"
#include "packages/Package.h"
#include "packages/RecordSetFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <postgresql/libpq-fe.h>

namespace {

// The three tables that are packed, reopened and copied; all three benchmarks walk them in this
// order.
const QStringList kTables = {QStringLiteral("A01"), QStringLiteral("A08"), QStringLiteral("A98")};

QString packagePath()
{
    // The folder is static, so the package that BM_PackPersons saves is still there when
    // BM_ReopenPersons opens it later in the same run.
    static QTemporaryDir folder;
    return folder.filePath(QStringLiteral("persons.rar"));
}

void BM_PackPersons(benchmark::State &state)
{
    DemoDatabase &demo = demoDatabase();
    qint64 rows = 0;
    for (auto _ : state) {
        // The count is reset each time, so the counter shows the rows of one package rather than
        // the sum over three iterations.
        rows = 0;
        packages::TPackageWriter writer;
        for (const QString &table : kTables)
            rows += writer.AddTable(*demo.connection, table);
        writer.Save(packages::TPackageInfo(), packagePath());
    }
    state.counters["rows"] = double(rows);
    // This reads whatever file sits at the path after the last iteration.
    state.counters["package_MB"] = double(QFile(packagePath()).size()) / 1e6;
}
BENCHMARK(BM_PackPersons)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReopenPersons(benchmark::State &state)
{
    // This depends on run order. If BM_PackPersons was filtered out, there is no package, and the
    // benchmark is skipped instead of failing.
    if (!QFile::exists(packagePath())) {
        state.SkipWithError("run BM_PackPersons first");
        return;
    }
    qint64 rows = 0;
    // The character count is never reset and is never reported. It only stops the value reads from
    // being optimised away.
    qint64 characters = 0;
    for (auto _ : state) {
        rows = 0;
        const packages::TOpenedPackage package(packagePath());
        for (const QString &table : package.Tables()) {
            packages::TRecordSetReader reader(package.DataFile(table));
            while (reader.Next()) {
                ++rows;
                for (int c = 0; c < reader.Columns().size(); ++c)
                    characters += reader.Value(c).toString().size();
            }
        }
    }
    state.counters["rows"] = double(rows);
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(BM_ReopenPersons)->Unit(benchmark::kMillisecond)->Iterations(3);

// The server's own bulk export of the same rows, written to a file.
void BM_CopyToPersons(benchmark::State &state)
{
    DemoDatabase &demo = demoDatabase();
    const db::ConnectionSettings &s = demo.settings;
    const QByteArray host = s.host.toUtf8(), port = QByteArray::number(s.port), name = s.database.toUtf8(),
                     user = s.user.toUtf8(), password = s.password.toUtf8();
    const char *keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char *values[] = {
        host.constData(), port.constData(), name.constData(), user.constData(), password.constData(), nullptr};
    PGconn *pg = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(pg) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pg));
        PQfinish(pg);
        return;
    }
    // The copies go to a folder owned by this benchmark, which is removed when the function
    // returns.
    QTemporaryDir folder;
    qint64 bytes = 0;
    for (auto _ : state) {
        // The count is reset each time, so copy_MB is one pass over the three tables.
        bytes = 0;
        for (const QString &table : kTables) {
            QFile out(QDir(folder.path()).filePath(table + QStringLiteral(".copy")));
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            const QByteArray copy = "COPY " + table.toLatin1() + " TO STDOUT";
            // The result of the COPY command is cleared at once; the rows themselves arrive
            // through PQgetCopyData.
            PQclear(PQexec(pg, copy.constData()));
            char *buffer = nullptr;
            int n = 0;
            // With async set to 0, the call blocks until a row arrives. It returns -1 when the
            // copy is done and -2 on error, and both end the loop.
            while ((n = PQgetCopyData(pg, &buffer, 0)) > 0) {
                out.write(buffer, n);
                bytes += n;
                PQfreemem(buffer);
            }
            // Reading the final command result frees the connection for the next table's COPY.
            PQclear(PQgetResult(pg));
        }
    }
    PQfinish(pg);
    state.counters["copy_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_CopyToPersons)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
