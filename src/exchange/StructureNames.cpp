/*
 * Turns a list of names into a bound IN condition, adding one parameter per name to the caller's
 * map.
 */
#include "exchange/StructureNames.h"

namespace exchange {

QString InNames(const QString &column, const QStringList &names, const QString &prefix, QVariantMap &params)
{
    // "IN ()" is not valid SQL, so an empty list becomes a condition that is always false.
    if (names.isEmpty())
        return QStringLiteral("(1 = 0)");
    QStringList markers;
    for (int i = 0; i < names.size(); ++i) {
        // For example, prefix "N" and three names give markers :N0, :N1 and :N2.
        const QString marker = QStringLiteral(":%1%2").arg(prefix).arg(i);
        params.insert(marker, names.at(i));
        markers << marker;
    }
    return QStringLiteral("(%1 IN (%2))").arg(column, markers.join(QLatin1Char(',')));
}

} // namespace exchange
