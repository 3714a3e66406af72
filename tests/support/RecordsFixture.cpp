/*
 * Test fixture over a fresh per-test database from DatabaseTest: SetUp fills it with a generated
 * demo population and then loads the run structure and code tables from that same connection. The
 * query helpers build SQL text around the table and column names they are given, and bind only the
 * key value. ColumnsOf turns a query builder's fields into "TABLE.ITEM" texts.
 */
#include "RecordsFixture.h"

#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "query/SQLField.h"
#include "demo/DemoData.h"

#include <QSqlRecord>

void RecordsTest::SetUp()
{
    // Must run first: db() only exists once the base fixture has created the database and its
    // connection.
    DatabaseTest::SetUp();
    DemoDataOptions options;
    options.units = 4;
    options.persons = 30;
    options.referenceDay = QDate(2024, 6, 1);
    // The population is generated before run.load and the code tables read the database.
    DemoDataGenerator(db()).generate(options);
    run.load(db());
    codeTables = std::make_unique<codes::TCodeTables>(db());
}

meta::TCustomBusiness &RecordsTest::View(const QString &name) const
{
    meta::TCustomBusiness *view = run.Views()->FindBusiness(name);
    EXPECT_NE(view, nullptr) << name.toStdString();
    return *view;
}

QString RecordsTest::Member(const QString &withRowsIn)
{
    // Only rows whose A0159 is '4' or '5' qualify; an empty withRowsIn adds no subquery, so any
    // such row will do.
    QString sql = QStringLiteral("SELECT A0000 FROM A01 WHERE A0159 IN ('4','5')");
    if (!withRowsIn.isEmpty())
        sql += QStringLiteral(" AND A0000 IN (SELECT A0000 FROM %1)").arg(withRowsIn);
    // Ordering by A0000 with LIMIT 1 picks the lowest qualifying key.
    return db().scalar(sql + QStringLiteral(" ORDER BY A0000 LIMIT 1")).toString();
}

QStringList RecordsTest::RowText(const QString &table, const QString &keyField, const QString &key)
{
    // Table and key column are spliced into the text, the key is bound; ordering by ctid returns
    // PostgreSQL's physical row order.
    db::Query q(db(), QStringLiteral("SELECT * FROM %1 WHERE %2 = :KEY ORDER BY ctid").arg(table, keyField));
    q.bind(QStringLiteral(":KEY"), key).exec();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        const QSqlRecord record = q.raw().record();
        for (int c = 0; c < record.count(); ++c)
            cells << record.fieldName(c).toUpper() + QLatin1Char('=') + q.value(c).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

int RecordsTest::RowCount(const QString &table, const QString &keyField, const QString &key)
{
    return db().scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :KEY").arg(table, keyField),
                       {{QStringLiteral(":KEY"), key}})
        .toInt();
}

QStringList ColumnsOf(const query::TSQLBuilder &builder)
{
    QStringList names;
    for (int i = 0; i < builder.FieldCount(); ++i)
        if (const meta::TDBField *field = builder.Field(i)->Field())
            names << field->Table()->Name.toUpper() + QLatin1Char('.') + field->FieldName.toUpper();
    return names;
}
