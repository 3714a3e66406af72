/*
 * Runs a statement the user typed inside a read-only transaction and copies its column details and
 * every row into memory. It also lists the installation's own tables from the PostgreSQL catalog,
 * writes a result's statement again as a record-set file, and sizes the grid's columns. TableName
 * picks the record-set file's table from the columns RunStatement collected.
 */
#include "updater/StatementResult.h"

#include "packages/RecordSetFile.h"
#include "platform/Database.h"
#include "platform/SqlName.h"

#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace updater {

QString TStatementResult::TableName() const
{
    QHash<QString, int> counts;
    QString best;
    // Columns with no source table are skipped. Because of that, counts[""] stays 0 while best is
    // still empty. A table replaces best only when its count becomes strictly greater, so on a tie
    // the table that reached the count first keeps it. Columns from a, b, b give a=1 (best a),
    // then b=1 (not above 1), then b=2 (best b).
    for (const TResultColumn &column : Columns)
        if (!column.Table.isEmpty() && ++counts[column.Table] > counts.value(best))
            best = column.Table;
    // An empty best, meaning no column had a table, goes to the same "Query" fallback as a name
    // db::IsPlainName rejects.
    return db::IsPlainName(best) ? best : QStringLiteral("Query");
}

QStringList UserTables(db::Connection &connection)
{
    QStringList tables;
    // relkind 'r' and 'p' are ordinary and partitioned tables. Every schema whose name starts with
    // pg_ is excluded, along with pg_catalog and information_schema.
    for (const QStringList &row : db::rowsAsText(connection,
             QStringLiteral("SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE c.relkind IN ('r', 'p') AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                            "AND n.nspname !~ '^pg_' ORDER BY n.nspname, c.relname")))
        tables.append(row.value(0) + u'.' + row.value(1));
    return tables;
}

TStatementResult RunStatement(db::Connection &connection, const QString &statement)
{
    TStatementResult result;
    result.Statement = statement;
    // The transaction object lives until the function returns, so the statement and every row
    // fetch happen inside it.
    db::ReadOnlyTransaction transaction(connection);
    QSqlQuery query(connection.handle());
    if (!query.exec(statement))
        throw db::errorFrom(query.lastError(), statement);
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        TResultColumn column;
        column.Name = field.name();
        column.Table = field.tableName();
        column.Binary = field.metaType() == QMetaType::fromType<QByteArray>();
        // Length is kept only for string columns. Every other type gets -1, which ColumnWidth
        // turns into the minimum width.
        column.Length = field.metaType() == QMetaType::fromType<QString>() ? field.length() : -1;
        result.Columns.append(column);
    }
    // All rows are loaded at once. No limit is applied to how many a statement returns.
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        result.Rows.append(row);
    }
    return result;
}

qint64 ExportRecordSet(db::Connection &connection, const TStatementResult &result, const QString &path)
{
    db::ReadOnlyTransaction transaction(connection);
    QString statement = result.Statement.trimmed();
    // Trailing semicolons are removed after trimming. "x;;" becomes "x", but "x; ;" becomes "x; "
    // because the space stops the loop.
    while (statement.endsWith(u';'))
        statement.chop(1);
    return packages::WriteRecordSet(connection, result.TableName(), statement, {}, path);
}

int ColumnWidth(const TResultColumn &column)
{
    // Length*2 is always even, so it never equals 39. The result is 40 for lengths 0 to 19, twice
    // the length from 20 to 60, and 120 above that. For example, length 30 gives 60 and length 80
    // gives 120.
    const int width = column.Length > 0 ? column.Length * 2 : 0;
    return width < 39 ? 40 : width > 120 ? 120 : width;
}

} // namespace updater
