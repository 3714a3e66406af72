// Metadata names (tables, fields, businesses) compare ASCII case-insensitively:
// the store and users' own SQL spell the same identifier in either case, and
// only the ASCII letters fold so that a lookup never depends on the locale.
#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace meta {

inline QString foldName(QStringView name)
{
    QString folded(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        folded[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return folded;
}

inline QString upperName(QStringView name)
{
    QString upper(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        upper[i] = QChar(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
    }
    return upper;
}

inline bool sameName(QStringView a, QStringView b)
{
    return a.size() == b.size() && foldName(a) == foldName(b);
}

inline bool sameName(QStringView a, QLatin1String b) { return sameName(a, QString(b)); }

// A set of names under the same folding, for "already visited/joined" lists.
class NameSet {
public:
    // True when the name was not in the set before.
    bool insert(QStringView name)
    {
        const qsizetype before = m_names.size();
        m_names.insert(foldName(name));
        return m_names.size() != before;
    }
    bool contains(QStringView name) const { return m_names.contains(foldName(name)); }

private:
    QSet<QString> m_names;
};

} // namespace meta
