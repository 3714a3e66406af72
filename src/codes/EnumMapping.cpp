/*
 * Keeps, per type, two parallel lists of identifiers and screen texts and translates between them
 * by position. TUtilDBManager builds one mapping from SYS_ENUM_MAPPING on its first call and
 * returns the same object afterwards.
 */
#include "codes/EnumMapping.h"

#include "platform/Database.h"

namespace codes {

namespace {

// Upper-casing the key is what makes type lookups ignore case.
QString enumKey(const QString &type) { return (type + QStringLiteral("_ENUM")).toUpper(); }
QString textKey(const QString &type) { return (type + QStringLiteral("_TEXT")).toUpper(); }

// The item of `to` at the position of value in `from`; the value itself when absent.
QString translate(const QStringList &from, const QStringList &to, const QString &value)
{
    const qsizetype i = from.indexOf(value);
    // indexOf takes the first match; the size test covers lists of unequal length, e.g. from [A,B]
    // and to [x] leave "B" as "B".
    return i >= 0 && i < to.size() ? to.at(i) : value;
}

} // namespace

void TEnumMapping::AddMapping(const QString &type, const QStringList &enums, const QStringList &texts)
{
    m_lists.insert(enumKey(type), enums);
    m_lists.insert(textKey(type), texts);
}

QStringList TEnumMapping::GetEnums(const QString &type) const { return m_lists.value(enumKey(type)); }

QStringList TEnumMapping::GetTexts(const QString &type) const { return m_lists.value(textKey(type)); }

QString TEnumMapping::EnumToText(const QString &type, const QString &identifier) const
{
    return translate(GetEnums(type), GetTexts(type), identifier);
}

QString TEnumMapping::TextToEnum(const QString &type, const QString &text) const
{
    return translate(GetTexts(type), GetEnums(type), text);
}

const TEnumMapping &TUtilDBManager::GetEnumMapping()
{
    if (m_mapping)
        return *m_mapping;
    auto mapping = std::make_unique<TEnumMapping>();
    db::Query query(m_connection,
                    QStringLiteral("SELECT ENUMTYPE,ENUM,TEXT FROM PUBLIC.SYS_ENUM_MAPPING  ORDER BY ENUMTYPE,ORDERNUM "));
    query.exec();
    QString type;
    QStringList enums;
    QStringList texts;
    while (query.next()) {
        const QString rowType = query.text(0);
        // Rows arrive sorted by ENUMTYPE, so each type's rows are contiguous and a change of type
        // flushes the lists collected so far; types differing only in case overwrite each other's
        // lists in AddMapping.
        if (rowType != type && !enums.isEmpty()) {
            mapping->AddMapping(type, enums, texts);
            enums.clear();
            texts.clear();
        }
        type = rowType;
        enums << query.text(1);
        texts << query.text(2);
    }
    // Flushes the last type; an empty table leaves an empty mapping that is still cached.
    if (!enums.isEmpty())
        mapping->AddMapping(type, enums, texts);
    m_mapping = std::move(mapping);
    return *m_mapping;
}

} // namespace codes
