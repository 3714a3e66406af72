/*
 * Lists the record tables that OS_TABLE assigns to the chosen business types and that also exist
 * as ordinary tables in the catalogue, ordered by business type and then name. Each name passes
 * through db::PlainName before it is returned.
 */
#include "maintenance/BusinessTables.h"

#include "platform/Database.h"
#include "platform/SqlName.h"

namespace maintenance {

QStringList businessTables(db::Connection &connection, TableKind kind)
{
    // Person selects types A and C, Unit selects D, and All selects all three.
    const QString businesses = kind == TableKind::Person ? QStringLiteral("'A', 'C'")
        : kind == TableKind::Unit                        ? QStringLiteral("'D'")
                                                         : QStringLiteral("'A', 'C', 'D'");
    // The catalogue view gives names in upper case, as the metadata stores them.
    db::Query query(connection,
        QStringLiteral("SELECT NAME FROM OS_TABLE, SYS_CATALOG.SYS_CLASS "
                       "WHERE trim(BUSINESSTYPE) IN (%1) AND upper(NAME) = RELNAME "
                       "AND RELKIND = 'r' ORDER BY BUSINESSTYPE, NAME")
            .arg(businesses));
    query.exec();
    QStringList tables;
    while (query.next())
        tables << db::PlainName(query.text(0), QStringLiteral("表名"));
    return tables;
}

} // namespace maintenance
