// The small database layer every subsystem uses: one connection, queries with
// ":NAME" parameters, and transactions that roll back unless committed.
#pragma once

#include "platform/AppError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>
#include <vector>

struct pg_conn;

namespace db {

struct ConnectionSettings {
    QString host = QStringLiteral("localhost");
    int port = 54321;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 5;
    // Time-out of ordinary statements; long work lifts it with LongRunning.
    int statementTimeoutMs = 10000;
    // Time-out of every statement whose text is stored in the database
    // (StoredStatements.h), whatever long work did to the other.
    int storedStatementTimeoutMs = 300000;
    // On a Unix socket (host is a folder): the operating system user the
    // server must run as, checked by libpq before anything is sent.
    QString requirePeer;
    // Server settings fixed at connection time (libpq "options", e.g.
    // "-c search_path=pg_catalog"); they outrank the database's and the
    // role's own settings.
    QString options;
};

// A failed database step: the server's message, its SQLSTATE and the statement.
class Error : public svc::TAppError {
public:
    Error(const QString &message, const QString &sqlState = {}, const QString &statement = {});
    QString statement() const { return m_statement; }

private:
    QString m_statement;
};

class Connection {
public:
    explicit Connection(const ConnectionSettings &settings);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const ConnectionSettings &settings() const { return m_settings; }
    QSqlDatabase handle() const;
    // libpq's own connection under the driver, for what Qt SQL cannot do
    // (COPY, cancel requests, password verifiers); null when the driver is
    // not PostgreSQL's.
    pg_conn *native() const;
    bool isOpen() const;

    // Runs one statement without parameters (DDL, maintenance).
    void exec(const QString &sql);
    // Value of the first column of the first row, or a null variant.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // True when a table (any case) exists in the public schema.
    bool tableExists(const QString &name);

    int transactionDepth() const { return m_depth; }

private:
    friend class Transaction;
    friend class LongRunning;
    ConnectionSettings m_settings;
    QString m_name;
    int m_depth = 0;
    int m_savepointSerial = 0;
    int m_longRunning = 0;
};

class Query {
public:
    Query(Connection &connection, const QString &sql);

    Query &bind(const QString &name, const QVariant &value);
    Query &bind(const QVariantMap &params);
    // Runs the statement; throws Error with the server's message.
    Query &exec();

    bool next() { return m_query.next(); }
    QVariant value(int column) const { return m_query.value(column); }
    QVariant value(const QString &column) const { return m_query.value(column); }
    // Column text trimmed of blanks; NULL reads as empty.
    QString text(int column) const { return m_query.value(column).toString().trimmed(); }
    QString text(const QString &column) const { return m_query.value(column).toString().trimmed(); }
    bool isNull(int column) const { return m_query.isNull(column); }
    int rowsAffected() const { return m_query.numRowsAffected(); }
    QSqlQuery &raw() { return m_query; }

private:
    QString m_sql;
    QSqlQuery m_query;
};

// Begins a transaction, or a savepoint when one is already open, so that
// changes compose: an inner failure rolls back only to its savepoint unless
// the caller lets the error escape further.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();

private:
    Connection &m_connection;
    QString m_savepoint;
    bool m_done = false;
};

// A transaction in which the server refuses every change: statements made
// from users' stored conditions run in one, so whatever text got into them
// cannot write. Only as the outermost transaction (std::logic_error inside
// another, which may have written already); ends with a rollback.
class ReadOnlyTransaction {
public:
    explicit ReadOnlyTransaction(Connection &connection);
    ~ReadOnlyTransaction();
    ReadOnlyTransaction(const ReadOnlyTransaction &) = delete;
    ReadOnlyTransaction &operator=(const ReadOnlyTransaction &) = delete;

private:
    Transaction m_transaction;
};

// Lifts the statement time-out for maintenance and long statistics runs.
class LongRunning {
public:
    explicit LongRunning(Connection &connection);
    ~LongRunning();

private:
    Connection &m_connection;
};

Error errorFrom(const QSqlError &error, const QString &statement = {});

// Every row of a statement, each column as trimmed text (NULL reads empty).
std::vector<QStringList> rowsAsText(Connection &connection, const QString &sql, const QVariantMap &params = {});

} // namespace db
