/*
 * Runs pg_dump and pg_restore as child processes for DatabaseDump, finding each program with
 * tool() and passing the configuration's connection values as arguments and environment. A backup
 * is dumped into a private temporary folder, copied or renamed to a file beside the target, and
 * only then renamed over the target. A restore first lists the archive and extracts its model
 * table, lets BackupCheck review both, and writes the accepted entries to a list file. It then
 * renders and checks the full restore script, and only after that drops the role's additions,
 * loads the archive and drops tables that neither the schema nor the archive has. Problems found
 * here throw svc::TAppError: Database kind for tool, file and folder errors, Refused when the
 * archive's content is rejected.
 */
#include "exchange/DatabaseDump.h"

#include "exchange/BackupCheck.h"
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/Processes.h"
#include "platform/SchemaInstaller.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {
// Database kind, for tools that fail or cannot start and for files or folders that cannot be
// written or read; the message is what the caller shows.
[[noreturn]] void fail(const QString &message) { throw svc::TAppError(svc::TErrorKind::Database, message); }

// Refused kind, thrown only by restore while checking the archive, before the database has been
// touched.
[[noreturn]] void refuse(const QString &message) { throw svc::TAppError(svc::TErrorKind::Refused, message); }

// Read and write for the owner alone; folders also get ExeOwner so that the owner can enter them.
const QFileDevice::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// A private folder for the tool's files: the list, scripts and dumps hold
// personal data.
std::unique_ptr<QTemporaryDir> privateFolder()
{
    // The folder and everything written in it go away when the returned QTemporaryDir is
    // destroyed, at the end of backup or restore.
    auto folder = std::make_unique<QTemporaryDir>(svc::WorkTemplate(QStringLiteral("dump")));
    if (!folder->isValid())
        fail(QStringLiteral("无法创建临时文件夹：%1").arg(folder->errorString()));
    // The mode is narrowed right after creation, before any dump, list or script is written
    // inside.
    QFile::setPermissions(folder->path(), OwnerOnly | QFile::ExeOwner);
    return folder;
}

// A rename where both lie on one file system; otherwise a copy into a
// file that is the owner's from its creation.
void movePrivately(const QString &from, const QString &to)
{
    // The old file goes first, so that the rename replaces nothing and the NewOnly open below
    // cannot fail on a leftover file.
    QFile::remove(to);
    // std::rename fails when source and target lie on different file systems; the byte copy below
    // then takes over.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    QFile in(from);
    QFile out(to);
    // NewOnly together with OwnerOnly creates the copy with the owner's mode from the start,
    // rather than narrowing it once data is inside.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        fail(QStringLiteral("无法写入备份文件%1").arg(to));
    while (!in.atEnd()) {
        // Blocks of 1 MiB. An empty block before atEnd means a read error, and a short write means
        // a full or failing disk; either one removes the partial copy.
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() || out.write(block) != block.size()) {
            out.remove();
            fail(QStringLiteral("无法写入备份文件%1：%2").arg(to, out.errorString()));
        }
    }
    // flush pushes Qt's buffer to the file, so a failure there also leaves no half-written copy.
    if (!out.flush()) {
        out.remove();
        fail(QStringLiteral("无法写入备份文件%1：%2").arg(to, out.errorString()));
    }
}

// Reads the whole file into memory; used for the list and model files that pg_restore wrote into
// the private folder.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取%1").arg(path));
    return file.readAll();
}

// At most a screenful of names.
QString listed(const QStringList &names)
{
    // With 35 names, for example, the text holds the first 20, one per line, followed by a last
    // line carrying the total of 35.
    constexpr int shown = 20;
    QString text = names.mid(0, shown).join(u'\n');
    if (names.size() > shown)
        text += QStringLiteral("\n……等共%1项").arg(names.size());
    return text;
}

