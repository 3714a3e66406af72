// A list of codes as the screens offer them: in display order, with an index
// by code. Lists handed out by the cache are const and shared, so a window
// that wants fewer codes makes its own list instead of narrowing a shared one.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

namespace codes {

struct TCodeItem {
    QString Code;
    QString Text;     // display name (CODE_ABR2, or D0101 of a unit)
    QString Spelling; // pinyin initials of the name
    QString Parent;   // SUP_CODE, or D0127 of a unit
    QString Kind;     // CODE_LEAF ("0" grouping, "1" choosable), or D0121 of a unit

    bool operator==(const TCodeItem &) const = default;
};

class TCodeList {
public:
    void Append(TCodeItem item);

    int Count() const { return int(m_items.size()); }
    const TCodeItem &At(int index) const { return m_items.at(std::size_t(index)); }
    const std::vector<TCodeItem> &Items() const { return m_items; }

    // The first entry with that code; -1 or null when absent.
    int IndexOf(const QString &code) const { return m_index.value(code, -1); }
    const TCodeItem *Find(const QString &code) const;
    // The display name of a code; empty when the list does not hold it.
    QString TextOf(const QString &code) const;

    // The entries whose codes are in the set, in this list's order.
    TCodeList Filtered(const QSet<QString> &codes) const;

    // The entry a user means by what they typed: an exact code, name or
    // spelling first, then one that starts with the text (code, name,
    // spelling in that order), then a name that contains it. Letters compare
    // without case. -1 when nothing fits.
    int FindTyped(const QString &typed) const;
    // Every entry that fits the text as well as the best one does, in list
    // order: one entry means the text is clear, several that it is not.
    std::vector<int> MatchesOfTyped(const QString &typed) const;

private:
    std::vector<TCodeItem> m_items;
    QHash<QString, int> m_index;
};

} // namespace codes
