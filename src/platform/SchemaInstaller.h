// Installs and upgrades the standard database from the numbered SQL scripts
// shipped inside the program ("NNN_name.sql"). Each script runs once, in its
// own transaction, and is recorded in TESSALY_SCHEMA.
#pragma once

#include <QSet>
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

    // What the scripts create, by kind, lower case and without a schema:
    // the objects that are the system's own (a backup may hold them, a
    // database keeps them). Tables include TESSALY_SCHEMA; views include
    // those tessaly_view_tables() makes.
    struct Objects {
        QSet<QString> Tables;
        QSet<QString> Views;
        QSet<QString> Functions; // functions and procedures
        QSet<QString> Schemas;
    };
    static Objects ownObjects(const QString &folder = QStringLiteral(":/sql"));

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
