#include "platform/DatabaseRole.h"

#include "platform/SqlName.h"

#include <QRandomGenerator>
#include <libpq-fe.h>

namespace dbrole {

namespace {

// Role names go into DDL, which takes no parameters: plain names only,
// quoted so that they keep their case.
QString quotedRole(const QString &role) { return db::QuotedName(db::PlainName(role, QStringLiteral("角色名"))); }

// The password as the server stores it, made here so that the clear text
// never travels in a statement that the server could write to its log.
QString scramVerifier(db::Connection &connection, const QString &role, const QString &password)
{
    PGconn *native = connection.native();
    if (!native)
        throw db::Error(QStringLiteral("no PostgreSQL connection to encrypt the password with"));
    char *verifier = PQencryptPasswordConn(native, password.toUtf8().constData(), role.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        throw db::Error(QString::fromUtf8(PQerrorMessage(native)).trimmed());
    const QString text = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return text;
}

} // namespace

QString newPassword()
{
    // Letters and the digits 3 to 9: scrambled for statistics.ini (each code
    // lowered by at most 18) they stay printable characters.
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz3456789");
    QString password;
    for (int i = 0; i < 24; ++i)
        password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return password;
}

db::ConnectionSettings superuserSettings(const QString &dataDir, int port, const QString &database)
{
    db::ConnectionSettings settings;
    settings.host = dataDir; // a folder: libpq takes the socket in it
    settings.port = port;
    settings.database = database;
    settings.user = QLatin1String(Superuser);
    settings.statementTimeoutMs = 0;
    return settings;
}

bool isSuperuser(db::Connection &connection)
{
    return connection.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool();
}

void ensureRole(db::Connection &superuser, const QString &role, const QString &password)
{
    const QString name = quotedRole(role);
    const bool exists =
        superuser.scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = :ROLE"), {{QStringLiteral("ROLE"), role}})
            .toInt()
        > 0;
    db::Transaction transaction(superuser);
    superuser.exec(QStringLiteral("%1 ROLE %2 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS "
                                  "INHERIT CONNECTION LIMIT -1 PASSWORD '%3'")
                       .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), name,
                            scramVerifier(superuser, role, password)));
    // Memberships would bring their rights (pg_read_server_files and the like).
    for (const QStringList &row :
         db::rowsAsText(superuser,
                        QStringLiteral("SELECT format('REVOKE %I FROM %I', g.rolname, r.rolname) FROM pg_auth_members m "
                                       "JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r ON r.oid = m.member "
                                       "WHERE r.rolname = :ROLE"),
                        {{QStringLiteral("ROLE"), role}}))
        superuser.exec(row.first());
    transaction.commit();
}

void giveDatabase(db::Connection &superuser, const QString &role)
{
    const QString name = quotedRole(role);
    db::Transaction transaction(superuser);
    superuser.exec(QStringLiteral("DO $give$ BEGIN EXECUTE format('ALTER DATABASE %I OWNER TO %1', "
                                  "current_database()); END $give$")
                       .arg(name));
    // Every object outside the catalogues that the role does not own yet:
    // what an installation made as the superuser created. Objects that
    // follow their table (indexes, row types, owned sequences, array types)
    // move with it.
    superuser.exec(QStringLiteral(R"SQL(
DO $give$
DECLARE
    target CONSTANT regrole := '%1';
    r record;
BEGIN
    FOR r IN SELECT n.nspname FROM pg_namespace n
             WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\_%'
               AND n.nspowner NOT IN (target, 'pg_database_owner'::regrole)
    LOOP
        EXECUTE format('ALTER SCHEMA %I OWNER TO %s', r.nspname, target);
    END LOOP;
    FOR r IN SELECT c.oid::regclass AS object,
                    CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'S' THEN 'SEQUENCE'
                                   WHEN 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END AS kind
             FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
             WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\_%'
               AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f') AND c.relowner <> target
               AND NOT (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_depend d
                                                    WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                                                      AND d.deptype IN ('a', 'i')))
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO %s', r.kind, r.object, target);
    END LOOP;
    FOR r IN SELECT t.oid::regtype AS object, CASE t.typtype WHEN 'd' THEN 'DOMAIN' ELSE 'TYPE' END AS kind
             FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
             WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\_%'
               AND t.typowner <> target AND t.typcategory <> 'A' AND t.typtype <> 'm'
               AND (t.typrelid = 0 OR (SELECT c.relkind FROM pg_class c WHERE c.oid = t.typrelid) = 'c')
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO %s', r.kind, r.object, target);
    END LOOP;
    FOR r IN SELECT p.oid::regprocedure AS object,
                    CASE p.prokind WHEN 'a' THEN 'AGGREGATE' WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS kind
             FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
             WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\_%'
               AND p.proowner <> target
    LOOP
        EXECUTE format('ALTER %s %s OWNER TO %s', r.kind, r.object, target);
    END LOOP;
END
$give$)SQL")
                       .arg(name));
    transaction.commit();
}

} // namespace dbrole