// Removes what the role made outside the system's schema: functions,
// operators, types, views, triggers, rules, policies, schemas and
// extensions of its own. CASCADE takes along what was built on them (a
// trigger on a function, a CHECK calling it). search_path is pg_catalog
// only, so every name below is the catalog's.
void dropAdditions(db::Connection &connection, const SchemaInstaller::Objects &own)
{
    // The commit is reached only after every query and drop below has succeeded. SET LOCAL holds
    // only until this transaction ends.
    db::Transaction transaction(connection);
    connection.exec(QStringLiteral("SET LOCAL search_path = pg_catalog"));
    // The connecting role's oid, spliced in as %1, so that each query sees only objects owned by
    // that role.
    const QString mine = QStringLiteral("(SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user)");
    QStringList drops;
    // Each row holds the name, the schema and a drop target such as FUNCTION public.f(integer);
    // regprocedure gives the full signature, so each overload is dropped on its own. A function is
    // kept only when it lies in public and its lower-case name is one of the schema's functions.
    for (const QStringList &row : db::rowsAsText(connection,
             QStringLiteral("SELECT p.proname, n.nspname, CASE p.prokind WHEN 'p' THEN 'PROCEDURE' "
                            "WHEN 'a' THEN 'AGGREGATE' ELSE 'FUNCTION' END || ' ' || p.oid::regprocedure::text "
                            "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                            "WHERE p.proowner = %1")
                 .arg(mine)))
        if (!(row[1] == QLatin1String("public") && own.Functions.contains(row[0].toLower())))
            drops << row[2];
    // Views and materialized views are kept only when they lie in public or in one of the schema's
    // own schemas and their lower-case name is one of the schema's views.
    for (const QStringList &row : db::rowsAsText(connection,
             QStringLiteral("SELECT c.relname, n.nspname, CASE c.relkind WHEN 'm' THEN 'MATERIALIZED VIEW ' "
                            "ELSE 'VIEW ' END || c.oid::regclass::text FROM pg_catalog.pg_class c "
                            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE c.relkind IN ('v', 'm') AND c.relowner = %1")
                 .arg(mine)))
        if (!((row[1] == QLatin1String("public") || own.Schemas.contains(row[1]))
                && own.Views.contains(row[0].toLower())))
            drops << row[2];
    // These kinds have no list of own objects: every one the role owns is dropped. For types, a
    // composite type is taken only when it stands alone (relkind c), and array types are left to
    // their element type. Internal triggers, the _RETURN rule that makes a view, and plpgsql are
    // all skipped.
    const QStringList others = {
        QStringLiteral("SELECT 'OPERATOR ' || oid::regoperator::text FROM pg_catalog.pg_operator WHERE oprowner = %1"),
        QStringLiteral(
            "SELECT CASE t.typtype WHEN 'd' THEN 'DOMAIN ' ELSE 'TYPE ' END || t.oid::regtype::text "
            "FROM pg_catalog.pg_type t WHERE t.typowner = %1 AND t.typtype IN ('b', 'c', 'd', 'e', 'm', 'r') "
            "AND (t.typtype <> 'c' OR (SELECT relkind FROM pg_catalog.pg_class WHERE oid = t.typrelid) = 'c') "
            "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_type e WHERE e.typarray = t.oid)"),
        QStringLiteral("SELECT format('TRIGGER %I ON %s', t.tgname, t.tgrelid::regclass) FROM pg_catalog.pg_trigger t "
                       "JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid WHERE NOT t.tgisinternal AND c.relowner = %1"),
        QStringLiteral("SELECT format('RULE %I ON %s', r.rulename, r.ev_class::regclass) FROM pg_catalog.pg_rewrite r "
                       "JOIN pg_catalog.pg_class c ON c.oid = r.ev_class WHERE r.rulename <> '_RETURN' "
                       "AND c.relowner = %1"),
        QStringLiteral("SELECT format('POLICY %I ON %s', p.polname, p.polrelid::regclass) FROM pg_catalog.pg_policy p "
                       "JOIN pg_catalog.pg_class c ON c.oid = p.polrelid WHERE c.relowner = %1"),
        QStringLiteral("SELECT format('EXTENSION %I', extname) FROM pg_catalog.pg_extension "
                       "WHERE extowner = %1 AND extname <> 'plpgsql'"),
    };
    for (const QString &query : others)
        for (const QStringList &row : db::rowsAsText(connection, query.arg(mine)))
            drops << row[0];
    // Schemas other than public and the pg_ ones (the underscore is escaped in LIKE) are kept only
    // when their lower-case name is one of the schema's own.
    for (const QStringList &row : db::rowsAsText(connection,
             QStringLiteral("SELECT nspname, format('SCHEMA %I', nspname) FROM pg_catalog.pg_namespace "
                            "WHERE nspowner = %1 AND nspname <> 'public' AND nspname NOT LIKE 'pg\\_%'")
                 .arg(mine)))
        if (!own.Schemas.contains(row[0].toLower()))
            drops << row[1];
    // One at a time, each only if an earlier CASCADE left it.
    for (const QString &drop : drops) {
        // The kind is the first word, or the first two for MATERIALIZED VIEW. For example, TRIGGER
        // t ON public.x splits into TRIGGER and "t ON public.x" and is sent as DROP TRIGGER IF
        // EXISTS t ON public.x CASCADE.
        const QString kind = drop.section(u' ', 0, drop.startsWith(QLatin1String("MATERIALIZED")) ? 1 : 0);
        connection.exec(QStringLiteral("DROP %1 IF EXISTS %2 CASCADE").arg(kind, drop.mid(kind.size() + 1)));
    }
    transaction.commit();
}

// Tables that neither the system's schema nor the restored backup has.
void dropForeignTables(db::Connection &connection, const SchemaInstaller::Objects &own, const QSet<QString> &restored)
{
    // Ordinary and partitioned tables in public that the role owns. Because this runs after the
    // load, a table is kept when its lower-case name is among the schema's tables or the archive's
    // tables.
    db::Transaction transaction(connection);
    for (const QStringList &row : db::rowsAsText(connection,
             QStringLiteral("SELECT c.relname, format('%I.%I', n.nspname, c.relname) FROM pg_catalog.pg_class c "
                            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' "
                            "AND c.relkind IN ('r', 'p') AND c.relowner = (SELECT oid FROM pg_catalog.pg_roles "
                            "WHERE rolname = current_user)")))
        if (!own.Tables.contains(row[0].toLower()) && !restored.contains(row[0].toLower()))
            connection.exec(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(row[1]));
    transaction.commit();
}

} // namespace

// Checks the folders in order, taking the first file there that is executable. If none qualifies,
// QStandardPaths searches PATH; an empty result makes run fail with the missing tool's name.
QString DatabaseDump::tool(const QString &name)
{
    QStringList folders;
    const QString configured = qEnvironmentVariable("TESSALY_PG_BINDIR");
    if (!configured.isEmpty())
        folders << configured;
    folders << QStringLiteral("/usr/lib/postgresql/15/bin");
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isExecutable())
            return candidate.filePath();
    }
    return QStandardPaths::findExecutable(name);
}

