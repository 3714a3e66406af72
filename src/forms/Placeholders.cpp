/*
 * Keeps a fixed list of sets in which a person or unit must always have a row, each with the
 * values that empty row gets besides the key, and inserts that row when a key has none left.
 * PlaceholderOf looks a set up in the list. InsertPlaceholderIfEmpty uses it, counts the key's
 * rows, and builds and runs one INSERT only when the count is zero.
 */
#include "forms/Placeholders.h"

#include "platform/Database.h"

#include <QStringList>
#include <array>

namespace records {

namespace {

const QString empty = QStringLiteral("");

// Built once on the first call and shared after that; only D16 and D30 also set SORTID to 1.
const std::array<TPlaceholderRow, 9> &placeholders()
{
    static const std::array<TPlaceholderRow, 9> rows{{
        {QStringLiteral("A02"), {{QStringLiteral("A0215"), empty}, {QStringLiteral("A0243"), empty}}},
        {QStringLiteral("A06"), {{QStringLiteral("A0624"), empty}, {QStringLiteral("A0631"), empty}}},
        {QStringLiteral("A08"), {{QStringLiteral("A0804"), empty}}},
        {QStringLiteral("A14"),
         {{QStringLiteral("A1404"), empty}, {QStringLiteral("A1407"), empty}, {QStringLiteral("A1407A"), empty}}},
        {QStringLiteral("A98"), {{QStringLiteral("A9801"), empty}}},
        {QStringLiteral("C06"), {{QStringLiteral("C0601"), empty}}},
        {QStringLiteral("D05"), {{QStringLiteral("D0501"), empty}, {QStringLiteral("D0507"), empty}}},
        {QStringLiteral("D16"), {{QStringLiteral("D1601A"), empty}, {QStringLiteral("SORTID"), 1}}},
        {QStringLiteral("D30"), {{QStringLiteral("D3004"), empty}, {QStringLiteral("SORTID"), 1}}},
    }};
    return rows;
}

} // namespace

std::optional<TPlaceholderRow> PlaceholderOf(const QString &table)
{
    // Matches the trimmed name regardless of case, so " a02" finds A02; the returned row carries
    // this list's spelling of the table.
    for (const auto &row : placeholders())
        if (row.table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            return row;
    return std::nullopt;
}

bool InsertPlaceholderIfEmpty(db::Connection &connection, const QString &table, const QString &keyField,
                              const QString &key)
{
    const auto row = PlaceholderOf(table);
    if (!row)
        return false;
    const QVariantMap keyParam{{QStringLiteral(":KEY"), key}};
    // The table and key field are placed into the statement text while the key is bound; the table
    // name used is the list's spelling.
    if (connection.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :KEY").arg(row->table, keyField), keyParam)
            .toInt() > 0)
        return false;
    QStringList names{keyField}, values{QStringLiteral(":KEY")};
    QVariantMap params = keyParam;
    // The key comes first, then the placeholder's items in the map's sorted order, each bound
    // under its own name: for D16 keyed by D0107 this gives INSERT INTO D16(D0107,D1601A,SORTID)
    // VALUES(:KEY,:D1601A,:SORTID).
    for (auto it = row->values.cbegin(); it != row->values.cend(); ++it) {
        names << it.key();
        values << QLatin1Char(':') + it.key();
        params.insert(values.last(), it.value());
    }
    db::Query(connection, QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                              .arg(row->table, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))))
        .bind(params)
        .exec();
    return true;
}

} // namespace records
