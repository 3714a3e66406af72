#include "platform/CopyOut.h"

#include "platform/Database.h"
#include "platform/LibpqError.h"

#include <libpq-fe.h>

namespace db {

namespace {

constexpr Oid kBoolOid = 16;

// One result of the statement that must have succeeded; cleared here.
void expectOk(PGconn *native, PGresult *result, ExecStatusType wanted, const QString &statement)
{
    const bool ok = PQresultStatus(result) == wanted;
    if (!ok) {
        const Error error = LibpqError(native, result, statement);
        PQclear(result);
        throw error;
    }
    PQclear(result);
}

// COPY's text format: a backslash escapes the characters that would end a
// value, a row or stand for NULL.
void unescape(const char *from, const char *end, QByteArray &to)
{
    to.clear();
    for (const char *c = from; c < end; ++c) {
        if (*c != '\\' || c + 1 == end) {
            to += *c;
            continue;
        }
        switch (*++c) {
        case 'n':
            to += '\n';
            break;
        case 'r':
            to += '\r';
            break;
        case 't':
            to += '\t';
            break;
        case 'b':
            to += '\b';
            break;
        case 'f':
            to += '\f';
            break;
        case 'v':
            to += '\v';
            break;
        default:
            to += *c;
            break;
        }
    }
}

} // namespace

CopyOut::CopyOut(Connection &connection, const QString &statement)
    : m_native(RequireNative(connection, QStringLiteral("to copy from"))), m_statement(statement)
{
    const QByteArray text = statement.toUtf8();
    // The columns' types, for the booleans, without running the statement.
    PGresult *described = PQprepare(m_native, "", text.constData(), 0, nullptr);
    expectOk(m_native, described, PGRES_COMMAND_OK, statement);
    described = PQdescribePrepared(m_native, "");
    if (PQresultStatus(described) != PGRES_COMMAND_OK) {
        const Error error = LibpqError(m_native, described, statement);
        PQclear(described);
        throw error;
    }
    for (int i = 0; i < PQnfields(described); ++i)
        m_boolean.push_back(PQftype(described, i) == kBoolOid);
    PQclear(described);
    m_values.resize(m_boolean.size());
    m_null.resize(m_boolean.size());

    // Through the extended protocol without parameters: the server takes
    // exactly one statement, and the literals' colons are never read as
    // parameter names.
    const QByteArray copy = "COPY (" + text + ") TO STDOUT";
    PGresult *started = PQexecParams(m_native, copy.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    expectOk(m_native, started, PGRES_COPY_OUT, statement);
    m_copying = true;
}

CopyOut::~CopyOut()
{
    if (!m_copying)
        return;
    // Stop the server sending, then read what it still sends up to the end.
    if (PGcancel *cancel = PQgetCancel(m_native)) {
        char message[256];
        PQcancel(cancel, message, sizeof message);
        PQfreeCancel(cancel);
    }
    char *row = nullptr;
    while (PQgetCopyData(m_native, &row, 0) > 0)
        PQfreemem(row);
    while (PGresult *result = PQgetResult(m_native))
        PQclear(result);
}

void CopyOut::finish()
{
    m_copying = false;
    PGresult *result = PQgetResult(m_native);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const Error error = ok ? Error(QString()) : LibpqError(m_native, result, m_statement);
    PQclear(result);
    while (PGresult *rest = PQgetResult(m_native))
        PQclear(rest);
    if (!ok)
        throw error;
}

bool CopyOut::next()
{
    if (!m_copying)
        return false;
    char *row = nullptr;
    const int length = PQgetCopyData(m_native, &row, 0);
    if (length < 0) {
        // -1: the copy is done, and its result tells how it ended.
        finish();
        return false;
    }
    // Tab-separated values, the row ended by a line feed.
    const char *from = row;
    const char *end = row + length - (length > 0 && row[length - 1] == '\n' ? 1 : 0);
    for (size_t column = 0; column < m_values.size(); ++column) {
        const char *tab = from;
        while (tab < end && *tab != '\t')
            ++tab;
        m_null[column] = tab - from == 2 && from[0] == '\\' && from[1] == 'N';
        if (m_null[column])
            m_values[column].clear();
        else
            unescape(from, tab, m_values[column]);
        from = tab + 1;
    }
    PQfreemem(row);
    return true;
}

} // namespace db
