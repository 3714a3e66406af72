// The data files of a package, "<table>.xml": a table's rows as XML of our
// own. A schema lists the columns (name, type, nullability), then one row
// element per record holds each value as an attribute. An absent attribute
// is NULL, an empty one is ''; binary values are base64; line breaks and
// tabs are written as character references and so survive.
//
//   <RecordSet table="A01" version="1">
//     <Schema><Column name="A0000" attribute="A0000" type="string" nullable="0"/>...</Schema>
//     <Data><Row A0000="..." .../>...</Data>
//   </RecordSet>
#pragma once

#include "platform/CopyIn.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

namespace db {
class Connection;
}

namespace packages {

enum class TColumnType { String, Integer, Numeric, Boolean, Date, DateTime, Time, Binary };

struct TRecordSetColumn {
    QString Name;
    QString Attribute; // the attribute of the row elements that holds it
    TColumnType Type = TColumnType::String;
    bool Nullable = true;
};

// Writes the rows of statement (":NAME" parameters bound from params) to
// path, under the table name given. Replaces path only when the whole file
// was written; throws TPackageError or db::Error. Returns the row count.
qint64 WriteRecordSet(db::Connection &connection, const QString &table, const QString &statement,
    const QVariantMap &params, const QString &path);

// Every row of a table of the local database, with the catalog's
// nullability. The name must be a plain identifier of an existing table.
qint64 WriteTable(db::Connection &connection, const QString &table, const QString &path);

// Reads a data file row by row and gives the values by column name (any
// case). Values are text (binary columns a byte array); NULL is a null
// QVariant. Malformed files throw TPackageError naming the file and line.
class TRecordSetReader {
public:
    explicit TRecordSetReader(const QString &path);
    ~TRecordSetReader();

    QString Table() const { return m_table; }
    const QList<TRecordSetColumn> &Columns() const { return m_columns; }
    // The column's index, or -1.
    int ColumnIndex(const QString &name) const;

    // Moves to the next row; false after the last.
    bool Next();
    QVariant Value(int column) const { return m_values.value(column); }
    // The value of the named column; TPackageError when the file has no such column.
    QVariant Value(const QString &column) const;

private:
    [[noreturn]] void fail(const QString &what) const;

    QFile m_file;
    QXmlStreamReader m_xml;
    QString m_table;
    QList<TRecordSetColumn> m_columns;
    QHash<QString, int> m_byAttribute;
    QVariantList m_values;
    bool m_done = false;
};

// Appends every row of the file to the local table (a plain identifier that
// the local database has): file columns are matched to the table's columns
// by name, those the table lacks are skipped; the values go as text through
// one COPY, converted by the server with each column's type ('' for a column
// of another type than text is written as NULL), and the statement time-out
// is lifted for it. One transaction (a savepoint inside the caller's): a
// malformed file or a value the column refuses leaves the table as it was,
// with the server's message naming the row and column. Returns the rows
// added. rowLoaded, when given, is called with the count after each row read.
qint64 LoadRecordSet(db::Connection &connection, const QString &table, const QString &path,
    const std::function<void(qint64 rows)> &rowLoaded = {});

// True when the name can be a table name and a file name: a letter, then
// letters, digits and "_".
bool IsPlainTableName(const QString &name);

// The local table's name as the catalog spells it and its columns (a
// temporary table of the session first, as SQL finds it); throws
// TPackageError when the name is not plain or the table does not exist.
struct TLocalTable {
    QString Name;
    QStringList Columns;
    QHash<QString, bool> Nullable; // by lower-case column name
    QHash<QString, bool> Text; // by lower-case column name: a character type
};
TLocalTable LocalTable(db::Connection &connection, const QString &table);

// A data file's rows as COPY text for the columns a local table shares with
// it, made without the database (so on any thread), to be sent later by
// LoadCopyRows: reading a large file can go on while the connection works.
struct TCopyRows {
    QStringList Columns; // the local table's own names, quoted
    db::CopyText Text;
    qint64 Rows = 0;
};
// Throws TPackageError for a malformed file or one that shares no column.
TCopyRows CopyRowsOf(const TLocalTable &local, const QString &path);

// Appends rows made by CopyRowsOf for a table with those columns (a plain
// identifier of a local table, as for LoadRecordSet), the same way as
// LoadRecordSet and in a savepoint. Returns the rows added.
qint64 LoadCopyRows(db::Connection &connection, const QString &table, const TCopyRows &rows);

} // namespace packages
