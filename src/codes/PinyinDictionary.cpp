#include "codes/PinyinDictionary.h"

#include "platform/Database.h"

namespace codes {

TPinyinDictionary TPinyinDictionary::Load(db::Connection &connection)
{
    TPinyinDictionary dictionary;
    db::Query query(connection, QStringLiteral("SELECT HZ,HZPY FROM T_DICT_HZ"));
    query.exec();
    while (query.next())
        dictionary.Add(query.text(0), query.text(1));
    return dictionary;
}

void TPinyinDictionary::Add(const QString &hz, const QString &hzpy)
{
    const QList<uint> points = hz.toUcs4();
    if (points.size() != 1 || hzpy.isEmpty())
        return;
    m_initials.insert(points.front(), hzpy.at(0).toLower());
}

QString TPinyinDictionary::Initials(const QString &name) const
{
    QString result;
    for (const uint point : name.toUcs4()) {
        const auto it = m_initials.constFind(point);
        if (it != m_initials.cend())
            result += *it;
    }
    return result;
}

} // namespace codes
