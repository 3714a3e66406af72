/*
 * Prepares and maintains the database role used for logging in, through a superuser connection.
 * Passwords are made at random and sent to the server only as verifiers computed on the client.
 * Role names pass through PlainName and QuotedName before being placed in DDL, which takes no
 * parameters. Catalogue names, functions and operators are written schema-qualified. Every step
 * that changes several things runs in one Transaction, so a failure partway rolls all of them
 * back.
 */
#include "platform/DatabaseRole.h"

#include "platform/SqlName.h"
#include "platform/LocalServer.h"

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
    // A null handle means there is no libpq connection under the driver.
    if (!native)
        throw db::Error(QStringLiteral("no PostgreSQL connection to encrypt the password with"));
    // The verifier is computed locally. On failure libpq returns null and leaves the reason in the
    // connection's error message.
    char *verifier = PQencryptPasswordConn(native, password.toUtf8().constData(), role.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        throw db::Error(QString::fromUtf8(PQerrorMessage(native)).trimmed());
    // The verifier is copied into a QString before the libpq buffer is freed.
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
    // 24 characters, each drawn uniformly from the 59 symbols (26 + 26 + 7) using the system's
    // random source.
    for (int i = 0; i < 24; ++i)
        password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return password;
}

db::ConnectionSettings superuserSettings(const QString &dataDir, int port, const QString &database)
{
    db::ConnectionSettings settings;
    // The route to the server comes from throughPrivateSocket. Port, database and user are then
    // set on top of it.
    LocalServer::throughPrivateSocket(settings, dataDir);
    settings.port = port;
    settings.database = database;
    settings.user = QLatin1String(Superuser);
    // 0 lifts the statement time-out altogether for this connection.
    settings.statementTimeoutMs = 0;
    // These options outrank the database's and the role's own settings, so names the superuser's
    // statements leave unqualified resolve in pg_catalog first and pg_temp last. They also stop
    // local_preload_libraries from loading anything.
    settings.options = QStringLiteral("-c search_path=pg_catalog,pg_temp -c local_preload_libraries=");
    return settings;
}

bool isSuperuser(db::Connection &connection)
{
    // Without a matching row the variant is null, and toBool gives false.
    return connection
        .scalar(QStringLiteral("SELECT r.rolsuper FROM pg_catalog.pg_roles r "
                               "WHERE r.rolname OPERATOR(pg_catalog.=) pg_catalog.\"current_user\"()"))
        .toBool();
}

bool roleIsSuperuser(db::Connection &connection, const QString &role)
{
    // A role that does not exist reads as not a superuser.
    return connection
        .scalar(
            QStringLiteral("SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname OPERATOR(pg_catalog.=) :ROLE"),
            {{QStringLiteral("ROLE"), role}})
        .toBool();
}

void dropPassword(db::Connection &superuser, const QString &role)
{
    // With no stored password, the role can no longer log in by password.
    superuser.exec(QStringLiteral("ALTER ROLE %1 PASSWORD NULL").arg(quotedRole(role)));
}

void ensureRole(db::Connection &superuser, const QString &role, const QString &password)
{
    const QString name = quotedRole(role);
    const QVariantMap names{{QStringLiteral("ROLE"), role}, {QStringLiteral("GROUP"), QLatin1String(TcpLoginGroup)}};
    // Both existence checks run before the transaction. They choose between ALTER and CREATE and
    // decide whether the group must be made.
    const bool exists = superuser
                            .scalar(QStringLiteral("SELECT pg_catalog.count(*) FROM pg_catalog.pg_roles r "
                                                   "WHERE r.rolname OPERATOR(pg_catalog.=) :ROLE"),
                                names)
                            .toInt()
        > 0;
    const bool groupExists = superuser
                                 .scalar(QStringLiteral("SELECT pg_catalog.count(*) FROM pg_catalog.pg_roles r "
                                                        "WHERE r.rolname OPERATOR(pg_catalog.=) :GROUP"),
                                     names)
                                 .toInt()
        > 0;
    // From here on, one transaction: a failing revoke or grant undoes a role just created or
    // changed.
    db::Transaction transaction(superuser);
    // Every attribute is stated on each call, so an existing role is reset to the same rights as a
    // new one. The password is always the verifier, never the clear text.
    superuser.exec(QStringLiteral("%1 ROLE %2 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS "
                                  "INHERIT CONNECTION LIMIT -1 PASSWORD '%3'")
                       .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), name,
                            scramVerifier(superuser, role, password)));
    // Memberships would bring their rights (pg_read_server_files and the
    // like); the TCP login group has none.
    for (const QStringList &row :
        db::rowsAsText(superuser,
            QStringLiteral("SELECT pg_catalog.format('REVOKE %I FROM %I', g.rolname, r.rolname) "
                           "FROM pg_catalog.pg_auth_members m "
                           "JOIN pg_catalog.pg_roles g ON g.oid OPERATOR(pg_catalog.=) m.roleid "
                           "JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) m.member "
                           "WHERE r.rolname OPERATOR(pg_catalog.=) :ROLE AND g.rolname OPERATOR(pg_catalog.<>) :GROUP"),
            names))
        superuser.exec(row.first());
    const QString group = quotedRole(QLatin1String(TcpLoginGroup));
    // The group is created only when missing, without login and without inheriting.
    if (!groupExists)
        superuser.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION "
                                      "NOBYPASSRLS NOINHERIT")
                           .arg(group));
    // The revoke query skips this group, so the grant comes after it and an existing membership is
    // kept.
    superuser.exec(QStringLiteral("GRANT %1 TO %2").arg(group, name));
    transaction.commit();
}

