/*
 * Wraps Qt SQL's PostgreSQL driver. Each Connection registers a QSqlDatabase under its own name,
 * opens it and sets its session, and every helper reaches it through that name. Transaction,
 * ReadOnlyTransaction and LongRunning change counters held in the Connection. They must end in the
 * reverse of the order they began, as scoped objects do. Every failure surfaces as db::Error,
 * carrying the server's message and the statement.
 */
#include "platform/Database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>

namespace db {

namespace {
// Numbers the names in Qt's connection registry ("tessaly-1", "tessaly-2", ...). It is atomic, so
// connections made on different threads never get the same name.
std::atomic<int> connectionSerial{0};

// The detail text is the message, followed by the statement on its own line when there is one.
QString describe(const QString &message, const QString &statement)
{
    return statement.isEmpty() ? message : message + QStringLiteral("\n") + statement;
}
} // namespace

Error::Error(const QString &message, const QString &sqlState, const QString &statement)
    : svc::TAppError(svc::TErrorKind::Database, message, sqlState, describe(message, statement)),
      m_statement(statement)
{
}

// The first non-empty text wins, in this order: the server's, then the driver's, then Qt's
// combined text. The driver's native error code is passed on as the SQLSTATE.
Error errorFrom(const QSqlError &error, const QString &statement)
{
    QString message = error.databaseText().trimmed();
    if (message.isEmpty())
        message = error.driverText().trimmed();
    if (message.isEmpty())
        message = error.text().trimmed();
    return Error(message, error.nativeErrorCode(), statement);
}

std::vector<QStringList> rowsAsText(Connection &connection, const QString &sql, const QVariantMap &params)
{
    Query query(connection, sql);
    query.bind(params).exec();
    std::vector<QStringList> result;
    // The column count is read once after exec. Every value goes through Query::text, so it is
    // trimmed and NULL becomes empty.
    const int columns = query.raw().record().count();
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << query.text(i);
        result.push_back(row);
    }
    return result;
}

Connection::Connection(const ConnectionSettings &settings)
    : m_settings(settings),
      m_name(QStringLiteral("tessaly-%1").arg(++connectionSerial))
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    database.setHostName(settings.host);
    database.setPort(settings.port);
    database.setDatabaseName(settings.database);
    database.setUserName(settings.user);
    database.setPassword(settings.password);
    database.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(settings.connectTimeoutSeconds));
    if (!database.open()) {
        const Error failure = errorFrom(database.lastError());
        // The local copy of the handle is dropped before removeDatabase, which expects no
        // QSqlDatabase for the name to remain in use.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw failure;
    }
    // Session settings are made after opening. LongRunning's destructor restores this same value.
    exec(QStringLiteral("SET statement_timeout = %1").arg(settings.statementTimeoutMs));
    // Notices ("... does not exist, skipping") are not for users' eyes.
    exec(QStringLiteral("SET client_min_messages = warning"));
}

Connection::~Connection()
{
    {
        // Scoped so that this copy of the handle is gone before removeDatabase below.
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        if (database.isOpen())
            database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

pg_conn *Connection::native() const
{
    // Under another driver, or a driver without a handle, the variant's type does not match and
    // null is returned. Otherwise the variant's storage holds the pointer itself.
    const QVariant native = handle().driver()->handle();
    const QByteArray type = native.typeName(); // "PGconn*" or "pg_conn*", as the driver registered it
    if (!native.isValid() || (type != "PGconn*" && type != "pg_conn*"))
        return nullptr;
    return *static_cast<pg_conn *const *>(native.constData());
}

bool Connection::isOpen() const
{
    return handle().isOpen();
}

void Connection::exec(const QString &sql)
{
    QSqlQuery query(handle());
    if (!query.exec(sql))
        throw errorFrom(query.lastError(), sql);
    // A text of several statements gives a result each, and exec judges
    // only the first: the statement that failed later is found here, with
    // its own message, before anything else runs in the aborted transaction.
    while (query.nextResult()) { }
    // Each later result is stepped through here. A statement that failed after the first leaves
    // its error in lastError.
    if (query.lastError().isValid())
        throw errorFrom(query.lastError(), sql);
}

QVariant Connection::scalar(const QString &sql, const QVariantMap &params)
{
    Query query(*this, sql);
    query.bind(params).exec();
    // An empty result gives an invalid variant, as does a NULL in the first row.
    return query.next() ? query.value(0) : QVariant();
}

bool Connection::tableExists(const QString &name)
{
    // A found row yields the integer 1, a valid variant. Both sides are lowercased, so "Pupils"
    // finds "pupils".
    return scalar(QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables "
                                 "WHERE schemaname = 'public' AND lower(tablename) = lower(:name)"),
                  {{QStringLiteral(":name"), name}})
        .isValid();
}

Query::Query(Connection &connection, const QString &sql)
    : m_sql(sql), m_query(connection.handle())
{
    // Rows are read once, front to back, so the driver need not keep earlier ones.
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw errorFrom(m_query.lastError(), sql);
}

Query &Query::bind(const QString &name, const QVariant &value)
{
    // A name with or without its colon binds the same placeholder: "ROLE" binds ":ROLE".
    m_query.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value);
    return *this;
}

