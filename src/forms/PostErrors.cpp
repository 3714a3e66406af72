/*
 * Turns a SQLSTATE into the screen's wording through a two-entry table, choosing the host or the
 * set-window text; any other state gives an empty string, so the caller shows the database's own
 * message.
 */
#include "forms/PostErrors.h"

#include <array>

namespace records {

namespace {

struct Mapping {
    const char *sqlState;
    const char *host;
    const char *subSet;
};

constexpr std::array<Mapping, 2> mappings{{
    {"23502", "不能插入空行，请注意！", "不能插入空值！"}, // not-null violation
    {"23505", "输入重复！", "输入重复！"},                // unique violation
}};

} // namespace

QString PostErrorMessage(const QString &sqlState, TPostErrorTexts texts)
{
    for (const Mapping &m : mappings)
        if (sqlState == QLatin1String(m.sqlState))
            return QString::fromUtf8(texts == TPostErrorTexts::Host ? m.host : m.subSet);
    return {};
}

QString RowChangedMessage()
{
    return QStringLiteral("其它用户已改变了这条记录的值，请先刷新，再修改！");
}

} // namespace records
