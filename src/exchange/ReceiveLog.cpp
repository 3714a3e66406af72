/*
 * Appends one row to the receive log, numbered one above the largest ID, inside the caller's
 * transaction.
 */
#include "exchange/ReceiveLog.h"

#include "platform/Database.h"

#include <QDate>

namespace exchange {

void LogReceive(db::Connection &connection)
{
    // coalesce lets an empty log yield 0, so the first row gets ID 1.
    const int id = connection.scalar(QStringLiteral("SELECT coalesce(max(ID), 0) FROM SYS_DATARECEIVE_INFO")).toInt();
    db::Query(connection, QStringLiteral("INSERT INTO SYS_DATARECEIVE_INFO(ID, RECEIVEDATE) VALUES (:ID, :DATE)"))
        .bind({{QStringLiteral(":ID"), id + 1},
            {QStringLiteral(":DATE"), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"))}})
        .exec();
}

} // namespace exchange
