#include "statistics/UnitIndex.h"

#include <algorithm>

namespace stats {

namespace {

bool plainAscii(const QString &code)
{
    return !code.isEmpty() && code.back() != u'~'
        && std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u' ' && c <= u'~'; });
}

// The first text above every text that begins with the code.
QString pastCode(const QString &code) { return code.chopped(1) + QChar(code.back().unicode() + 1); }

} // namespace

TUnitIndex::TUnitIndex(const QStringList &codes)
{
    m_usable = !codes.isEmpty() && std::all_of(codes.begin(), codes.end(), plainAscii);
    if (!m_usable)
        return;
    for (const QString &code : codes)
        m_bounds << code << pastCode(code);
    std::sort(m_bounds.begin(), m_bounds.end());
    m_bounds.erase(std::unique(m_bounds.begin(), m_bounds.end()), m_bounds.end());
    // Piece 0 lies below every bound; piece i from bound i - 1 up. A piece
    // lies wholly inside or outside each code's range, since every range
    // begins and ends at a bound.
    m_rows.assign(size_t(m_bounds.size()) + 1, -1);
    for (int piece = 1; piece <= m_bounds.size(); ++piece) {
        const QString &from = m_bounds[piece - 1];
        for (int row = 0; row < codes.size(); ++row) {
            const QString &code = codes[row];
            const bool inside = code <= from && from < pastCode(code);
            if (inside && (m_rows[size_t(piece)] < 0 || code.size() > codes[m_rows[size_t(piece)]].size()))
                m_rows[size_t(piece)] = row;
        }
    }
}

QString TUnitIndex::search(const QString &code, int first, int last) const
{
    if (std::all_of(
            m_rows.begin() + first, m_rows.begin() + last + 1, [&](int row) { return row == m_rows[size_t(first)]; }))
        return QString::number(m_rows[size_t(first)]);
    const int middle = (first + last + 1) / 2;
    return QStringLiteral("CASE WHEN %1 COLLATE \"C\" < '%2' THEN %3 ELSE %4 END")
        .arg(code, QString(m_bounds[middle - 1]).replace(u'\'', QStringLiteral("''")), search(code, first, middle - 1),
            search(code, middle, last));
}

QString TUnitIndex::Expression(const QString &code) const { return search(code, 0, int(m_rows.size()) - 1); }

} // namespace stats
