// Opening the member screen's list for the top unit (every member of the
// generated database) through the paged list model, against the whole list
// statement run as psql runs it. TESSALY_BENCH_PERSONS sets the size.
#include "DemoDatabase.h"
#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "query/SQLManager.h"
#include "forms/RecordListModel.h"

#include <QProcess>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <postgresql/libpq-fe.h>

namespace {

struct ListDatabase {
    ListDatabase() : demo(demoDatabase())
    {
        topUnit = demo.connection->scalar(QStringLiteral("SELECT MIN(D0107) FROM D01")).toString().trimmed();
        lastKey = [this] {
            records::TRecordListModel model(*demo.connection, nullptr);
            model.SetBuilder(memberList());
            model.WaitForCount();
            return demo.connection
                ->scalar(QStringLiteral("SELECT A0000 FROM (") + model.Statement()
                         + QStringLiteral(") AS LISTROWS OFFSET :N LIMIT 1"),
                         {{QStringLiteral(":N"), model.RecordCount() - 1}})
                .toString()
                .trimmed();
        }();
    }

    meta::TDBField *item(const char *table, const char *field) const
    {
        return demo.model->FindField(QString::fromLatin1(table), QString::fromLatin1(field));
    }

    // As the member screen lists a committee: members and members flowed in
    // of every unit under it, by unit, order number and name.
    query::TSQLBuilder memberList() const
    {
        query::TSQLBuilder builder =
            query::TSQLDBManager(*demo.connection, demo.views.get()).GetListBuilder(QStringLiteral("PartyMember"));
        auto status = std::make_shared<query::TSQLCondition>(item("A01", "A0159"));
        status->Operator = query::coIn;
        status->Value = QStringLiteral("4,5,7");
        builder.AddCondition(status);
        auto unit = std::make_shared<query::TSQLCondition>(item("D01", "D0107"));
        unit->Operator = query::coLeftContain;
        unit->Value = topUnit;
        builder.AddCondition(unit);
        for (const char *sortItem : {"A0160", "SORTID", "A0101"})
            builder.AddSort(std::make_shared<query::TSQLSort>(item("A01", sortItem)));
        return builder;
    }