// --no-password makes the tools fail instead of prompting when PGPASSWORD is not accepted, so
// nothing waits for a password.
QStringList DatabaseDump::connectionArguments() const
{
    const db::ConnectionSettings settings = m_config.connectionSettings();
    return {QStringLiteral("-h"), settings.host, QStringLiteral("-p"), QString::number(settings.port),
        QStringLiteral("-U"), settings.user, QStringLiteral("--no-password")};
}

// The password and a 10-second connect timeout reach the child only through its environment. On
// failure, the message names the program and exit code and adds the trimmed output after a colon
// when there is any.
void DatabaseDump::run(const QString &program, const QStringList &arguments) const
{
    const QString path = tool(program);
    if (path.isEmpty())
        fail(QStringLiteral("找不到数据库工具%1").arg(program));
    const db::ConnectionSettings settings = m_config.connectionSettings();
    QMap<QString, QString> environment{{QStringLiteral("PGPASSWORD"), settings.password},
        {QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10")}};
    // Through the private socket, as every connection of the programs: only
    // the server running as its user gets the password.
    if (!settings.requirePeer.isEmpty())
        environment.insert(QStringLiteral("PGREQUIREPEER"), settings.requirePeer);
    const svc::TRunResult result = svc::RunAndWait(path, arguments, {}, environment);
    if (!result.Started)
        fail(QStringLiteral("无法启动%1：%2").arg(program, result.ErrorText));
    const QString output = QString::fromLocal8Bit(result.Output).trimmed();
    if (!result.Succeeded())
        fail(QStringLiteral("%1执行失败（%2）%3")
                 .arg(program)
                 .arg(result.ExitCode)
                 .arg(output.isEmpty() ? QString() : QStringLiteral("：") + output));
}

void DatabaseDump::backup(const QString &target) const
{
    // An absolute path, so that the final rename and the file beside it refer to the same folder
    // whatever the current directory is.
    const QString destination = QFileInfo(target).absoluteFilePath();
    // The dump is written where only the owner reads and the next start
    // clears what a killed run left, never beside the target.
    const auto work = privateFolder();
    const QString partial = QDir(work->path()).filePath(QStringLiteral("backup.part"));
    {
        // pg_dump keeps the mode of the file it truncates.
        QFile file(partial);
        // Opening it WriteOnly creates the empty file, which gets the owner-only mode before
        // pg_dump opens it.
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly))
            fail(QStringLiteral("无法写入备份文件%1").arg(destination));
    }
    // -Fc is the custom archive format; restore's --list and --use-list work on it. The database
    // name follows "--".
    run(QStringLiteral("pg_dump"),
        connectionArguments() << QStringLiteral("-Fc") << QStringLiteral("-f") << partial << QStringLiteral("--")
                              << m_config.Database);
    // A zero-length file after a successful exit is also treated as a failure, and the target is
    // left untouched.
    if (QFileInfo(partial).size() == 0)
        fail(QStringLiteral("备份文件为空"));
    // Across file systems the move is a copy: it goes to a private file
    // beside the target first, so the target is only ever a whole dump.
    const QString beside = destination + QStringLiteral(".part");
    // beside lies in the target's folder, so the rename that follows stays within a single file
    // system.
    movePrivately(partial, beside);
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(destination);
    if (!QFile::rename(beside, destination)) {
        // The beside copy is removed on failure, so no ".part" file is left next to the target.
        QFile::remove(beside);
        fail(QStringLiteral("无法写入备份文件%1").arg(destination));
    }
}

