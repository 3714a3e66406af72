/*
 * Numbers predicates, groups the mutually exclusive ones into indexes, and lays each index out as
 * a bit field inside 62-bit words, so that one SQL expression per word yields a grouping key. Add
 * registers each distinct predicate text once. Finish builds the indexes and each predicate's
 * place. WordExpression and Holds read that layout, so they need Finish called after the last Add.
 */
#include "statistics/GroupKeys.h"

#include <algorithm>
#include <bit>

namespace stats {

namespace {
// Bits of a word; the sign bit stays clear.
constexpr int kBitsPerWord = 62;
} // namespace

int TGroupKeys::Add(const QString &predicate, const TPredicateShape &shape)
{
    // Empty predicates get -1, which Holds treats as always true. A repeated text returns its
    // first number and keeps its first shape.
    if (predicate.isEmpty())
        return -1;
    const auto [at, added] = m_numbers.emplace(predicate, int(m_predicates.size()));
    if (added)
        m_predicates.push_back({predicate, shape});
    return at->second;
}

void TGroupKeys::Finish()
{
    m_indexes.clear();
    m_places.assign(m_predicates.size(), {0, 0});
    for (int number = 0; number < int(m_predicates.size()); ++number) {
        const TPredicateShape &shape = m_predicates[size_t(number)].Shape;
        // Grouping is greedy: a predicate joins the first index whose members are all exclusive of
        // it, or else opens a new index.
        auto joined = std::find_if(m_indexes.begin(), m_indexes.end(), [&](const TIndex &index) {
            return std::all_of(index.Members.begin(), index.Members.end(),
                [&](int member) { return Exclusive(m_predicates[size_t(member)].Shape, shape); });
        });
        if (joined == m_indexes.end())
            joined = m_indexes.insert(m_indexes.end(), TIndex{});
        joined->Members.push_back(number);
    }
    int word = 0, used = 0;
    for (size_t at = 0; at < m_indexes.size(); ++at) {
        TIndex &index = m_indexes[at];
        // Two complementary members mean exactly one holds, so only the first is tested in SQL and
        // the second becomes the ELSE.
        index.Complete = index.Members.size() == 2
            && Complementary(
                m_predicates[size_t(index.Members[0])].Shape, m_predicates[size_t(index.Members[1])].Shape);
        // Codes run from 1 to n, with 0 for none, so a field needs bit_width(n) bits: 3 members
        // need 2 bits and 4 need 3.
        index.Width = std::bit_width(index.Members.size());
        // A field never straddles two words: if it would pass 62 bits, it starts the next word at
        // shift 0.
        if (used + index.Width > kBitsPerWord) {
            ++word;
            used = 0;
        }
        index.Word = word;
        index.Shift = used;
        used += index.Width;
        for (size_t code = 0; code < index.Members.size(); ++code)
            m_places[size_t(index.Members[code])] = {int(at), int(code) + 1};
    }
    m_words = m_indexes.empty() ? 0 : word + 1;
}

QString TGroupKeys::indexExpression(const TIndex &index) const
{
    // The member at position k gets code k + 1 shifted into place; with shift 4, the second member
    // gives 2 << 4 = 32.
    auto code = [&](size_t at) { return QStringLiteral("%1::BIGINT").arg(qint64(at + 1) << index.Shift); };
    QString expression = QStringLiteral("CASE");
    const size_t asked = index.Complete ? 1 : index.Members.size();
    for (size_t at = 0; at < asked; ++at)
        expression += QStringLiteral(" WHEN (%1) THEN %2").arg(m_predicates[size_t(index.Members[at])].Text, code(at));
    // A complete index's ELSE is the second member's code; otherwise 0 means no member matched.
    return expression + QStringLiteral(" ELSE %1 END").arg(index.Complete ? code(1) : QStringLiteral("0"));
}

QString TGroupKeys::WordExpression(int word) const
{
    QStringList terms;
    for (const TIndex &index : m_indexes)
        if (index.Word == word)
            terms << indexExpression(index);
    // The fields of one word never overlap, so adding their CASE values is the same as or-ing
    // them.
    return u'(' + terms.join(QStringLiteral(" + ")) + u')';
}

bool TGroupKeys::Holds(const std::vector<qint64> &words, int number) const
{
    if (number < 0)
        return true;
    const auto [at, code] = m_places[size_t(number)];
    const TIndex &index = m_indexes[size_t(at)];
    // Extracts the index's field from its word and compares it with the predicate's code. words
    // must hold the evaluated WordExpression of every word.
    return (words[size_t(index.Word)] >> index.Shift & ((qint64(1) << index.Width) - 1)) == code;
}

} // namespace stats
