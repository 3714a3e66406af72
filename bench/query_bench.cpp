// A member search on a generated database of 100,000 persons: what the
// program adds (composing the search, building the statement, reading the
// rows and writing CSV) against the same statement run straight through
// libpq, the client library psql uses.
#include "DemoDatabase.h"
#include "metadata/CustomStructure.h"
#include "metadata/StructureManager.h"
#include "query/SQLManager.h"
#include "query/SearchJob.h"
#include "demo/DemoData.h"
#include "support/TestCluster.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <postgresql/libpq-fe.h>

namespace {

// The shared demo database plus what the searches need, found once.
struct SearchDatabase {
    SearchDatabase() : demo(demoDatabase())
    {
        db::Connection *connection = demo.connection.get();
        // The unit with the most members.
        unit = connection
                   ->scalar(QStringLiteral("SELECT A0160 FROM A01 WHERE A0159 IN ('4','5') GROUP BY A0160 "
                                           "ORDER BY COUNT(*) DESC LIMIT 1"))
                   .toString();
        topUnit = connection->scalar(QStringLiteral("SELECT MIN(D0107) FROM D01")).toString();
        request.Business = QStringLiteral("PartyMember");
        request.Unit = unit;
        request.Where = {QStringLiteral("A0104 coEqual 1")};
        request.CodeTexts = true;
        query::TSQLDBManager manager(*connection, demo.views.get());
        columns = std::make_unique<query::TSQLBuilder>(query::SearchColumns(manager, *demo.views, request));
    }

    DemoDatabase &demo;
    QString unit;    // the unit with the most members
    QString topUnit; // the whole tree
    query::TSearchRequest request;
    // The list columns, read once as a management screen does.
    std::unique_ptr<query::TSQLBuilder> columns;
};

SearchDatabase &searchDatabase()
{
    static SearchDatabase database;
    return database;
}

QString statementOf(SearchDatabase &d)
{
    query::TSQLDBManager manager(*d.demo.connection, d.demo.views.get());
    query::TSQLBuilder builder = query::ComposeSearch(*d.columns, manager, *d.demo.views, d.request, [](const QString &) {});
    return builder.GetSQL(d.request.CodeTexts, true, true);
}

void BM_BuildSearchStatement(benchmark::State &state)
{
    SearchDatabase &d = searchDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(statementOf(d));
}
BENCHMARK(BM_BuildSearchStatement)->Unit(benchmark::kMillisecond);

// The program's search: compose, build, run through Qt SQL, write CSV.
qint64 searchThroughProgram(SearchDatabase &d)
{
    query::TSQLDBManager manager(*d.demo.connection, d.demo.views.get());
    query::TSQLBuilder builder = query::ComposeSearch(*d.columns, manager, *d.demo.views, d.request, [](const QString &) {});
    const QString statement = builder.GetSQL(d.request.CodeTexts, true, true);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    return query::WriteCsv(*d.demo.connection, statement, query::FieldCaptions(builder), out);
}

// The same statement as psql runs it: one PQexec, every value read.
int searchThroughLibpq(PGconn *pg, const QByteArray &statement)
{
    PGresult *result = PQexec(pg, statement.constData());
    const int rows = PQntuples(result);
    size_t bytes = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < PQnfields(result); ++c)
            bytes += strlen(PQgetvalue(result, r, c));
    benchmark::DoNotOptimize(bytes);
    PQclear(result);
    return rows;
}

// Both ways in turns, so that the load of the machine falls on both alike;
// the counters give each way's mean time and the program's overhead.
// Argument 0: the largest unit; 1: the whole tree (a large result).
void BM_SearchProgramVersusLibpq(benchmark::State &state)
{
    SearchDatabase &d = searchDatabase();
    d.request.Unit = state.range(0) == 0 ? d.unit : d.topUnit;
    const QByteArray statement = statementOf(d).toUtf8();
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                    .arg(d.demo.settings.host)
                                    .arg(d.demo.settings.port)
                                    .arg(d.demo.settings.database, d.demo.settings.user, d.demo.settings.password)
                                    .toUtf8();
    PGconn *pg = PQconnectdb(conninfo.constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pg));
        PQfinish(pg);
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration program{}, direct{};
    qint64 programRows = 0;
    int directRows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        programRows = searchThroughProgram(d);
        const auto t1 = Clock::now();
        directRows = searchThroughLibpq(pg, statement);
        direct += Clock::now() - t1;
        program += t1 - t0;
    }
    PQfinish(pg);
    const double n = double(state.iterations());
    const double programMs = std::chrono::duration<double, std::milli>(program).count() / n;
    const double directMs = std::chrono::duration<double, std::milli>(direct).count() / n;
    state.counters["program_ms"] = programMs;
    state.counters["libpq_ms"] = directMs;
    state.counters["overhead_pct"] = 100.0 * (programMs - directMs) / directMs;
    state.counters["rows"] = double(programRows);
    if (programRows != directRows)
        state.SkipWithError("the two ways found different row counts");
}
BENCHMARK(BM_SearchProgramVersusLibpq)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5);

} // namespace
