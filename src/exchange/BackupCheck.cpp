/*
 * Checks a backup before a restore in three passes. ReadArchiveList splits the pg_restore --list
 * output into entries with a kind, schema and name. ReviewArchive compares each entry with the
 * installation's own objects and the tables a model names, collects the refused ones, and builds a
 * listing in which the system's functions are commented out. ScriptProblem then reads the restore
 * script statement by statement and returns the first statement whose form or called names fall
 * outside what a dump of the system's schema holds. ModelTables supplies the extra table names
 * from a data-only script of os_table.
 */
#include "exchange/BackupCheck.h"

#include "metadata/StoredText.h"
#include "platform/SqlName.h"
#include "platform/StoredStatements.h"

#include <QRegularExpression>

namespace backup {

namespace {

// Kinds a dump of the system's schema holds, longest first so that "TABLE
// DATA" is not read as "TABLE".
const QStringList &knownKinds()
{
    // ReadArchiveList takes the first kind here that is followed by a blank. So "SEQUENCE" must
    // come after "SEQUENCE SET" and "SEQUENCE OWNED BY", and "TABLE" after "TABLE DATA", or the
    // longer kinds would never be found.
    static const QStringList kinds = {QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("FK CONSTRAINT"),
        QStringLiteral("SEQUENCE SET"), QStringLiteral("TABLE DATA"), QStringLiteral("CONSTRAINT"),
        QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("SEQUENCE"), QStringLiteral("COMMENT"),
        QStringLiteral("DEFAULT"), QStringLiteral("SCHEMA"), QStringLiteral("INDEX"), QStringLiteral("TABLE"),
        QStringLiteral("VIEW"), QStringLiteral("ACL")};
    return kinds;
}

bool plain(const QString &name) { return db::IsPlainName(name); }

// Returns the text up to the first blank. For a constraint entry "a01 a01_pkey" this gives the
// table "a01"; a text without a blank comes back whole.
QString firstWord(const QString &text) { return text.section(u' ', 0, 0); }

// Names a dump writes before "(" that are no function: key words, index
// methods and type names with their modifiers.
const QSet<QString> &nonCalls()
{
    // These words are only looked at for unqualified or pg_catalog names in callAllowed. That way
    // a "check(" or "varchar(" inside a definition passes without being on the function
    // allow-list.
    static const QSet<QString> words = {QStringLiteral("check"), QStringLiteral("any"), QStringLiteral("all"),
        QStringLiteral("array"), QStringLiteral("exists"), QStringLiteral("in"), QStringLiteral("values"),
        QStringLiteral("key"), QStringLiteral("unique"), QStringLiteral("references"), QStringLiteral("using"),
        QStringLiteral("on"), QStringLiteral("where"), QStringLiteral("and"), QStringLiteral("or"),
        QStringLiteral("not"), QStringLiteral("as"), QStringLiteral("from"), QStringLiteral("select"),
        QStringLiteral("join"), QStringLiteral("when"), QStringLiteral("then"), QStringLiteral("else"),
        QStringLiteral("case"), QStringLiteral("row"), QStringLiteral("with"), QStringLiteral("include"),
        QStringLiteral("default"), QStringLiteral("is"), QStringLiteral("by"), QStringLiteral("union"),
        QStringLiteral("distinct"), QStringLiteral("exclude"), QStringLiteral("identity"), QStringLiteral("like"),
        QStringLiteral("between"), QStringLiteral("btree"), QStringLiteral("hash"), QStringLiteral("gist"),
        QStringLiteral("gin"), QStringLiteral("brin"), QStringLiteral("spgist"), QStringLiteral("varying"),
        QStringLiteral("varchar"), QStringLiteral("character"), QStringLiteral("char"), QStringLiteral("bpchar"),
        QStringLiteral("numeric"), QStringLiteral("decimal"), QStringLiteral("bit"), QStringLiteral("time"),
        QStringLiteral("timestamp"), QStringLiteral("interval"), QStringLiteral("float"), QStringLiteral("nextval"),
        QStringLiteral("btrim")};
    return words;
}

// Why a called name is not allowed, or empty: built-in functions of the
// saved searches' allow-list, the system's own functions, and tables and
// views (a column list follows their names).
bool callAllowed(const QString &called, const SchemaInstaller::Objects &own, const QSet<QString> &tables)
{
    // Splits at the last dot, so "pg_catalog.lower" gives schema "pg_catalog" and name "lower". An
    // unqualified name has an empty schema and is tested against both the built-in lists and the
    // system's own objects.
    QString name = called;
    QString schema;
    if (const qsizetype dot = called.lastIndexOf(u'.'); dot >= 0) {
        schema = called.left(dot);
        name = called.mid(dot + 1);
    }
    // Built-ins pass only when unqualified or qualified with pg_catalog. A "public.upper" falls
    // through to the own function, table and view lists below.
    if (schema.isEmpty() || schema == QLatin1String("pg_catalog"))
        if (nonCalls().contains(name) || meta::FunctionAllowed(name))
            return true;
    // Any other schema is refused, and so is a name found in none of the lists. Names are compared
    // exactly as given, with no case folding here.
    if (schema.isEmpty() || schema == QLatin1String("public") || own.Schemas.contains(schema))
        return own.Functions.contains(name) || tables.contains(name) || own.Views.contains(name);
    return false;
}

// The statement forms of a restore script of the system's schema; the text
// has its comments removed and its blanks simplified, without the ";".
bool formAllowed(const QString &statement, bool &callsChecked)
{
    // These whole statements use functions only in fixed, literal ways, so a match clears
    // callsChecked and their calls are not looked up. setval's first argument may be any quoted
    // name made of letters, digits, "_", "." and double quotes.
    static const QRegularExpression exact[] = {
        QRegularExpression(QStringLiteral("^SELECT pg_catalog\\.set_config\\('search_path', '', false\\)$")),
        QRegularExpression(
            QStringLiteral("^SELECT pg_catalog\\.setval\\('[A-Za-z0-9_.\"]+', -?\\d+, (true|false)\\)$")),
        QRegularExpression(QStringLiteral("^(BEGIN|COMMIT)$")),
        QRegularExpression(QStringLiteral(
            "^SET (statement_timeout|lock_timeout|idle_in_transaction_session_timeout|client_encoding|"
            "standard_conforming_strings|check_function_bodies|xmloption|client_min_messages|row_security|"
            "default_tablespace|default_table_access_method) = ('[A-Za-z0-9_]*'|[A-Za-z0-9_]+)$")),
    };
    for (const QRegularExpression &form : exact)
        if (form.match(statement).hasMatch()) {
            callsChecked = false;
            return true;
        }
    // Only the COPY and ALTER SEQUENCE ... OWNED BY alternatives end in "$" and must match the
    // whole statement. Every other alternative, DROP included, is matched at its head only, so the
    // rest of a CREATE TABLE or ADD CONSTRAINT can hold anything.
    static const QRegularExpression heads(QStringLiteral(
        "^(DROP (TABLE|SEQUENCE|VIEW|INDEX|SCHEMA) IF EXISTS [\\w.\"]+"
        "|ALTER TABLE IF EXISTS (ONLY )?[\\w.\"]+ (DROP CONSTRAINT IF EXISTS [\\w\"]+|ALTER COLUMN [\\w\"]+ DROP "
        "DEFAULT)"
        "|CREATE TABLE |CREATE SEQUENCE |CREATE (UNIQUE )?INDEX |CREATE VIEW |CREATE SCHEMA |COMMENT ON "
        "|ALTER SEQUENCE [\\w.\"]+ OWNED BY [\\w.\"]+$"
        "|ALTER TABLE (ONLY )?[\\w.\"]+ (ADD CONSTRAINT |ALTER COLUMN [\\w\"]+ (SET DEFAULT |ADD GENERATED ))"
        "|COPY [\\w.\"]+ (\\([\\w\", ]*\\) )?FROM stdin$)"));
    // A head-only match leaves the body unchecked, so ScriptProblem must then look up every name
    // the statement calls.
    callsChecked = true;
    return heads.match(statement).hasMatch();
}

QString shortened(const QString &statement)
{
    // A 1000-character statement comes back as its first 300 characters plus an ellipsis; one of
    // 300 characters or fewer is unchanged.
    return statement.size() > 300 ? statement.left(300) + QStringLiteral("…") : statement;
}

} // namespace

std::vector<TArchiveEntry> ReadArchiveList(const QByteArray &listing)
{
    // Capture 1 is the part after the three numbers. For example "12; 1259 16390 TABLE public a01
    // owner" gives "TABLE public a01 owner".
    static const QRegularExpression line(QStringLiteral("^\\d+; \\d+ \\d+ (.+)$"));
    std::vector<TArchiveEntry> entries;
    for (const QByteArray &raw : listing.split('\n')) {
        const QString text = QString::fromUtf8(raw).trimmed();
        const auto match = line.match(text);
        if (!match.hasMatch())
            continue; // comments (";") and blank lines
        TArchiveEntry entry;
        // The whole trimmed line is kept so ReviewArchive can write it back into the listing,
        // commented out or as it is.
        entry.Line = text;
        QString rest = match.captured(1);
        // In the example, Kind becomes "TABLE" and rest becomes "public a01 owner". A rest with no
        // known kind keeps Kind empty and is left whole.
        for (const QString &kind : knownKinds())
            if (rest.startsWith(kind + u' ')) {
                entry.Kind = kind;
                rest = rest.mid(kind.size() + 1);
                break;
            }
        // "<schema> <name> <owner>"; a name may hold blanks, the owner not.
        const QStringList words = rest.split(u' ');
        // For "public a01 a01_pkey owner" this gives Schema "public" and Name "a01 a01_pkey": the
        // first word and the last word are dropped from Name.
        entry.Schema = words.value(0);
        entry.Name = words.mid(1, words.size() - 2).join(u' ');
        if (entry.Kind.isEmpty())
            entry.Name = rest; // shown whole when refused
        entries.push_back(entry);
    }
    return entries;
}

QSet<QString> ModelTables(const QByteArray &dataScript)
{
    // Only a COPY header with a column list is recognised. The position of "name" in that list,
    // with quotes removed, picks the tab-separated field of each row.
    static const QRegularExpression copy(QStringLiteral("^COPY [\\w.\"]+ \\(([^)]*)\\) FROM stdin;$"));
    QSet<QString> tables;
    // column stays -1 until a header with a "name" column is seen. While it is -1, every line is
    // tested as a header again, so a COPY without that column reads no rows.
    int column = -1;
    for (const QByteArray &raw : dataScript.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (column < 0) {
            const auto match = copy.match(line);
            if (match.hasMatch())
                column =
                    int(match.captured(1).remove(u'"').split(QStringLiteral(", ")).indexOf(QStringLiteral("name")));
            continue;
        }
        // The first "\." ends the data; any later lines, including further COPY blocks, are
        // ignored.
        if (line == QLatin1String("\\."))
            break;
        // Fields are lower-cased and only plain names are kept: "A01" becomes "a01", and a field
        // that is not a plain name is dropped without notice.
        const QString name = line.section(u'\t', column, column).toLower();
        if (plain(name))
            tables.insert(name);
    }
    return tables;
}

TArchiveReview ReviewArchive(
    const std::vector<TArchiveEntry> &entries, const SchemaInstaller::Objects &own, const QSet<QString> &modelTables)
{
    TArchiveReview review;
    // The union of both sets lets a table that the backup's model names pass alongside the
    // installation's own tables.
    const QSet<QString> tables = own.Tables + modelTables;
    const auto inPublic = [](const TArchiveEntry &e) { return e.Schema == QLatin1String("public"); };
    // Entry names are lower-cased before the lookup, so the sets are compared in lower case.
    const auto tableKnown = [&](const QString &name) { return tables.contains(name.toLower()); };
    for (const TArchiveEntry &e : entries) {
        bool allowed = false;
        bool omitted = false;
        const QString &kind = e.Kind;
        if (kind == QLatin1String("TABLE") || kind == QLatin1String("TABLE DATA")) {
            // Only known tables in public pass, and each one is recorded in lower case in
            // review.Tables.
            allowed = inPublic(e) && tableKnown(e.Name);
            if (allowed)
                review.Tables.insert(e.Name.toLower());
        } else if (kind == QLatin1String("SEQUENCE") || kind == QLatin1String("SEQUENCE SET")
            || kind == QLatin1String("SEQUENCE OWNED BY") || kind == QLatin1String("INDEX")) {
            // Sequences and indexes are not compared with the schema; they only need a plain name
            // in public.
            allowed = inPublic(e) && plain(e.Name);
        } else if (kind == QLatin1String("DEFAULT") || kind == QLatin1String("CONSTRAINT")
            || kind == QLatin1String("FK CONSTRAINT")) {
            // These entries name "<table> <constraint>", so the table part decides: "a01 a01_pkey"
            // passes when a01 is a known table.
            allowed = inPublic(e) && tableKnown(firstWord(e.Name));
        } else if (kind == QLatin1String("VIEW")) {
            // A view may sit in public or in one of the system's schemas, but it must be one of
            // the system's own views.
            allowed = (inPublic(e) || own.Schemas.contains(e.Schema)) && own.Views.contains(e.Name.toLower());
        } else if (kind == QLatin1String("FUNCTION") || kind == QLatin1String("PROCEDURE")) {
            // The installation keeps its own definition: the backup's is
            // never loaded.
            allowed = inPublic(e) && own.Functions.contains(e.Name.section(u'(', 0, 0).toLower());
            // The signature is cut at "(", so "lcase(text)" is checked as "lcase". An allowed
            // function gets a ";" in front of its listing line, which pg_restore reads as a
            // comment.
            omitted = allowed;
        } else if (kind == QLatin1String("SCHEMA")) {
            // For a schema entry the name is the schema itself, so only public or one of the
            // system's schemas passes.
            allowed = e.Name == QLatin1String("public") || own.Schemas.contains(e.Name.toLower());
        } else if (kind == QLatin1String("COMMENT") || kind == QLatin1String("ACL")) {
            // Comments and ACL entries pass without a check. Any kind not named in these branches,
            // an empty one included, stays refused.
            allowed = true;
        }
        if (!allowed)
            review.Refused << (kind.isEmpty() ? e.Name : QStringLiteral("%1 %2.%3").arg(kind, e.Schema, e.Name));
        // Every entry goes into Listing whether refused or not; acting on Refused is left to the
        // caller.
        review.Listing << (omitted ? QStringLiteral(";") + e.Line : e.Line);
    }
    return review;
}

QString ScriptProblem(QIODevice &script, const SchemaInstaller::Objects &own, const QSet<QString> &tables)
{
    // pending collects lines until db::StatementEnds reports a complete statement. copying is true
    // between an accepted COPY header and its "\." line.
    QString pending;
    bool copying = false;
    while (!script.atEnd()) {
        const QByteArray raw = script.readLine();
        if (copying) {
            // COPY data goes to the table as values; its end is "\." alone.
            if (raw == "\\.\n" || raw == "\\.")
                copying = false;
            continue;
        }
        // pg_restore's scripts fence themselves for psql; the line is the
        // script's own and never sent to the server.
        static const QRegularExpression fence(QStringLiteral("^\\\\(un)?restrict [A-Za-z0-9]+\\s*$"));
        // A fence line is skipped only when nothing but comments is pending, so a line inside an
        // unfinished statement is never dropped.
        if (db::WithoutComments(pending).trimmed().isEmpty() && fence.match(QString::fromUtf8(raw)).hasMatch())
            continue;
        pending += QString::fromUtf8(raw);
        if (!db::StatementEnds(pending))
            continue;
        // The pending text is what gets returned, not the problem message from
        // db::SingleStatementProblem.
        if (const QString problem = db::SingleStatementProblem(pending); !problem.isEmpty())
            return shortened(pending.simplified());
        // Comments are removed, blanks collapsed and the ";" dropped so the forms can anchor at
        // both ends. For example "CREATE  TABLE public.a01 (\n id integer\n);" becomes "CREATE
        // TABLE public.a01 ( id integer )".
        QString statement = db::WithoutComments(pending).simplified();
        statement.chop(1); // the ";"
        statement = statement.trimmed();
        pending.clear();
        bool callsChecked = true;
        if (!formAllowed(statement, callsChecked))
            return shortened(statement);
        if (callsChecked)
            for (const QString &called : db::CalledNames(statement))
                if (!callAllowed(called, own, tables))
                    return QStringLiteral("%1（调用了“%2”）").arg(shortened(statement), called);
        // Only after the COPY header itself has passed are the following lines treated as data, up
        // to "\.".
        copying = statement.startsWith(QLatin1String("COPY "));
    }
    // A script that ends inside an unfinished statement is reported rather than passed.
    if (!db::WithoutComments(pending).trimmed().isEmpty())
        return shortened(pending.simplified());
    // An empty result means every statement passed.
    return {};
}

} // namespace backup
