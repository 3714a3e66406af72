#include "platform/CopyIn.h"

#include "platform/Database.h"

#include <libpq-fe.h>

namespace db {

namespace {

// Sent to the server in pieces of about this size while rows are added.
constexpr qsizetype kChunk = 1 << 18;

PGconn *nativeConnection(Connection &connection)
{
    if (PGconn *native = connection.native())
        return native;
    throw Error(QStringLiteral("no PostgreSQL connection to copy into"));
}

Error errorOf(PGconn *native, PGresult *result, const QString &statement)
{
    const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(native));
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return Error(message.trimmed(), QString::fromLatin1(state ? state : ""), statement);
}

} // namespace

CopyIn::CopyIn(Connection &connection, const QString &statement)
    : m_native(nativeConnection(connection)), m_statement(statement)
{
    PGresult *started = PQexec(m_native, statement.toUtf8().constData());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        const Error error = errorOf(m_native, started, statement);
        PQclear(started);
        // A statement that went another way than a copy may still have results.
        while (PGresult *rest = PQgetResult(m_native))
            PQclear(rest);
        throw error;
    }
    PQclear(started);
    m_copying = true;
    m_buffer.reserve(kChunk + kChunk / 4);
}

CopyIn::~CopyIn()
{
    if (!m_copying)
        return;
    PQputCopyEnd(m_native, "the rows were not complete");
    while (PGresult *result = PQgetResult(m_native))
        PQclear(result);
}

void CopyIn::separate()
{
    if (!m_firstField)
        m_buffer += '\t';
    m_firstField = false;
}

void CopyIn::addNull()
{
    separate();
    m_buffer += "\\N";
}

void CopyIn::add(QStringView text)
{
    separate();
    const QByteArray utf8 = text.toUtf8();
    // A backslash, and the characters that would end a value or a row,
    // are escaped; no other byte of UTF-8 can be one of them.
    const char *from = utf8.constData();
    const char *const end = from + utf8.size();
    for (const char *c = from; c < end; ++c) {
        const char *escape = nullptr;
        switch (*c) {
        case '\\':
            escape = "\\\\";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            continue;
        }
        m_buffer.append(from, c - from);
        m_buffer += escape;
        from = c + 1;
    }
    m_buffer.append(from, end - from);
}

void CopyIn::addBytes(QByteArrayView bytes)
{
    separate();
    // "\x" and hex digits; the backslash doubled for COPY.
    m_buffer += "\\\\x";
    m_buffer += bytes.toByteArray().toHex();
}

void CopyIn::endRow()
{
    m_buffer += '\n';
    m_firstField = true;
    if (m_buffer.size() >= kChunk)
        send(false);
}

void CopyIn::send(bool all)
{
    if (!all && m_buffer.size() < kChunk)
        return;
    if (!m_buffer.isEmpty() && PQputCopyData(m_native, m_buffer.constData(), int(m_buffer.size())) != 1)
        fail();
    m_buffer.clear();
}

void CopyIn::fail()
{
    const Error error = errorOf(m_native, nullptr, m_statement);
    m_copying = false;
    PQputCopyEnd(m_native, "the rows could not be sent");
    while (PGresult *result = PQgetResult(m_native))
        PQclear(result);
    throw error;
}

void CopyIn::finish()
{
    if (!m_copying)
        return;
    send(true);
    if (PQputCopyEnd(m_native, nullptr) != 1)
        fail();
    m_copying = false;
    // The copy's own result tells whether the server took every row.
    PGresult *failed = nullptr;
    while (PGresult *result = PQgetResult(m_native)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed)
            failed = result;
        else
            PQclear(result);
    }
    if (failed) {
        const Error error = errorOf(m_native, failed, m_statement);
        PQclear(failed);
        throw error;
    }
}

} // namespace db
