/*
 * Builds the two-database fixture declared in the header. SetUp fills HIGH with demo data for 8
 * units and 80 persons, picks the root, a unit and its parent, chooses an outsider and gives it a
 * transfer target inside the unit, then creates an empty LOW database. TearDown closes LOW's
 * connection before dropping it. The dump helpers turn rows into sorted text lines so whole
 * databases, or one unit's scope, compare by list equality.
 */
#include "ExchangeFixture.h"

#include "demo/DemoData.h"
#include "query/UnitScope.h"

void ExchangeTest::SetUp()
{
    DatabaseTest::SetUp();
    DemoDataOptions options;
    options.units = 8;
    options.persons = 80;
    options.referenceDay = QDate(2024, 6, 1);
    DemoDataGenerator(high()).generate(options);
    run.load(high());
    // The root is the smallest unit code.
    root = high().scalar("SELECT min(D0107) FROM D01").toString();
    // The unit below the top with the most persons that still leaves some outside.
    unit = high()
               .scalar("SELECT d.D0107 FROM D01 d CROSS JOIN LATERAL (SELECT count(*) AS n FROM A01 "
                       "WHERE A0160 = d.D0107 OR A0160 LIKE d.D0107 || '.%') s "
                       "WHERE d.D0107 <> :R AND s.n < (SELECT count(*) FROM A01) ORDER BY s.n DESC, d.D0107 LIMIT 1",
                   {{":R", root}})
               .toString();
    parent = high().scalar("SELECT D0127 FROM D01 WHERE D0107 = :U", {{":U", unit}}).toString();
    // The unit must hold at least six persons.
    ASSERT_GT(Count(high(), "SELECT count(*) FROM A01 WHERE " + query::InSubtree("A0160"), unit), 5)
        << unit.toStdString();
    outsider = high()
                   .scalar("SELECT A0000 FROM A01 WHERE NOT " + query::InSubtree("A0160") + " ORDER BY A0000 LIMIT 1",
                       {{":CODE", unit}})
                   .toString();
    ASSERT_FALSE(outsider.isEmpty());
    // C03 is emptied so the outsider's row, with C0301 from A0160 and C0323 set to the unit, is
    // its only transfer.
    high().exec("DELETE FROM C03");
    db::Query(high(), "INSERT INTO C03 (A0000, C0301, C0323) SELECT A0000, A0160, :U FROM A01 WHERE A0000 = :P")
        .bind({{":U", unit}, {":P", outsider}})
        .exec();

    m_lowName = TestCluster::instance().createDatabase();
    m_low = std::make_unique<db::Connection>(TestCluster::instance().settings(m_lowName));
}

void ExchangeTest::TearDown()
{
    // PostgreSQL will not drop a database with an open connection, so LOW's connection is closed
    // first.
    m_low.reset();
    if (!m_lowName.isEmpty())
        TestCluster::instance().dropDatabase(m_lowName);
    DatabaseTest::TearDown();
}

QStringList ExchangeTest::OrderedDump(db::Connection &connection)
{
    QStringList lines;
    for (const QStringList &table : db::rowsAsText(connection,
             "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
             "AND table_type = 'BASE TABLE' ORDER BY 1"))
        for (const QStringList &row :
            db::rowsAsText(connection, QString("SELECT '%1' || t::text FROM \"%1\" t").arg(table.first())))
            lines << row.first();
    lines.sort();
    return lines;
}

QStringList ExchangeTest::ScopeDump(db::Connection &connection, const QStringList &tables, const QString &unit)
{
    QStringList lines;
    // A person is in scope by belonging to the unit's subtree or by having a C03 transfer target
    // inside it.
    const QString persons = "SELECT A01.A0000 FROM A01 LEFT JOIN C03 ON A01.A0000 = C03.A0000 WHERE "
        + query::InSubtree("A01.A0160") + " OR " + query::InSubtree("C03.C0323");
    for (const QString &table : tables) {
        // Tables whose names start with 'D' are filtered by unit code, the others by person.
        const QString where = table.startsWith('D') ? query::InSubtree("t.D0107") : "t.A0000 IN (" + persons + ")";
        for (const QStringList &row : db::rowsAsText(connection,
                 QString("SELECT '%1' || (to_jsonb(t) - 'd0127')::text FROM %1 t WHERE %2").arg(table, where),
                 {{":CODE", unit}}))
            lines << row.first();
    }
    lines.sort();
    return lines;
}

int ExchangeTest::Count(db::Connection &connection, const QString &sql, const QString &unit)
{
    // The unit is bound as :CODE, the placeholder the query must use.
    return connection.scalar(sql, {{":CODE", unit}}).toInt();
}
