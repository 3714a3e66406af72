// A statement's rows streamed by COPY ... TO STDOUT over the native
// connection, a row at a time: a result of any size is never held whole in
// memory, the server may plan it in parallel (a cursor may not), and the
// values come as the server's own text without a conversion per value.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

struct pg_conn;

namespace db {

class Connection;

// While a copy runs its connection can serve no other statement: read what
// the rows will need before starting it.
class CopyOut {
public:
    // Starts the copy; a statement the server refuses throws Error with its
    // message.
    CopyOut(Connection &connection, const QString &statement);
    // A copy left unread is cancelled, so the connection can be used again.
    ~CopyOut();
    CopyOut(const CopyOut &) = delete;
    CopyOut &operator=(const CopyOut &) = delete;

    // The next row; false after the last. A failure of the server during
    // the copy throws Error, so a failure is never taken for the end.
    bool next();
    int columnCount() const { return int(m_boolean.size()); }
    bool isNull(int column) const { return m_null[size_t(column)]; }
    // The value as the server writes it, UTF-8; empty for NULL.
    QByteArrayView text(int column) const { return m_values[size_t(column)]; }
    // A boolean column: its text is "t" or "f".
    bool isBoolean(int column) const { return m_boolean[size_t(column)]; }

private:
    void finish();

    pg_conn *m_native;
    QString m_statement;
    std::vector<bool> m_boolean;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    bool m_copying = false;
};

} // namespace db
