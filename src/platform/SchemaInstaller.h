// Installs and upgrades the standard database from the numbered SQL scripts
// shipped inside the program ("NNN_name.sql"). Each script runs once, in its
// own transaction, and is recorded in TESSALY_SCHEMA.
#pragma once

#include <QStringList>
#include <functional>

namespace db { class Connection; }

class SchemaInstaller {
public:
    struct Script {
        int version;
        QString name;
        QString path;
    };

    // Scripts found under the resource folder, ordered by version.
    static QList<Script> scripts(const QString &folder = QStringLiteral(":/sql"));

    // Highest version installed in the database, 0 for an empty database.
    static int installedVersion(db::Connection &connection);

    // Applies every script newer than the installed version; returns how many
    // ran. A failing script leaves the database at the previous version.
    static int upgrade(db::Connection &connection,
                       const std::function<void(const QString &)> &progress = {},
                       const QString &folder = QStringLiteral(":/sql"));
};
