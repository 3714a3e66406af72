// A statement's rows read through a server-side cursor, a batch at a time,
// so a result of any size is never held whole in memory. Values are the
// server's own text, read straight from the native connection: an export
// writes them as they come, without a conversion per value.
#pragma once

#include <QByteArrayView>
#include <QString>

struct pg_conn;
struct pg_result;

namespace db {

class Connection;

class StatementCursor {
public:
    static constexpr int DefaultBatch = 2000;

    // Declares the cursor. A cursor lives only inside a transaction: without
    // one open on the connection this throws std::logic_error; a statement
    // the server refuses throws Error with its message.
    StatementCursor(Connection &connection, const QString &statement, int batch = DefaultBatch);
    ~StatementCursor();
    StatementCursor(const StatementCursor &) = delete;
    StatementCursor &operator=(const StatementCursor &) = delete;

    // The next row; false after the last. A batch the server fails to
    // deliver throws Error, so a failure is never taken for the end.
    bool next();
    int columnCount() const { return m_columns; }
    bool isNull(int column) const;
    // The value as the server writes it, UTF-8; empty for NULL.
    QByteArrayView text(int column) const;
    // A boolean column: its text is "t" or "f".
    bool isBoolean(int column) const;

private:
    // Runs a statement of the cursor; the result, or Error.
    pg_result *run(const QByteArray &statement, const QString &shown);
    void fetchBatch();

    pg_conn *m_native;
    QByteArray m_name;
    QByteArray m_fetch;
    pg_result *m_batch = nullptr;
    int m_batchSize;
    int m_columns = 0;
    int m_rowsInBatch = 0;
    int m_row = -1;
};

} // namespace db
