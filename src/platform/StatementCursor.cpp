/*
 * Reads a statement's rows through a server-side cursor on the native libpq connection taken from
 * the Qt driver. The constructor declares the cursor and fetches the first batch. next() walks the
 * current batch and fetches the following one while batches come back full, and the destructor
 * closes the cursor. Each cursor's name carries a process-wide serial, so two cursors open at once
 * never share a name.
 */
#include "platform/StatementCursor.h"

#include "platform/Database.h"

#include <QSqlDriver>
#include <algorithm>
#include <atomic>
#include <libpq-fe.h>
#include <stdexcept>

namespace db {

namespace {

// Atomic, so two cursors created at the same time still get distinct serials.
std::atomic<int> cursorSerial{0};

constexpr Oid kBoolOid = 16;

PGconn *nativeConnection(Connection &connection)
{
    const QVariant handle = connection.handle().driver()->handle();
    const QByteArray type = handle.typeName(); // as the driver registered it
    if (type != "PGconn*" && type != "pg_conn*")
        throw Error(QStringLiteral("no PostgreSQL connection for a cursor (%1)").arg(QLatin1String(type)));
    // The driver keeps the connection pointer inside the QVariant. It is read back as a PGconn
    // pointer only after the type name has matched.
    return *static_cast<PGconn *const *>(handle.constData());
}

} // namespace

StatementCursor::StatementCursor(Connection &connection, const QString &statement, int batch)
    : m_native(nativeConnection(connection)),
      m_name(QByteArrayLiteral("tessaly_rows_") + QByteArray::number(++cursorSerial)),
      m_batchSize(std::max(1, batch))
{
    if (connection.transactionDepth() == 0)
        throw std::logic_error("a statement cursor needs an open transaction");
    // Sent as text, not prepared: a DECLARE cannot be, and the statement's
    // literals may hold colons a parameter parser would take for names.
    PQclear(run(QByteArrayLiteral("DECLARE ") + m_name + QByteArrayLiteral(" NO SCROLL CURSOR FOR ")
                    + statement.toUtf8(),
                statement));
    // Built once so that each fetch reuses the text. With the default batch it reads "FETCH
    // FORWARD 2000 FROM tessaly_rows_N".
    m_fetch = QByteArrayLiteral("FETCH FORWARD ") + QByteArray::number(m_batchSize) + QByteArrayLiteral(" FROM ")
        + m_name;
    fetchBatch();
}

StatementCursor::~StatementCursor()
{
    PQclear(m_batch);
    // A failed transaction has closed it already and refuses the CLOSE; the
    // transaction's end closes it in any case.
    PQclear(PQexec(m_native, (QByteArrayLiteral("CLOSE ") + m_name).constData()));
}

pg_result *StatementCursor::run(const QByteArray &statement, const QString &shown)
{
    PGresult *result = PQexec(m_native, statement.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    // A null result means the connection itself failed, so the message comes from the connection
    // and there is no SQLSTATE.
    const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_native));
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    PQclear(result);
    throw Error(message.trimmed(), state, shown);
}

void StatementCursor::fetchBatch()
{
    PQclear(m_batch);
    // Cleared before run so that, if run throws, the destructor does not free the old batch a
    // second time.
    m_batch = nullptr;
    m_batch = run(m_fetch, QString::fromLatin1(m_fetch));
    m_columns = PQnfields(m_batch);
    m_rowsInBatch = PQntuples(m_batch);
    m_row = -1;
}

bool StatementCursor::next()
{
    while (true) {
        if (m_row + 1 < m_rowsInBatch) {
            ++m_row;
            return true;
        }
        // A short batch was the last one.
        if (m_rowsInBatch < m_batchSize)
            return false;
        fetchBatch();
    }
}

bool StatementCursor::isNull(int column) const { return PQgetisnull(m_batch, m_row, column) != 0; }

QByteArrayView StatementCursor::text(int column) const
{
    return {PQgetvalue(m_batch, m_row, column), qsizetype(PQgetlength(m_batch, m_row, column))};
}

bool StatementCursor::isBoolean(int column) const { return PQftype(m_batch, column) == kBoolOid; }

} // namespace db
