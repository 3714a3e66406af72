/*
 * Builds two maps from database tables: single characters to the lower-case first letter of their
 * pinyin, and one- or two-character surnames to the initials of their syllables. Initials maps
 * text character by character, and NameInitials tries a two-character, then a one-character
 * surname prefix before falling back to Initials.
 */
#include "codes/PinyinDictionary.h"

#include "platform/Database.h"

#include <QStringList>

namespace codes {

TPinyinDictionary TPinyinDictionary::Load(db::Connection &connection)
{
    TPinyinDictionary dictionary;
    db::Query query(connection, QStringLiteral("SELECT HZ,HZPY FROM T_DICT_HZ"));
    query.exec();
    while (query.next())
        dictionary.Add(query.text(0), query.text(1));
    db::Query surnames(connection, QStringLiteral("SELECT XM,HZPY FROM T_DICT_SURNAME"));
    surnames.exec();
    while (surnames.next())
        dictionary.AddSurname(surnames.text(0), surnames.text(1));
    return dictionary;
}

void TPinyinDictionary::Add(const QString &hz, const QString &hzpy)
{
    // Counted in code points, so a character outside the BMP is one; rows with several characters
    // or no pinyin are skipped.
    const QList<uint> points = hz.toUcs4();
    if (points.size() != 1 || hzpy.isEmpty())
        return;
    // A later row for the same character replaces the earlier one.
    m_initials.insert(points.front(), hzpy.at(0).toLower());
}

void TPinyinDictionary::AddSurname(const QString &surname, const QString &hzpy)
{
    const QStringList syllables = hzpy.split(u' ', Qt::SkipEmptyParts);
    const qsizetype length = surname.toUcs4().size();
    // The syllable count must equal the surname length: a two-character surname with pinyin "a b"
    // gives "ab"; any mismatch is skipped.
    if (length < 1 || length > 2 || syllables.size() != length)
        return;
    QString initials;
    for (const QString &syllable : syllables)
        initials += syllable.at(0).toLower();
    m_surnameInitials.insert(surname, initials);
}

QString TPinyinDictionary::NameInitials(const QString &name) const
{
    const QList<uint> points = name.toUcs4();
    // The longer surname is tried first, so a two-character surname wins over its first character.
    for (qsizetype length = 2; length >= 1; --length) {
        if (points.size() < length)
            continue;
        const QString surname = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), length);
        const auto it = m_surnameInitials.constFind(surname);
        if (it != m_surnameInitials.cend())
            return *it + Initials(name.mid(surname.size()));
    }
    return Initials(name);
}

QString TPinyinDictionary::Initials(const QString &text) const
{
    QString result;
    // Characters the map lacks, such as digits or Latin letters, are dropped, so the result may be
    // shorter than the text or empty.
    for (const uint point : text.toUcs4()) {
        const auto it = m_initials.constFind(point);
        if (it != m_initials.cend())
            result += *it;
    }
    return result;
}

} // namespace codes
