/*
 * Reads the D16 workplace names of a unit; when it has none and its type is "711", it falls back
 * once to the unit named in its D0127.
 */
#include "membership/WorkplaceUnits.h"

#include "platform/Database.h"

namespace records {

namespace {

QStringList UnitNamesOf(db::Connection &connection, const QString &unitCode)
{
    QStringList names;
    db::Query query(connection, QStringLiteral("SELECT D1601A FROM D16 WHERE D0107 = :UNIT ORDER BY SORTID, D1601A"));
    query.bind({{QStringLiteral(":UNIT"), unitCode}}).exec();
    // Blank names are skipped, so a unit with only blank rows counts as having none and can take
    // the fallback.
    while (query.next())
        if (const QString name = query.value(0).toString().trimmed(); !name.isEmpty())
            names << name;
    return names;
}

} // namespace

QStringList WorkplaceUnitNames(db::Connection &connection, const QString &unitCode)
{
    const QString unit = unitCode.trimmed();
    if (unit.isEmpty())
        return {};
    QStringList names = UnitNamesOf(connection, unit);
    if (!names.isEmpty())
        return names;
    db::Query query(connection, QStringLiteral("SELECT D0121, D0127 FROM D01 WHERE D0107 = :UNIT"));
    query.bind({{QStringLiteral(":UNIT"), unit}}).exec();
    // The fallback goes one level only; any other type, or a missing unit, returns the empty list.
    if (query.next() && query.value(0).toString().trimmed() == QLatin1String("711"))
        return UnitNamesOf(connection, query.value(1).toString().trimmed());
    return names;
}

} // namespace records
