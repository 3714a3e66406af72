// The pinyin dictionary T_DICT_HZ held in memory: the spelling initials of a
// name are the first letters of the pinyin of its characters. Beside it the
// surname readings of T_DICT_SURNAME, which a person's name takes for its
// surname (曾 zeng, not ceng). Loaded once, so that typing in a name field or
// filling a code table asks the server nothing.
#pragma once

#include <QHash>
#include <QString>

namespace db { class Connection; }

namespace codes {

class TPinyinDictionary {
public:
    // Reads every row of T_DICT_HZ and T_DICT_SURNAME; throws db::Error.
    static TPinyinDictionary Load(db::Connection &connection);

    void Add(const QString &hz, const QString &hzpy);
    // A surname of one or two characters with its readings, one syllable per
    // character separated by blanks ("yu chi"); anything else is ignored.
    void AddSurname(const QString &surname, const QString &hzpy);
    int Count() const { return int(m_initials.size()); }

    // A character without a row adds nothing (blanks, Latin letters, marks).
    // Code names and other texts.
    QString Initials(const QString &text) const;
    // A person's name: the surname at its start (two characters before one)
    // takes its surname readings, the rest as Initials.
    QString NameInitials(const QString &name) const;

private:
    QHash<char32_t, QChar> m_initials;
    QHash<QString, QString> m_surnameInitials; // surname → its initials
};

} // namespace codes
