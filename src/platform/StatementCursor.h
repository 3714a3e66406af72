// A statement's rows read through a server-side cursor, a batch at a time,
// so a result of any size is never held whole in memory.
#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>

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
    int columnCount() const;
    QVariant value(int column) const { return m_batch.value(column); }
    bool isNull(int column) const { return m_batch.isNull(column); }

private:
    void fetchBatch();

    Connection &m_connection;
    QString m_name;
    QString m_fetch;
    QSqlQuery m_batch;
    int m_batchSize;
    int m_rowsInBatch = 0;
    bool m_lastBatch = false;
};

} // namespace db
