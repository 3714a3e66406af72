/*
 * Checks and quotes names that go into statement text. IsPlainName decides whether a name is
 * plain, PlainName and ExistingTable throw a Refused error for a bad or missing name, and
 * QuotedName wraps a catalogue name in double quotes.
 */
#include "platform/SqlName.h"

#include "platform/AppError.h"
#include "platform/Database.h"

namespace db {

namespace {

constexpr qsizetype kLongestName = 63;

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

} // namespace

bool IsPlainName(QStringView name)
{
    // Only ASCII letters count, so a name such as "_x" or one starting with a non-Latin letter
    // fails here. An empty name fails on the first test.
    if (name.isEmpty() || name.size() > kLongestName || !isAsciiLetter(name.front()))
        return false;
    for (const QChar c : name)
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'_')
            return false;
    return true;
}

QString PlainName(const QString &name, const QString &what)
{
    if (!IsPlainName(name))
        throw svc::TAppError(svc::TErrorKind::Refused,
            QStringLiteral("%1“%2”不合法（只能以字母开头，由字母、数字和下划线组成），已拒绝使用").arg(what, name));
    return name;
}

QString QuotedName(const QString &name)
{
    // Each inner quote is doubled, so a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString ExistingTable(Connection &connection, const QString &name, const QString &what)
{
    PlainName(name, what);
    if (!connection.tableExists(name))
        throw svc::TAppError(svc::TErrorKind::Refused, QStringLiteral("%1“%2”不存在").arg(what, name));
    return name;
}

} // namespace db