void resetSessionSettings(db::Connection &superuser, const QString &role)
{
    db::Transaction transaction(superuser);
    // Each stored setting row becomes one RESET ALL. Rows with setrole 0 are whole-database
    // settings, taken only for the current database. Rows with setdatabase 0 are the role's
    // settings everywhere. Any other row is the role within one database. The role's rows from
    // every database match by name.
    for (const QStringList &row : db::rowsAsText(superuser,
             QStringLiteral(
                 "SELECT CASE WHEN s.setrole OPERATOR(pg_catalog.=) 0::pg_catalog.oid "
                 "            THEN pg_catalog.format('ALTER DATABASE %I RESET ALL', d.datname) "
                 "            WHEN s.setdatabase OPERATOR(pg_catalog.=) 0::pg_catalog.oid "
                 "            THEN pg_catalog.format('ALTER ROLE %I RESET ALL', r.rolname) "
                 "            ELSE pg_catalog.format('ALTER ROLE %I IN DATABASE %I RESET ALL', r.rolname, d.datname) "
                 "       END "
                 "FROM pg_catalog.pg_db_role_setting s "
                 "LEFT JOIN pg_catalog.pg_roles r ON r.oid OPERATOR(pg_catalog.=) s.setrole "
                 "LEFT JOIN pg_catalog.pg_database d ON d.oid OPERATOR(pg_catalog.=) s.setdatabase "
                 "WHERE r.rolname OPERATOR(pg_catalog.=) :ROLE "
                 "   OR (s.setrole OPERATOR(pg_catalog.=) 0::pg_catalog.oid "
                 "       AND d.datname OPERATOR(pg_catalog.=) pg_catalog.current_database())"),
             {{QStringLiteral("ROLE"), role}}))
        superuser.exec(row.first());
    transaction.commit();
}

