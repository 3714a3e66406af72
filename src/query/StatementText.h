// Text rules of generated statements: literals, numbers and lists written
// from typed values, protection markers around values while a statement is
// assembled, and the final pass that removes the markers and, on request,
// rewrites the statement to use the views VWA02 ... VWD05.
#pragma once

#include <QString>
#include <QStringList>

namespace query {

inline const QString kOpenMarker = QStringLiteral("[[[[");
inline const QString kCloseMarker = QStringLiteral("]]]]");

// The text of a literal between its quotes: every quote doubled, so typed
// text never ends the literal.
inline QString literalText(const QString &value)
{
    QString text = value;
    return text.replace(u'\'', QStringLiteral("''"));
}

// A plain decimal number (sign, digits, point, exponent), blanks around it
// allowed; what a numeric item's value must be before it is written bare.
bool isNumber(const QString &value);

// The entries of a typed list ("631,632", full-width commas too), trimmed,
// empty entries left out, or of a ready list as stored conditions hold it
// ("('01','02')": in brackets, each entry quoted, a quote doubled inside);
// an empty list yields one empty entry, so that "in" becomes a comparison
// with the empty text rather than invalid SQL.
QStringList listEntries(const QString &value);

// The last pass over an assembled text. Protection markers go: a quoted
// literal that begins and ends with them loses that pair, and a marked
// region outside literals (an SQL value) is kept as written. With views the
// rest is upper-cased and the sets A02, A06, A08, A14, A98, C06 and D05 are
// read through their views wherever they are named as tables; literals and
// marked SQL values are never changed.
QString finishStatement(QStringView text, bool useViews);

} // namespace query
