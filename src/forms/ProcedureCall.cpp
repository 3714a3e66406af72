/*
 * Builds "CALL name($1::text,…)" for the arguments, sends them as UTF-8 text through PQexecParams
 * on the connection's libpq handle, and turns any result other than success into a db::Error.
 */
#include "forms/ProcedureCall.h"

#include "platform/Database.h"
#include "platform/LibpqError.h"

#include <libpq-fe.h>
#include <vector>

namespace records {

void CallProcedure(db::Connection &connection, const QString &procedure, const QStringList &arguments)
{
    PGconn *pg = connection.native();
    if (!pg)
        throw db::Error(QStringLiteral("the database connection is not a PostgreSQL connection"));

    QStringList placeholders;
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    for (int i = 0; i < arguments.size(); ++i) {
        // Each parameter is cast to text, so the server can match the procedure even though no
        // parameter types are passed.
        placeholders << QStringLiteral("$%1::text").arg(i + 1);
        values.push_back(arguments[i].toUtf8());
    }
    for (const QByteArray &value : values)
        pointers.push_back(value.constData());
    const QString statement = QStringLiteral("CALL %1(%2)").arg(procedure, placeholders.join(QLatin1Char(',')));
    PGresult *result = PQexecParams(
        pg, statement.toUtf8().constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    // A procedure with output parameters answers with a row, so tuples also count as success.
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok) {
        // The error is built while the result still exists; the result is freed before the throw.
        const db::Error error = db::LibpqError(pg, result, statement);
        PQclear(result);
        throw error;
    }
    PQclear(result);
}

} // namespace records
