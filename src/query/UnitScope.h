// What belongs to a unit and its subtree: the one rule every search, list,
// roster, statistic, export, receive and repair uses. Codes are dotted
// sections, so 001.002 holds 001.002.003 but never 001.0021; a code is
// compared as text, never as a LIKE pattern, so "%" and "_" in it stand for
// themselves.
#pragma once

#include "query/SQLCondition.h"

#include <QString>

namespace db {
class Connection;
}

namespace query {

// "<column> is the unit <code> or lies below it", where code is a bound
// parameter or a quoted literal.
inline QString InSubtree(const QString &column, const QString &code = QStringLiteral(":CODE"))
{
    return QStringLiteral("(%1 = %2 OR starts_with(%1, %2 || '.'))").arg(column, code);
}

// The builder condition "the item is the unit or lies below it", bracketed
// and joined by AND. An empty code stands for every unit: the item is not
// empty.
std::shared_ptr<TSQLCondition> SubtreeCondition(meta::TDBField *codeItem, const QString &code);

// The trimmed code of an existing unit (D01); a code no unit has, a part of
// one among them, is refused with "党组织<code>不存在！".
QString ExistingUnitCode(db::Connection &connection, const QString &code);

} // namespace query