void DatabaseDump::restore(const QString &source) const
{
    // Made absolute before it is passed after "--" to every pg_restore call below.
    const QString archive = QFileInfo(source).absoluteFilePath();
    if (!QFileInfo(archive).isFile())
        fail(QStringLiteral("备份文件%1不存在").arg(source));
    const auto work = privateFolder();
    // Paths inside the private folder; for example, file("list") gives <work folder>/list.
    const auto file = [&](const char *name) { return QDir(work->path()).filePath(QLatin1String(name)); };
    // The system schema's tables, functions, views and schemas, used by the review, by the script
    // check and by both drop steps.
    const SchemaInstaller::Objects own = SchemaInstaller::ownObjects();

    // What the file holds, from its table of contents and its model.
    run(QStringLiteral("pg_restore"),
        {QStringLiteral("--list"), QStringLiteral("-f"), file("list"), QStringLiteral("--"), archive});
    // Writes only the data of os_table, whose text ModelTables turns into the tables the archive's
    // model declares.
    run(QStringLiteral("pg_restore"),
        {QStringLiteral("--data-only"), QStringLiteral("--table=os_table"), QStringLiteral("-f"), file("model"),
            QStringLiteral("--"), archive});
    // Refused names what lies outside the schema; Listing holds the archive entries to restore;
    // Tables holds the archive's table names, used again after the load.
    const backup::TArchiveReview review = backup::ReviewArchive(
        backup::ReadArchiveList(readAll(file("list"))), own, backup::ModelTables(readAll(file("model"))));
    if (!review.Refused.isEmpty())
        refuse(QStringLiteral("备份文件中有本系统数据库结构之外的对象，已拒绝恢复：\n") + listed(review.Refused));
    {
        QFile list(file("chosen"));
        // One entry per line with a final newline, as --use-list reads it; only these entries are
        // ever restored.
        if (!list.open(QIODevice::WriteOnly) || list.write((review.Listing.join(u'\n') + u'\n').toUtf8()) < 0)
            fail(QStringLiteral("无法写入%1").arg(list.fileName()));
    }

    // Every statement the restore will send, read before it is sent.
    const QStringList options = {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
        QStringLiteral("--no-acl"), QStringLiteral("--single-transaction"),
        QStringLiteral("--use-list=") + file("chosen")};
    // The same options the real restore uses, but -f writes the SQL script instead of connecting,
    // so the check reads exactly the statements that will later be sent.
    run(QStringLiteral("pg_restore"),
        QStringList(options) << QStringLiteral("-f") << file("script") << QStringLiteral("--") << archive);
    {
        QFile script(file("script"));
        if (!script.open(QIODevice::ReadOnly))
            fail(QStringLiteral("无法读取%1").arg(script.fileName()));
        // Allowed tables are the archive's own plus the schema's.
        const QString problem = backup::ScriptProblem(script, own, review.Tables + own.Tables);
        if (!problem.isEmpty())
            refuse(QStringLiteral("备份文件中有本系统数据库结构之外的语句，已拒绝恢复：\n") + problem);
        script.close();
        script.remove(); // it holds every person's data
    }

    // Opened only after every check has passed, so a refused archive never reaches the database.
    db::Connection connection(m_config.connectionSettings());
    // Runs before the load, so that functions, triggers or rules the role added cannot fire while
    // the data comes in. Its commit is already done when pg_restore starts.
    dropAdditions(connection, own);
    // With -d, the same options now act on the database: --single-transaction makes the load all
    // or nothing, --clean with --if-exists drops the archive's objects before recreating them, and
    // --no-owner and --no-acl skip ownership and grants.
    run(QStringLiteral("pg_restore"),
        connectionArguments() << options << QStringLiteral("-d") << m_config.Database << QStringLiteral("--")
                              << archive);
    // Reached only when pg_restore succeeded, because run throws otherwise.
    dropForeignTables(connection, own, review.Tables);
}
