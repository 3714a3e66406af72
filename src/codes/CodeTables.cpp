/*
 * Reads code lists through CodeSourceInfo and keeps unfiltered lists of non-organisation tables in
 * a cache keyed by upper-case name. FillSpelling writes pinyin initials into a table and then
 * drops its cache entry, so the next GetCodeDataSource reads the new values. The pinyin dictionary
 * is loaded on the first Dictionary call and kept after that.
 */
#include "codes/CodeTables.h"

#include "codes/CodeSource.h"
#include "platform/Database.h"

#include <utility>
#include <vector>

namespace codes {

TCodeListPtr TCodeTables::GetCodeDataSource(const QString &table, const QString &filter)
{
    // Filtered lists and every D table bypass the cache, so each such call queries the server
    // again.
    const bool cacheable = filter.trimmed().isEmpty() && !IsOrganisationSource(table);
    if (!cacheable)
        return load(table, filter);
    // "abc" and "ABC" share one entry, matching Invalidate and IsCached, which fold case the same
    // way.
    const QString key = table.toUpper();
    // QHash::value yields a null pointer for a missing key, which falls through to a fresh load.
    if (const TCodeListPtr cached = m_cache.value(key))
        return cached;
    TCodeListPtr list = load(table, filter);
    m_cache.insert(key, list);
    return list;
}

void TCodeTables::Invalidate(const QString &table)
{
    m_cache.remove(table.toUpper());
}

bool TCodeTables::IsCached(const QString &table) const
{
    return m_cache.contains(table.toUpper());
}

const TPinyinDictionary &TCodeTables::Dictionary()
{
    if (!m_dictionary)
        m_dictionary = TPinyinDictionary::Load(*m_connection);
    return *m_dictionary;
}

TCodeListPtr TCodeTables::load(const QString &table, const QString &filter)
{
    const TCodeSourceInfo source = CodeSourceInfo(table, filter);
    db::Query query(*m_connection, source.SelectSQL);
    // Only the B and A selects hold the placeholder; "%" with LIKE matches every row.
    if (source.SelectSQL.contains(QStringLiteral(":ParentID")))
        query.bind(QStringLiteral(":ParentID"), QStringLiteral("%"));
    query.exec();
    // A role the source lacks reads as an empty string, e.g. parent and kind for B tables.
    const auto column = [&query](const QString &name) {
        return name.isEmpty() ? QString() : query.text(name);
    };
    auto list = std::make_shared<TCodeList>();
    while (query.next()) {
        TCodeItem item{column(source.KeyField), column(source.DisplayField), column(source.SpellingField),
                       column(source.ParentField), column(source.KindField)};
        list->Append(std::move(item));
    }
    return list;
}

int TCodeTables::FillSpelling(const QString &table)
{
    CheckCodeTableName(table);
    const TPinyinDictionary &dictionary = Dictionary();
    db::Transaction transaction(*m_connection);
    // Only rows whose spelling is NULL or empty are read, so existing spellings are never
    // overwritten.
    db::Query rows(*m_connection, "SELECT CODE,CODE_NAME FROM " + table + " WHERE COALESCE(CODE_SPELLING,'') = ''");
    rows.exec();
    // Every row is read before the first UPDATE runs; names the dictionary yields no initials for
    // are neither written nor counted.
    std::vector<std::pair<QString, QString>> spellings; // code, initials
    while (rows.next()) {
        const QString spelling = dictionary.Initials(rows.text(1)).toUpper();
        if (!spelling.isEmpty())
            spellings.emplace_back(rows.value(0).toString(), spelling);
    }
    db::Query update(*m_connection, "UPDATE " + table + " SET CODE_SPELLING=:CODE_SPELLING WHERE CODE=:CODE");
    for (const auto &[code, spelling] : spellings)
        update.bind(QStringLiteral(":CODE_SPELLING"), spelling).bind(QStringLiteral(":CODE"), code).exec();
    transaction.commit();
    // Invalidated after the commit, so the cached list is dropped only once the new spellings are
    // stored.
    Invalidate(table);
    return int(spellings.size());
}

} // namespace codes