Query &Query::bind(const QVariantMap &params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        bind(it.key(), it.value());
    return *this;
}

Query &Query::exec()
{
    if (!m_query.exec())
        throw errorFrom(m_query.lastError(), m_sql);
    return *this;
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    // At depth 0 this is a real transaction. Nested ones get savepoints sp_1, sp_2, ... from a
    // serial that only grows, so two savepoints on one connection never share a name.
    if (connection.m_depth == 0) {
        connection.exec(QStringLiteral("BEGIN"));
    } else {
        m_savepoint = QStringLiteral("sp_%1").arg(++connection.m_savepointSerial);
        connection.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    // The depth is counted only after the statement has succeeded. A constructor that throws runs
    // no destructor, so nothing would ever decrement it.
    ++connection.m_depth;
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            // A destructor must not throw, so a failed rollback is swallowed.
            rollback();
        } catch (...) {
            // The connection is gone; the server has dropped the transaction.
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_savepoint.isEmpty()) {
        // A failing COMMIT ends the transaction on the server all the same.
        m_done = true;
        // The depth is lowered before COMMIT runs, so it stays matched with the server even when
        // COMMIT throws.
        --m_connection.m_depth;
        m_connection.exec(QStringLiteral("COMMIT"));
        return;
    }
    // A release that fails leaves the savepoint to the destructor's rollback,
    // so that the enclosing transaction goes on.
    m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    // Marked done only after RELEASE succeeds.
    m_done = true;
    --m_connection.m_depth;
}

void Transaction::rollback()
{
    if (m_done)
        return;
    // Marked done first, so a failing rollback is not tried again by the destructor.
    m_done = true;
    --m_connection.m_depth;
    m_connection.exec(m_savepoint.isEmpty() ? QStringLiteral("ROLLBACK")
                                            : QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
}

namespace {
Connection &outermost(Connection &connection)
{
    // Runs in the member initializer, so the check comes before any BEGIN is sent.
    if (connection.transactionDepth() > 0)
        throw std::logic_error("a read-only transaction cannot be nested in another");
    return connection;
}
} // namespace

ReadOnlyTransaction::ReadOnlyTransaction(Connection &connection) : m_transaction(outermost(connection))
{
    // Sent right after BEGIN, before any other statement of the transaction, which is where
    // PostgreSQL accepts it.
    connection.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
}

// Nothing ever commits m_transaction, so its destructor always rolls back.
ReadOnlyTransaction::~ReadOnlyTransaction() = default; // the transaction rolls back

LongRunning::LongRunning(Connection &connection) : m_connection(connection)
{
    // Nested objects share a count. With two of them, the time-out is lifted at 0→1, nothing is
    // sent at 1→2 or 2→1, and the configured value returns only at 1→0.
    if (m_connection.m_longRunning++ == 0)
        m_connection.exec(QStringLiteral("SET statement_timeout = 0"));
}

LongRunning::~LongRunning()
{
    if (--m_connection.m_longRunning == 0) {
        try {
            // A failure to restore is swallowed, because this runs in a destructor.
            m_connection.exec(QStringLiteral("SET statement_timeout = %1")
                                  .arg(m_connection.m_settings.statementTimeoutMs));
        } catch (...) {
        }
    }
}

} // namespace db
