#include "platform/CopyIn.h"

#include "platform/Database.h"
#include "platform/LibpqError.h"

#include <libpq-fe.h>

namespace db {

namespace {

// libpq takes at most this much at a time.
constexpr qsizetype kPiece = 1 << 20;

} // namespace

CopyIn::CopyIn(Connection &connection, const QString &statement)
    : m_native(RequireNative(connection, QStringLiteral("to copy into"))), m_statement(statement)
{
    PGresult *started = PQexec(m_native, statement.toUtf8().constData());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        const Error error = LibpqError(m_native, started, statement);
        PQclear(started);
        // A statement that went another way than a copy may still have results.
        while (PGresult *rest = PQgetResult(m_native))
            PQclear(rest);
        throw error;
    }
    PQclear(started);
    m_copying = true;
}

CopyIn::~CopyIn()
{
    if (!m_copying)
        return;
    PQputCopyEnd(m_native, "the rows were not complete");
    while (PGresult *result = PQgetResult(m_native))
        PQclear(result);
}

void CopyText::separate()
{
    if (!m_firstField)
        m_buffer += '\t';
    m_firstField = false;
}

void CopyText::addNull()
{
    separate();
    m_buffer += "\\N";
}

void CopyText::add(QStringView text)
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

void CopyText::addBytes(QByteArrayView bytes)
{
    separate();
    // "\x" and hex digits; the backslash doubled for COPY.
    m_buffer += "\\\\x";
    m_buffer += bytes.toByteArray().toHex();
}

void CopyText::endRow()
{
    m_buffer += '\n';
    m_firstField = true;
}

void CopyIn::put(QByteArrayView rows)
{
    for (qsizetype at = 0; at < rows.size(); at += kPiece)
        if (PQputCopyData(m_native, rows.data() + at, int(std::min(kPiece, rows.size() - at))) != 1)
            fail();
}

void CopyIn::fail()
{
    const Error error = LibpqError(m_native, nullptr, m_statement);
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
        const Error error = LibpqError(m_native, failed, m_statement);
        PQclear(failed);
        throw error;
    }
}

} // namespace db
