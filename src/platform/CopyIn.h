// Rows streamed into a table by COPY ... FROM STDIN over the native
// connection: one statement for any number of rows, values sent as text in
// COPY's own format, so the server converts and checks each value with the
// column type's input exactly as it would a bound text parameter, without a
// round trip or a parsed statement per batch of rows.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

struct pg_conn;

namespace db {

class Connection;

// Rows in COPY's text format, built apart from any connection (on any
// thread) and sent by CopyIn.
class CopyText {
public:
    void addNull();
    void add(QStringView text);
    // A bytea value in the server's hex form.
    void addBytes(QByteArrayView bytes);
    void endRow();

    const QByteArray &data() const { return m_buffer; }
    qsizetype size() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    void separate();

    QByteArray m_buffer;
    bool m_firstField = true;
};

// While a copy runs its connection can serve no other statement.
class CopyIn {
public:
    // Starts the copy (statement: "COPY table (columns) FROM STDIN"); a
    // statement the server refuses throws Error with its message. The
    // statement time-out counts the whole copy: lift it (LongRunning) for a
    // copy that may be long.
    CopyIn(Connection &connection, const QString &statement);
    // A copy not finished is ended with a failure, so the server keeps none
    // of its rows (the surrounding transaction is then aborted) and the
    // connection can be used again.
    ~CopyIn();
    CopyIn(const CopyIn &) = delete;
    CopyIn &operator=(const CopyIn &) = delete;

    // Sends whole rows, sent as they come or in pieces of some size.
    void put(QByteArrayView rows);

    // Sends what is left and ends the copy; a value the server refused, or
    // any other failure of the copy, throws Error with the server's message
    // (which names the row and the column).
    void finish();

private:
    [[noreturn]] void fail();

    pg_conn *m_native;
    QString m_statement;
    bool m_copying = false;
};

} // namespace db