void giveDatabase(db::Connection &superuser, const QString &role)
{
    // The name is quoted once and placed in both blocks. Inside a format string it is already an
    // identifier. In the second block's literal it is cast to regrole to get the role's oid.
    const QString name = quotedRole(role);
    db::Transaction transaction(superuser);
    // ALTER DATABASE needs a name rather than an expression, so the current database's name is
    // formatted into the statement and run inside a DO block.
    superuser.exec(QStringLiteral("DO $give$ BEGIN EXECUTE pg_catalog.format('ALTER DATABASE %I OWNER TO %1', "
                                  "pg_catalog.current_database()); END $give$")
                       .arg(name));
    // Every object outside the catalogues that the role does not own yet:
    // what an installation made as the superuser created. Objects that
    // follow their table (indexes, row types, owned sequences, array types)
    // move with it. Only the catalogue's operators and functions are named.
    superuser.exec(QStringLiteral(R"SQL(
DO $give$
DECLARE
    target CONSTANT pg_catalog.oid := '%1'::pg_catalog.regrole::pg_catalog.oid;
    dbowner CONSTANT pg_catalog.oid := 'pg_database_owner'::pg_catalog.regrole::pg_catalog.oid;
    r record;
BEGIN
    FOR r IN SELECT n.nspname FROM pg_catalog.pg_namespace n
             WHERE n.nspname OPERATOR(pg_catalog.<>) ALL (ARRAY['pg_catalog', 'information_schema']::pg_catalog.name[])
               AND n.nspname OPERATOR(pg_catalog.!~~) 'pg\_%'
               AND n.nspowner OPERATOR(pg_catalog.<>) target AND n.nspowner OPERATOR(pg_catalog.<>) dbowner
    LOOP
        EXECUTE pg_catalog.format('ALTER SCHEMA %I OWNER TO %s', r.nspname, '%1');
    END LOOP;
    FOR r IN SELECT c.oid::pg_catalog.regclass::pg_catalog.text AS object,
                    CASE WHEN c.relkind OPERATOR(pg_catalog.=) 'v' THEN 'VIEW'
                         WHEN c.relkind OPERATOR(pg_catalog.=) 'm' THEN 'MATERIALIZED VIEW'
                         WHEN c.relkind OPERATOR(pg_catalog.=) 'S' THEN 'SEQUENCE'
                         WHEN c.relkind OPERATOR(pg_catalog.=) 'f' THEN 'FOREIGN TABLE' ELSE 'TABLE' END AS kind
             FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) c.relnamespace
             WHERE n.nspname OPERATOR(pg_catalog.<>) ALL (ARRAY['pg_catalog', 'information_schema']::pg_catalog.name[])
               AND n.nspname OPERATOR(pg_catalog.!~~) 'pg\_%'
               AND c.relkind OPERATOR(pg_catalog.=) ANY (ARRAY['r', 'p', 'v', 'm', 'S', 'f']::pg_catalog."char"[])
               AND c.relowner OPERATOR(pg_catalog.<>) target
               AND NOT (c.relkind OPERATOR(pg_catalog.=) 'S' AND EXISTS (
                        SELECT 1 FROM pg_catalog.pg_depend d
                        WHERE d.classid OPERATOR(pg_catalog.=) 'pg_catalog.pg_class'::pg_catalog.regclass::pg_catalog.oid
                          AND d.objid OPERATOR(pg_catalog.=) c.oid
                          AND d.deptype OPERATOR(pg_catalog.=) ANY (ARRAY['a', 'i']::pg_catalog."char"[])))
    LOOP
        EXECUTE pg_catalog.format('ALTER %s %s OWNER TO %s', r.kind, r.object, '%1');
    END LOOP;
    FOR r IN SELECT t.oid::pg_catalog.regtype::pg_catalog.text AS object,
                    CASE WHEN t.typtype OPERATOR(pg_catalog.=) 'd' THEN 'DOMAIN' ELSE 'TYPE' END AS kind
             FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) t.typnamespace
             WHERE n.nspname OPERATOR(pg_catalog.<>) ALL (ARRAY['pg_catalog', 'information_schema']::pg_catalog.name[])
               AND n.nspname OPERATOR(pg_catalog.!~~) 'pg\_%'
               AND t.typowner OPERATOR(pg_catalog.<>) target AND t.typcategory OPERATOR(pg_catalog.<>) 'A'
               AND t.typtype OPERATOR(pg_catalog.<>) 'm'
               AND (t.typrelid OPERATOR(pg_catalog.=) 0::pg_catalog.oid
                    OR (SELECT c.relkind FROM pg_catalog.pg_class c WHERE c.oid OPERATOR(pg_catalog.=) t.typrelid)
                       OPERATOR(pg_catalog.=) 'c')
    LOOP
        EXECUTE pg_catalog.format('ALTER %s %s OWNER TO %s', r.kind, r.object, '%1');
    END LOOP;
    FOR r IN SELECT p.oid::pg_catalog.regprocedure::pg_catalog.text AS object,
                    CASE WHEN p.prokind OPERATOR(pg_catalog.=) 'a' THEN 'AGGREGATE'
                         WHEN p.prokind OPERATOR(pg_catalog.=) 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS kind
             FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) p.pronamespace
             WHERE n.nspname OPERATOR(pg_catalog.<>) ALL (ARRAY['pg_catalog', 'information_schema']::pg_catalog.name[])
               AND n.nspname OPERATOR(pg_catalog.!~~) 'pg\_%'
               AND p.proowner OPERATOR(pg_catalog.<>) target
    LOOP
        EXECUTE pg_catalog.format('ALTER %s %s OWNER TO %s', r.kind, r.object, '%1');
    END LOOP;
END
$give$)SQL")
                       .arg(name));
    // In the second block, NOT LIKE 'pg\_%' (with the underscore escaped) skips only schemas
    // starting with "pg_". Schemas owned by pg_database_owner keep their owner. Also left out are
    // sequences tied by an auto or internal dependency, array and multirange types, and row types
    // of relations that are not composite types. A failing ALTER aborts the block, and the
    // transaction then rolls back the database's new owner too.
    transaction.commit();
}

} // namespace dbrole
