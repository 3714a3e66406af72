/*
 * Turns libpq failures into db::Error and fetches the connection's libpq handle, throwing when
 * there is none.
 */
#include "platform/LibpqError.h"

#include <libpq-fe.h>

namespace db {

Error LibpqError(pg_conn *native, const pg_result *result, const QString &statement)
{
    const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(native));
    // Without a result there is no SQLSTATE, so the error's state is empty.
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return Error(message.trimmed(), QString::fromLatin1(state ? state : ""), statement);
}

pg_conn *RequireNative(Connection &connection, const QString &purpose)
{
    if (pg_conn *native = connection.native())
        return native;
    throw Error(QStringLiteral("no PostgreSQL connection %1").arg(purpose));
}

} // namespace db
