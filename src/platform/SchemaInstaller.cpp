/*
 * Finds the numbered SQL scripts in a folder, applies those newer than the version recorded in
 * tessaly_schema, and lists the objects they create. upgrade makes the record table and reads the
 * installed version. It then runs each newer script in version order, inside its own transaction
 * together with its record row.
 */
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
    // "003_members.sql" gives version 3 and name "members"; .sql files that do not match are
    // skipped.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)_(.+)\\.sql$"));
    QList<Script> found;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files);
    for (const QString &file : files) {
        const auto match = pattern.match(file);
        if (match.hasMatch())
            found.append({match.captured(1).toInt(), match.captured(2), folder + QLatin1Char('/') + file});
    }
    // Ordered by number rather than by file name, so version 10 runs after 9.
    std::sort(found.begin(), found.end(), [](const Script &a, const Script &b) { return a.version < b.version; });
    return found;
}

SchemaInstaller::Objects SchemaInstaller::ownObjects(const QString &folder)
{
    // The scripts are ours and written plainly: a statement's head names
    // what it creates.
    static const QRegularExpression created(
        QStringLiteral("\\bCREATE\\s+(?:OR\\s+REPLACE\\s+)?(TABLE|VIEW|FUNCTION|PROCEDURE|SCHEMA)\\s+"
                       "(?:IF\\s+NOT\\s+EXISTS\\s+)?(?:\\w+\\.)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The pairs of tessaly_view_tables(): ('vwa02', 'a02').
    static const QRegularExpression madeView(QStringLiteral("\\('(vw\\w+)',\\s*'\\w+'\\)"));
    Objects own;
    // The record table counts as ours even though no script creates it.
    own.Tables.insert(QStringLiteral("tessaly_schema"));
    for (const Script &script : scripts(folder)) {
        QFile file(script.path);
        if (!file.open(QIODevice::ReadOnly))
            throw db::Error(QStringLiteral("cannot read %1").arg(script.path));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = created.globalMatch(text); match.hasNext();) {
            const auto m = match.next();
            const QString kind = m.captured(1).toUpper();
            // "CREATE OR REPLACE VIEW public.VwA02" adds "vwa02" to Views: the schema prefix is
            // dropped and names are lower-cased.
            const QString name = m.captured(2).toLower();
            if (kind == QLatin1String("TABLE"))
                own.Tables.insert(name);
            else if (kind == QLatin1String("VIEW"))
                own.Views.insert(name);
            else if (kind == QLatin1String("SCHEMA"))
                own.Schemas.insert(name);
            else
                own.Functions.insert(name);
        }
        for (auto match = madeView.globalMatch(text); match.hasNext();)
            own.Views.insert(match.next().captured(1).toLower());
    }
    return own;
}

int SchemaInstaller::installedVersion(db::Connection &connection)
{
    // A database that has never been upgraded is at version 0.
    if (!connection.tableExists(QStringLiteral("tessaly_schema")))
        return 0;
    return connection.scalar(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM tessaly_schema")).toInt();
}

int SchemaInstaller::upgrade(db::Connection &connection,
                             const std::function<void(const QString &)> &progress,
                             const QString &folder)
{
    db::LongRunning unlimited(connection);
    // The table must exist before version rows can be inserted below; on a fresh database the
    // version read next is 0.
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tessaly_schema ("
                                   "version INTEGER PRIMARY KEY, name VARCHAR(100) NOT NULL, "
                                   "applied_at TIMESTAMP NOT NULL DEFAULT now())"));
    const int installed = installedVersion(connection);
    int applied = 0;
    for (const Script &script : scripts(folder)) {
        // With version 5 installed and scripts 4 to 7, only 6 and 7 run, and the result is 2.
        if (script.version <= installed)
            continue;
        QFile file(script.path);
        // An unreadable script throws before progress is told and before its transaction starts.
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
        // The script's statements and its version row are committed together.
        transaction.commit();
        ++applied;
    }
    return applied;
}
