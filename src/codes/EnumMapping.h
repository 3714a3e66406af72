// Screen texts of the program's own enumerations (query operators, owner
// types, field types), read once from SYS_ENUM_MAPPING.
#pragma once

#include <QHash>
#include <QStringList>
#include <memory>

namespace db { class Connection; }

namespace codes {

class TEnumMapping {
public:
    // Registers the identifiers of a type and their texts, in order, under
    // type + "_ENUM" and type + "_TEXT"; types compare without case.
    void AddMapping(const QString &type, const QStringList &enums, const QStringList &texts);

    // Empty for a type the table does not hold.
    QStringList GetEnums(const QString &type) const;
    QStringList GetTexts(const QString &type) const;

    // A value without a mapping row stays as it is, so a new identifier shows
    // on screen instead of failing the screen.
    QString EnumToText(const QString &type, const QString &identifier) const;
    QString TextToEnum(const QString &type, const QString &text) const;

private:
    QHash<QString, QStringList> m_lists; // by upper-case key
};

class IUtilManager {
public:
    virtual ~IUtilManager() = default;
    virtual const TEnumMapping &GetEnumMapping() = 0;
};

class TUtilDBManager : public IUtilManager {
public:
    explicit TUtilDBManager(db::Connection &connection) : m_connection(connection) {}

    // Loaded on first use, never reloaded. Throws db::Error.
    const TEnumMapping &GetEnumMapping() override;

private:
    db::Connection &m_connection;
    std::unique_ptr<TEnumMapping> m_mapping;
};

} // namespace codes
