// What belongs to a unit and its subtree, as SQL over bound codes: the
// codes are parameters compared as text prefixes (never LIKE patterns), and
// a section boundary is required, so 001.002 never takes 001.0021.
#pragma once

#include <QString>

namespace exchange {

// "<column> lies in the subtree of <param>".
inline QString InSubtree(const QString &column, const QString &param = QStringLiteral(":CODE"))
{
    return QStringLiteral("(%1 = %2 OR starts_with(%1, %2 || '.'))").arg(column, param);
}

} // namespace exchange
