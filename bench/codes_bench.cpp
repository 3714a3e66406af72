// Opening the code tree picker: on the largest code table of the standard
// database, and on an organisation tree of 5,000 units. What is measured is
// everything the window does before it paints: reading the list (unless it
// is cached), building the tree and finding the current code.
#include "codes/CodePicker.h"
#include "platform/Database.h"
#include "support/TestCluster.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kUnits = 5000;
constexpr int kFanOut = 20;

// A database of its own, dropped when the benchmark ends.
class BenchDatabase {
public:
    BenchDatabase() : m_name(TestCluster::instance().createDatabase())
    {
        m_connection = std::make_unique<db::Connection>(TestCluster::instance().settings(m_name));
    }
    ~BenchDatabase()
    {
        m_connection.reset();
        TestCluster::instance().dropDatabase(m_name);
    }
    db::Connection &connection() { return *m_connection; }

private:
    QString m_name;
    std::unique_ptr<db::Connection> m_connection;
};

QString largestCodeTable(db::Connection &connection, int *codes)
{
    db::Query tables(connection, QStringLiteral("SELECT t.NAME FROM OS_TABLE t JOIN OS_BUSINESS b "
                                                "ON b.BUSINESSTYPE = t.BUSINESSTYPE WHERE b.ISCODEGROUP = 1"));
    tables.exec();
    QStringList names;
    while (tables.next())
        names << tables.text(0);
    QString largest;
    *codes = -1;
    for (const QString &name : names) {
        const int count = connection.scalar("SELECT COUNT(*) FROM " + name).toInt();
        if (count > *codes) {
            *codes = count;
            largest = name;
        }
    }
    return largest;
}

// Units in tree order: "001" and below it kFanOut children per unit, level
// by level; the units without children are branches (631).
QString insertUnitTree(db::Connection &connection)
{
    std::vector<QString> codes{QStringLiteral("001")};
    std::vector<QString> parents{QString()};
    for (std::size_t next = 0; codes.size() < std::size_t(kUnits); ++next)
        for (int child = 1; child <= kFanOut && codes.size() < std::size_t(kUnits); ++child) {
            codes.push_back(codes[next] + QStringLiteral(".%1").arg(child, 3, 10, QLatin1Char('0')));
            parents.push_back(codes[next]);
        }
    QSet<QString> hasChildren(parents.begin(), parents.end());
    db::Transaction transaction(connection);
    db::Query insert(connection, QStringLiteral("INSERT INTO D01 (D0107,D0101,D0121,D0123,D0127,SORTID) "
                                                "VALUES (:CODE,:NAME,:KIND,'1',:PARENT,:SORT)"));
    for (std::size_t i = 0; i < codes.size(); ++i)
        insert.bind({{":CODE", codes[i]},
                     {":NAME", QStringLiteral("第%1党组织").arg(i + 1)},
                     {":KIND", hasChildren.contains(codes[i]) ? QStringLiteral("611") : QStringLiteral("631")},
                     {":PARENT", parents[i]},
                     {":SORT", int(i + 1)}})
            .exec();
    transaction.commit();
    return codes.back();
}

void BM_OpenPickerOnLargestCodeTable(benchmark::State &state)
{
    const bool cached = state.range(0) != 0;
    BenchDatabase database;
    int codes = 0;
    const QString table = largestCodeTable(database.connection(), &codes);
    codes::TCodeTables shared(database.connection());
    for (auto _ : state) {
        codes::TCodeTables fresh(database.connection());
        codes::TCodePicker picker(cached ? shared : fresh);
        benchmark::DoNotOptimize(picker.Open(table, QStringLiteral("X"), {}, false, QStringLiteral("99")));
    }
    state.SetLabel((table + (cached ? " cached" : " first opening")).toStdString());
    state.counters["codes"] = codes;
}
BENCHMARK(BM_OpenPickerOnLargestCodeTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OpenPickerOnOrganisationTree(benchmark::State &state)
{
    BenchDatabase database;
    const QString deepest = insertUnitTree(database.connection());
    codes::TCodeTables tables(database.connection());
    int nodes = 0;
    for (auto _ : state) {
        codes::TCodePicker picker(tables);
        benchmark::DoNotOptimize(picker.Open(QStringLiteral("D01"), QStringLiteral("C0301"), {}, false, deepest));
        nodes = picker.Tree().NodeCount();
    }
    state.counters["units"] = nodes;
}
BENCHMARK(BM_OpenPickerOnOrganisationTree)->Unit(benchmark::kMillisecond);

} // namespace
