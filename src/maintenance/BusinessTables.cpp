#include "maintenance/BusinessTables.h"

#include "platform/Database.h"

#include <QRegularExpression>

namespace maintenance {

QStringList businessTables(db::Connection &connection, TableKind kind)
{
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
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,29}$"));
    QStringList tables;
    while (query.next()) {
        const QString name = query.text(0);
        if (!plain.match(name).hasMatch())
            throw svc::TAppError(svc::TErrorKind::Refused, QStringLiteral("表名“%1”不是合法的名称").arg(name));
        tables << name;
    }
    return tables;
}

} // namespace maintenance