    DemoDatabase &demo;
    QString topUnit;
    QString lastKey; // of the last row of the list
};

// One statement through psql with \timing on; 0 when psql fails.
double psqlMilliseconds(const db::ConnectionSettings &s, const QString &statement)
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), s.password);
    psql.setProcessEnvironment(env);
    psql.start(QStringLiteral("psql"),
               {QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port), QStringLiteral("-U"), s.user,
                QStringLiteral("-d"), s.database, QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-c"), QStringLiteral("\\timing on"), QStringLiteral("-c"), statement});
    if (!psql.waitForFinished(600000))
        return 0;
    const auto match =
        QRegularExpression(QStringLiteral("Time: ([0-9.]+) ms")).match(QString::fromUtf8(psql.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

ListDatabase &listDatabase()
{
    static ListDatabase database;
    return database;
}

// The list as a screen opens it: columns and the first page, shown while
// the count is still on its way.
void BM_OpenMemberListPaged(benchmark::State &state)
{
    ListDatabase &d = listDatabase();
    const query::TSQLBuilder builder = d.memberList();
    records::TRecordListModel model(*d.demo.connection, nullptr);
    for (auto _ : state) {
        model.SetBuilder(builder);
        state.PauseTiming();
        model.WaitForCount(); // not part of what the user waits for
        state.ResumeTiming();
    }
    state.counters["persons"] = double(d.demo.persons);
    state.counters["records"] = double(model.RecordCount());
    state.counters["rows_read"] = model.rowCount();
    // What the open asks of the server, run by psql: the count and the first page.
    state.counters["psql_count_ms"] =
        psqlMilliseconds(d.demo.settings, QStringLiteral("SELECT COUNT(*) FROM (") + model.Statement()
                                              + QStringLiteral(") AS LISTROWS"));
    state.counters["psql_page_ms"] =
        psqlMilliseconds(d.demo.settings, model.Statement() + QStringLiteral(" LIMIT %1").arg(model.rowCount()));
}
BENCHMARK(BM_OpenMemberListPaged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// From the open until the count has arrived on its own connection.
void BM_CountArrives(benchmark::State &state)
{
    ListDatabase &d = listDatabase();
    const query::TSQLBuilder builder = d.memberList();
    records::TRecordListModel model(*d.demo.connection, nullptr);
    for (auto _ : state) {
        model.SetBuilder(builder);
        model.WaitForCount();
    }
    state.counters["records"] = double(model.RecordCount());
    state.counters["psql_count_ms"] = psqlMilliseconds(d.demo.settings,
        QStringLiteral("SELECT COUNT(*) FROM (") + model.Statement() + QStringLiteral(") AS LISTROWS"));
}
BENCHMARK(BM_CountArrives)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// One further page below the first as the view scrolls.
void BM_FetchNextPage(benchmark::State &state)
{
    ListDatabase &d = listDatabase();
    records::TRecordListModel model(*d.demo.connection, nullptr);
    model.SetBuilder(d.memberList());
    for (auto _ : state) {
        state.PauseTiming();
        model.Refresh();
        state.ResumeTiming();
        model.fetchMore({});
    }
    state.counters["rows_read"] = model.rowCount();
}
BENCHMARK(BM_FetchNextPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Locating the last member: numbered on the server with the page around it.
void BM_LocateLastKey(benchmark::State &state)
{
    ListDatabase &d = listDatabase();
    records::TRecordListModel model(*d.demo.connection, nullptr);
    model.SetBuilder(d.memberList());
    int row = -1;
    for (auto _ : state) {
        state.PauseTiming();
        model.Refresh();
        state.ResumeTiming();
        row = model.LocateKey(d.lastKey);
    }
    state.counters["row"] = row;
    state.counters["rows_read"] = double(model.RowsRead());
    model.WaitForCount();
    if (row != model.RecordCount() - 1)
        state.SkipWithError("the last key was not found on the last row");
    // The floor: the last page of the ordered statement, which sorts it all.
    state.counters["psql_last_page_ms"] = psqlMilliseconds(d.demo.settings,
        model.Statement() + QStringLiteral(" LIMIT %1 OFFSET %2").arg(model.Fetch()).arg(model.RecordCount() - model.Fetch()));
}
BENCHMARK(BM_LocateLastKey)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The whole ordered list statement in one PQexec, every value read: what
// reading all rows at once costs at the least.
void BM_WholeListThroughLibpq(benchmark::State &state)
{
    ListDatabase &d = listDatabase();
    records::TRecordListModel model(*d.demo.connection, nullptr);
    model.SetBuilder(d.memberList());
    const QByteArray statement = model.Statement().toUtf8();
    const db::ConnectionSettings &s = d.demo.settings;
    const QByteArray port = QByteArray::number(s.port);
    const QByteArray values[] = {s.host.toUtf8(), port, s.database.toUtf8(), s.user.toUtf8(), s.password.toUtf8()};
    const char *keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char *texts[] = {values[0].constData(), values[1].constData(), values[2].constData(),
                           values[3].constData(), values[4].constData(), nullptr};
    PGconn *pg = PQconnectdbParams(keywords, texts, 0);
    if (PQstatus(pg) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(pg));
        PQfinish(pg);
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        PGresult *result = PQexec(pg, statement.constData());
        rows = PQntuples(result);
        qint64 bytes = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < PQnfields(result); ++c)
                bytes += PQgetlength(result, r, c);
        benchmark::DoNotOptimize(bytes);
        PQclear(result);
    }
    PQfinish(pg);
    state.counters["rows"] = rows;

    // The same statement through psql with \timing, once, for the record.
    state.counters["psql_ms"] = psqlMilliseconds(s, model.Statement());
}
BENCHMARK(BM_WholeListThroughLibpq)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace
