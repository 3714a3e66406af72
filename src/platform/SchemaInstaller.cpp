#include "platform/SchemaInstaller.h"

#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// The scripts are compiled into the static core library; its resource
// initialiser must be referenced or the linker drops it.
static void initialiseResources() { Q_INIT_RESOURCE(sql); }

QList<SchemaInstaller::Script> SchemaInstaller::scripts(const QString &folder)
{
    initialiseResources();
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)_(.+)\\.sql$"));
    QList<Script> found;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files);
    for (const QString &file : files) {
        const auto match = pattern.match(file);
        if (match.hasMatch())
            found.append({match.captured(1).toInt(), match.captured(2), folder + QLatin1Char('/') + file});
    }
    std::sort(found.begin(), found.end(), [](const Script &a, const Script &b) { return a.version < b.version; });
    return found;
}

int SchemaInstaller::installedVersion(db::Connection &connection)
{
    if (!connection.tableExists(QStringLiteral("tessaly_schema")))
        return 0;
    return connection.scalar(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM tessaly_schema")).toInt();
}

int SchemaInstaller::upgrade(db::Connection &connection,
                             const std::function<void(const QString &)> &progress,
                             const QString &folder)
{
    db::LongRunning unlimited(connection);
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tessaly_schema ("
                                   "version INTEGER PRIMARY KEY, name VARCHAR(100) NOT NULL, "
                                   "applied_at TIMESTAMP NOT NULL DEFAULT now())"));
    const int installed = installedVersion(connection);
    int applied = 0;
    for (const Script &script : scripts(folder)) {
        if (script.version <= installed)
            continue;
        QFile file(script.path);
        if (!file.open(QIODevice::ReadOnly))
            throw db::Error(QStringLiteral("cannot read %1").arg(script.path));
        if (progress)
            progress(script.name);
        db::Transaction transaction(connection);
        connection.exec(QString::fromUtf8(file.readAll()));
        db::Query(connection, QStringLiteral("INSERT INTO tessaly_schema(version, name) VALUES (:version, :name)"))
            .bind(QStringLiteral(":version"), script.version)
            .bind(QStringLiteral(":name"), script.name)
            .exec();
        transaction.commit();
        ++applied;
    }
    return applied;
}
