// The tests' own statement of "in the subtree of a unit", written apart from
// the code under test: the unit itself or any code that starts with the
// unit's code and a dot (so 001.002 never takes 001.0021).
#pragma once

#include <QString>

// "<column> lies in the subtree of the unit bound as <param>".
inline QString UnderUnit(const QString &column, const QString &param = QStringLiteral(":CODE"))
{
    return QStringLiteral("(%1 = %2 OR left(%1, length(%2) + 1) = %2 || '.')").arg(column, param);
}
