// The pinyin dictionary T_DICT_HZ held in memory: the spelling initials of a
// name are the first letters of the pinyin of its characters. Loaded once, so
// that typing in a name field or filling a code table asks the server nothing.
#pragma once

#include <QHash>
#include <QString>

namespace db { class Connection; }

namespace codes {

class TPinyinDictionary {
public:
    // Reads every row of T_DICT_HZ; throws db::Error.
    static TPinyinDictionary Load(db::Connection &connection);

    void Add(const QString &hz, const QString &hzpy);
    int Count() const { return int(m_initials.size()); }

    // A character without a row adds nothing (blanks, Latin letters, marks).
    QString Initials(const QString &name) const;

private:
    QHash<char32_t, QChar> m_initials;
};

} // namespace codes
