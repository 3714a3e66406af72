// What the file generation window shows and exports: the installation's
// tables, and the rows of a statement the user typed, read in a read-only
// transaction so that a typed statement cannot change the database.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Connection;
}

namespace updater {

struct TResultColumn {
    QString Name;
    QString Table; // the table the column comes from; empty for computed ones
    int Length = -1; // the declared length of a character column, else -1
    bool Binary = false;
};

struct TStatementResult {
    QString Statement;
    QList<TResultColumn> Columns;
    QList<QVariantList> Rows;

    // The table most columns come from, for the record-set file; "Query" when none.
    QString TableName() const;
};

// "schema.table" of every table outside the system's schemas, in order.
QStringList UserTables(db::Connection &connection);

// Runs one statement read-only; throws db::Error with the server's message.
TStatementResult RunStatement(db::Connection &connection, const QString &statement);

// Writes the result's statement again, read-only, as a record-set file: the
// form XmlData items load. Returns the rows written.
qint64 ExportRecordSet(db::Connection &connection, const TStatementResult &result, const QString &path);

// The grid's width of a column: twice its length, at least 40, at most 120.
int ColumnWidth(const TResultColumn &column);

} // namespace updater
