/*
 * Keeps code entries in append order, with a hash from each code to the index of its first entry,
 * and looks entries up by code or by typed text. Both typed lookups rank entries with matchRank,
 * from exact matches through prefixes to a name that contains the text.
 */
#include "codes/CodeList.h"

#include <limits>

namespace codes {

void TCodeList::Append(TCodeItem item)
{
    // An existing code keeps its old index; a new one maps to the index the item is about to get.
    // For example, appending A, B, A maps A to 0 and B to 1.
    m_index.insert(item.Code, m_index.value(item.Code, Count())); // first one wins
    m_items.push_back(std::move(item));
}

const TCodeItem *TCodeList::Find(const QString &code) const
{
    const int i = IndexOf(code);
    return i < 0 ? nullptr : &m_items[std::size_t(i)];
}

QString TCodeList::TextOf(const QString &code) const
{
    const TCodeItem *item = Find(code);
    return item ? item->Text : QString();
}

TCodeList TCodeList::Filtered(const QSet<QString> &codes) const
{
    TCodeList result;
    for (const TCodeItem &item : m_items)
        if (codes.contains(item.Code))
            result.Append(item);
    return result;
}

namespace {

// Lower is better; INT_MAX when the entry does not fit at all.
int matchRank(const TCodeItem &item, const QString &typed)
{
    constexpr auto ci = Qt::CaseInsensitive;
    const QString *fields[] = {&item.Code, &item.Text, &item.Spelling};
    // Ranks 0 to 2 are exact matches on code, name and spelling; 3 to 5 are prefixes in the same
    // order; 6 is a name that contains the text.
    for (int i = 0; i < 3; ++i)
        if (!fields[i]->isEmpty() && fields[i]->compare(typed, ci) == 0)
            return i;
    for (int i = 0; i < 3; ++i)
        if (fields[i]->startsWith(typed, ci))
            return 3 + i;
    if (item.Text.contains(typed, ci))
        return 6;
    return std::numeric_limits<int>::max();
}

} // namespace

int TCodeList::FindTyped(const QString &typed) const
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return -1;
    int best = -1;
    int bestRank = std::numeric_limits<int>::max();
    // Stops at the first rank-0 match, an exact code; among equal ranks the earliest entry is
    // kept.
    for (int i = 0; i < Count() && bestRank > 0; ++i) {
        const int rank = matchRank(m_items[std::size_t(i)], text);
        if (rank < bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    return best;
}

std::vector<int> TCodeList::MatchesOfTyped(const QString &typed) const
{
    const QString text = typed.trimmed();
    std::vector<int> best;
    if (text.isEmpty())
        return best;
    int bestRank = std::numeric_limits<int>::max();
    for (int i = 0; i < Count(); ++i) {
        const int rank = matchRank(m_items[std::size_t(i)], text);
        // Skips worse ranks and entries that do not fit; a better rank empties the list and starts
        // it again.
        if (rank > bestRank || rank == std::numeric_limits<int>::max())
            continue;
        if (rank < bestRank) {
            best.clear();
            bestRank = rank;
        }
        best.push_back(i);
    }
    return best;
}

} // namespace codes
