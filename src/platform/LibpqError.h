// Errors of calls made on libpq's own connection (COPY, CALL with binary
// parameters): the server's message and SQLSTATE, as db::Error.
#pragma once

#include "platform/Database.h"

struct pg_result;

namespace db {

// The message and state of a failed result, or the connection's message
// when there is no result.
Error LibpqError(pg_conn *native, const pg_result *result, const QString &statement = {});

// libpq's connection under the driver; throws when it is not PostgreSQL's.
pg_conn *RequireNative(Connection &connection, const QString &purpose);

} // namespace db
