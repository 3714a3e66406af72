/*
 * Turns each admin job's arguments into a request structure, or throws UsageError with a message
 * that names the job. Each Parse function declares its options, builds a JobParser with the number
 * of positional words it allows, and then checks the option combinations the job needs. Several
 * then pass the request to a Check function of the job's own module. The k constants are options
 * shared by several jobs, and values are copied as given except where a function trims or
 * upper-cases them. UsageText is the help text that goes with these parsers.
 */
#include "main/admin/AdminCommandLine.h"

#include "rules/RuleValues.h"

#include "statistics/StatKind.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace admin {

namespace {

// Every usage error leaves through here as a UsageError carrying the message as a std::string
// (toStdString gives UTF-8), so callers catch one type for all jobs.
[[noreturn]] void fail(const QString &message) { throw UsageError(message.toStdString()); }

// Shared by several jobs; each job accepts only the ones it passes to its JobParser. kForce takes
// no value.
const QCommandLineOption kHome(QStringLiteral("home"), QStringLiteral("installation folder"), QStringLiteral("DIR"));
const QCommandLineOption kUnits(QStringLiteral("units"), QStringLiteral("units to generate"), QStringLiteral("N"));
const QCommandLineOption kPersons(QStringLiteral("persons"), QStringLiteral("persons to generate"),
                                  QStringLiteral("M"));
const QCommandLineOption kSeed(QStringLiteral("seed"), QStringLiteral("generator seed"), QStringLiteral("S"));
const QCommandLineOption kForce(QStringLiteral("force"), QStringLiteral("add beside existing units"));

// The parser of one job over its arguments; unknown options and stray
// positional arguments are errors.
class JobParser {
public:
    // maxPositional caps the positional words: 0 allows none, -1 any number.
    JobParser(const QString &job, const QList<QCommandLineOption> &options, int maxPositional)
    {
        // With this mode -home is read like --home, not as the short options -h -o -m -e.
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        m_parser.addOptions(options);
        m_job = job;
        m_maxPositional = maxPositional;
    }

    const QCommandLineParser &parse(const QStringList &args)
    {
        // QCommandLineParser takes the first element as the program name, so one is put in front
        // of the job's arguments; parse, unlike process, returns errors such as unknown options
        // instead of exiting.
        if (!m_parser.parse(QStringList{QStringLiteral("tessaly-admin")} + args))
            fail(QStringLiteral("%1: %2").arg(m_job, m_parser.errorText()));
        // The message names the first word past the limit: for server (limit 1), "server start
        // now" fails with "server: unexpected argument now".
        if (m_maxPositional >= 0 && m_parser.positionalArguments().size() > m_maxPositional)
            fail(QStringLiteral("%1: unexpected argument %2")
                     .arg(m_job, m_parser.positionalArguments().value(m_maxPositional)));
        // The reference points into the JobParser, so callers keep job alive while they read the
        // parser.
        return m_parser;
    }

private:
    QCommandLineParser m_parser;
    QString m_job;
    int m_maxPositional = 0;
};

// An unset option gives the fallback; a set one must read as a non-negative 64-bit integer, so
// "--units -3" or "--units ten" fails, naming the option by its first name.
qint64 number(const QCommandLineParser &parser, const QCommandLineOption &option, qint64 fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const qint64 value = parser.value(option).toLongLong(&ok);
    if (!ok || value < 0)
        fail(QStringLiteral("--%1 needs a whole number").arg(option.names().constFirst()));
    return value;
}

DemoDataOptions demoData(const QCommandLineParser &parser)
{
    DemoDataOptions options;
    // units is converted to int; persons stays 64-bit; the seed is 1 when --seed is absent.
    options.units = static_cast<int>(number(parser, kUnits, DemoDataOptions::DefaultUnits));
    options.persons = number(parser, kPersons, DemoDataOptions::DefaultPersons);
    options.seed = static_cast<quint64>(number(parser, kSeed, 1));
    // --force only sets the flag; nothing here ties it to the other demo options.
    options.addToExistingUnits = parser.isSet(kForce);
    return options;
}

} // namespace

// The help text is written by hand beside the parsers, so an option added to a Parse function
// needs its line here too.
QString UsageText()
{
    return QStringLiteral(
        "usage: tessaly-admin <job> [options]\n"
        "  init   --home DIR [--port P] [--demo [--units N] [--persons M] [--seed S] [--force]]\n"
        "                                      make DIR an installation and install the database,\n"
        "                                      with demo data when --demo is given\n"
        "  demo   --home DIR [--units N] [--persons M] [--seed S] [--force]\n"
        "                                      add generated units and persons (default 60 and 2000);\n"
        "                                      --force adds them beside existing units\n"
        "  server start|stop|status --home DIR control the installation's local server\n"
        "  config --home DIR                   print the effective configuration\n"
        "  search --home DIR --business PartyMember|ApplyPartyMember|PartyOrg [--unit CODE]\n"
        "         [--where \"ITEM OPERATOR VALUE\" ... [--or] | --saved NAME] [--columns ITEM,...]\n"
        "         [--codes] [--sql] [--out FILE] search records; CSV (UTF-8) on standard output or\n"
        "                                      into FILE, which appears only when complete\n"
        "  record --home DIR --business B --key KEY --set SET ITEM=VALUE ... [--new | --row N]\n"
        "                                      save one row as the information sheet does; prints\n"
        "                                      the key, or the refusing rule's message (exit 1)\n"
        "  sheet show FILE                     print a workbook file (a layout) as text\n"
        "  sheet export FILE OUT.xlsx|OUT.html export a workbook file to Excel or HTML\n"
        "  package show FILE                   print a package's descriptor\n"
        "  package list FILE                   list its data files with their row counts\n"
        "  package pack FILE --home DIR --table T ... [--type KIND] [--org CODE]\n"
        "                                      pack whole tables of the database into FILE\n"
        "  package unpack FILE (--to NEWDIR | --home DIR)\n"
        "                                      extract the data files into a new folder, or\n"
        "                                      append their rows to the database in one transaction\n"
        "  recode --home DIR OLD NEW           give unit OLD the code NEW (its last section) with every\n"
        "                                      code below it, as the unit card does; prints what changed\n"
        "  unit-card --home DIR (--code CODE | --parent CODE | --top) [--section XYZ] ITEM=VALUE ...\n"
        "                                      save a unit's card (edit, new below a parent, or the\n"
        "                                      first unit) with the card's checks; prints the code, or\n"
        "                                      the refusing check's message (exit 1)\n"
        "  transfers --home DIR [--user LOGIN] list [--state N] | approve KEY | accept KEY | refuse KEY\n"
        "         | dismiss KEY | expire     the transfer register as the user's register screen has it\n"
        "                                      (default user admin); expire revokes the rows of the\n"
        "                                      user's units past their last valid day\n"
        "  card   member|applicant --home DIR (--unit CODE | --key KEY) [--file FILE] ITEM=VALUE ...\n"
        "  card   floating|needy|abroad --home DIR --key KEY [--file FILE] ITEM=VALUE ...\n"
        "                                      save a registration card (a new person of the unit,\n"
        "                                      or the person's card) with its checks and derivation;\n"
        "                                      FILE holds ITEM=VALUE lines; prints the key, or the\n"
        "                                      card's message (exit 1)\n"
        "  stat list [--kind TEXT] --home DIR   list the combined statistics tables (all, or a kind's list)\n"
        "  stat show ID | delete ID --home DIR  print one table's conditions, or delete the table\n"
        "  backup --home DIR --out FILE [--yes] back up the database to FILE(.bf); --yes replaces an\n"
        "                                      existing file; prints the file and its size\n"
        "  restore --home DIR FILE --yes       replace the database's contents with the backup FILE\n"
        "  maintain --home DIR tidy|full-tidy|repair|initialise --yes\n"
        "                                      refresh statistics (full-tidy also recovers space and\n"
        "                                      repairs), remove incomplete records, or empty the records\n"
        "  export --home DIR --kind up|return|transfer|backup --unit CODE --out FILE\n"
        "                                      write the unit and its subtree as a package; transfer\n"
        "                                      then removes the unit here; progress on stderr\n"
        "  import --home DIR --mode 6|10|11 FILE [--new-code CODE] [--org CODE]\n"
        "                                      receive a report up or return (6), a whole unit under\n"
        "                                      CODE (10) or a backup (11); --org: the receiving unit\n"
        "  transfer out --home DIR --key K [--way file|network] --date D --reason CODE\n"
        "         [--new-unit NAME] [--folder DIR] [--to CODE --days N --user LOGIN]\n"
        "                                      transfer a person out: a package per person (file), or a\n"
        "                                      register row to the unit --to (network)\n"
        "  transfer in --home DIR --package FILE --unit CODE [--type CODE] [--date D] [--applicant]\n"
        "                                      receive a person's package into the branch CODE\n"
        "  --help                              this text\n"
        "DIR defaults to $TESSALY_HOME, then the program's folder.");
}

// Accepts the demo options beside --demo, so they are parsed whether or not --demo is given.
InitOptions ParseInit(const QStringList &args)
{
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("server port"), QStringLiteral("P"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("add demo data"));
    JobParser job(QStringLiteral("init"), {kHome, port, demo, kUnits, kPersons, kSeed, kForce}, 0);
    const QCommandLineParser &parser = job.parse(args);
    InitOptions options;
    options.home = parser.value(kHome);
    if (parser.isSet(port)) {
        bool ok = false;
        options.port = parser.value(port).toInt(&ok);
        // Any integer from 0 to 65535 is accepted; without --port, options.port keeps its default.
        if (!ok || options.port < 0 || options.port > 65535)
            fail(QStringLiteral("--port needs a port number"));
    }
    options.demo = parser.isSet(demo);
    // demoData runs even without --demo, so a bad --units fails init although no demo data would
    // be made.
    options.demoData = demoData(parser);
    return options;
}

DemoOptions ParseDemo(const QStringList &args)
{
    // The same demo options as init, without --port and the --demo flag.
    JobParser job(QStringLiteral("demo"), {kHome, kUnits, kPersons, kSeed, kForce}, 0);
    const QCommandLineParser &parser = job.parse(args);
    return {parser.value(kHome), demoData(parser)};
}

ServerOptions ParseServer(const QStringList &args)
{
    // One word, the action; with no word value(0) is empty and falls to the failure below.
    JobParser job(QStringLiteral("server"), {kHome}, 1);
    const QCommandLineParser &parser = job.parse(args);
    const QString action = parser.positionalArguments().value(0);
    ServerOptions options{parser.value(kHome)};
    if (action == QLatin1String("start"))
        options.action = ServerAction::Start;
    else if (action == QLatin1String("stop"))
        options.action = ServerAction::Stop;
    else if (action == QLatin1String("status"))
        options.action = ServerAction::Status;
    else
        fail(QStringLiteral("server needs start, stop or status"));
    return options;
}

SheetOptions ParseSheet(const QStringList &args)
{
    // No options at all, so even --home is an unknown option here; up to three words: action, file
    // and output.
    JobParser job(QStringLiteral("sheet"), {}, 3);
    const QStringList words = job.parse(args).positionalArguments();
    const QString action = words.value(0);
    SheetOptions options;
    options.file = words.value(1);
    // show needs exactly two words and export exactly three; any other count or action falls to
    // the general message.
    if (action == QLatin1String("show") && words.size() == 2) {
        options.action = SheetAction::Show;
    } else if (action == QLatin1String("export") && words.size() == 3) {
        options.action = SheetAction::Export;
        options.output = words.value(2);
        // The suffix is the text after the last dot, lower-cased. The dot check is needed because
        // a name without a dot is its own suffix: a bare "xlsx" would otherwise pass.
        const QString suffix = options.output.section(QLatin1Char('.'), -1).toLower();
        if (!options.output.contains(QLatin1Char('.'))
            || (suffix != QLatin1String("xlsx") && suffix != QLatin1String("html") && suffix != QLatin1String("htm")))
            fail(QStringLiteral("sheet export: the output must end in .xlsx, .html or .htm"));
    } else {
        fail(QStringLiteral("sheet needs show FILE or export FILE OUT"));
    }
    // An empty file word, such as an empty quoted argument, still fails after the action matched.
    if (options.file.isEmpty())
        fail(QStringLiteral("sheet needs a workbook file"));
    return options;
}

QString ParseConfig(const QStringList &args)
{
    JobParser job(QStringLiteral("config"), {kHome}, 0);
    return job.parse(args).value(kHome);
}

query::TSearchRequest ParseSearch(const QStringList &args)
{
    const QCommandLineOption business(QStringLiteral("business"), QStringLiteral("business view"),
                                      QStringLiteral("B"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("unit code"), QStringLiteral("CODE"));
    const QCommandLineOption where(QStringLiteral("where"), QStringLiteral("condition"),
                                   QStringLiteral("ITEM OPERATOR VALUE"));
    const QCommandLineOption saved(QStringLiteral("saved"), QStringLiteral("saved search"), QStringLiteral("NAME"));
    const QCommandLineOption columns(QStringLiteral("columns"), QStringLiteral("items"), QStringLiteral("ITEMS"));
    const QCommandLineOption anyCondition(QStringLiteral("or"), QStringLiteral("any condition"));
    const QCommandLineOption codes(QStringLiteral("codes"), QStringLiteral("code names"));
    const QCommandLineOption sql(QStringLiteral("sql"), QStringLiteral("print the statement"));
    const QCommandLineOption output(QStringLiteral("out"), QStringLiteral("CSV file"), QStringLiteral("FILE"));
    // No positional words; --where may repeat, each occurrence being one condition.
    JobParser job(
        QStringLiteral("search"), {kHome, business, unit, where, saved, columns, anyCondition, codes, sql, output}, 0);
    const QCommandLineParser &parser = job.parse(args);
    query::TSearchRequest request;
    request.Home = parser.value(kHome);
    request.Business = parser.value(business);
    // Unit keeps its default unless --unit is given; the other values are copied even when empty.
    if (parser.isSet(unit))
        request.Unit = parser.value(unit);
    request.Where = parser.values(where);
    request.Saved = parser.value(saved);
    if (parser.isSet(columns))
        request.Columns = parser.value(columns).split(u',');
    request.AnyCondition = parser.isSet(anyCondition);
    request.CodeTexts = parser.isSet(codes);
    request.PrintSQL = parser.isSet(sql);
    request.Output = parser.value(output);
    // Apart from reading the values, this function checks nothing; whatever combination rules
    // there are live in CheckSearchRequest.
    query::CheckSearchRequest(request);
    return request;
}

records::TRecordRequest ParseRecord(const QStringList &args)
{
    const QCommandLineOption business(QStringLiteral("business"), QStringLiteral("business view"),
                                      QStringLiteral("B"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("record key"), QStringLiteral("KEY"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("information set"), QStringLiteral("SET"));
    const QCommandLineOption newRow(QStringLiteral("new"), QStringLiteral("a new row"));
    const QCommandLineOption row(QStringLiteral("row"), QStringLiteral("row number"), QStringLiteral("N"));
    // -1: any number of ITEM=VALUE words.
    JobParser job(QStringLiteral("record"), {kHome, business, key, set, newRow, row}, -1);
    const QCommandLineParser &parser = job.parse(args);
    records::TRecordRequest request;
    request.Home = parser.value(kHome);
    request.Business = parser.value(business);
    request.Key = parser.value(key);
    // The set name is upper-cased; the business and key are copied as given.
    request.Set = parser.value(set).toUpper();
    request.New = parser.isSet(newRow);
    if (parser.isSet(row)) {
        bool ok = false;
        request.Row = parser.value(row).toInt(&ok);
        // Rows count from 1, so --row 0 fails, as does a non-number.
        if (!ok || request.Row < 1)
            fail(QStringLiteral("--row needs a row number from 1"));
    }
    QString bad;
    // On refusal ParseAssignments fills bad with the word, and that word goes into the message.
    if (!records::ParseAssignments(parser.positionalArguments(), request.Values, &bad))
        fail(QStringLiteral("not ITEM=VALUE: %1").arg(bad));
    records::CheckRecordRequest(request);
    return request;
}

packages::TPackageRequest ParsePackage(const QStringList &args)
{
    const QCommandLineOption table(QStringLiteral("table"), QStringLiteral("table to pack"), QStringLiteral("T"));
    const QCommandLineOption type(QStringLiteral("type"), QStringLiteral("kind of package"), QStringLiteral("KIND"));
    const QCommandLineOption org(QStringLiteral("org"), QStringLiteral("sending unit"), QStringLiteral("CODE"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("new folder"), QStringLiteral("NEWDIR"));
    // Up to two words: the action and the package file.
    JobParser job(QStringLiteral("package"), {kHome, table, type, org, to}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList positional = parser.positionalArguments();
    // Built once on the first call and shared by later ones.
    static const QHash<QString, packages::TPackageAction> actions = {
        {QStringLiteral("show"), packages::TPackageAction::Show},
        {QStringLiteral("list"), packages::TPackageAction::List},
        {QStringLiteral("pack"), packages::TPackageAction::Pack},
        {QStringLiteral("unpack"), packages::TPackageAction::Unpack}};
    const auto action = actions.constFind(positional.value(0));
    if (action == actions.cend())
        fail(QStringLiteral("package needs show, list, pack or unpack"));
    // at(0) exists here because an action matched.
    if (positional.size() < 2 || positional.at(1).isEmpty())
        fail(QStringLiteral("package %1 needs the package file").arg(positional.at(0)));
    packages::TPackageRequest request;
    request.Action = action.value();
    request.File = positional.at(1);
    request.Home = parser.value(kHome);
    // --table may repeat and each value may join tables with +: "--table A+B --table C" gives A,
    // B, C, and the empty piece in "A++B" is dropped.
    for (const QString &value : parser.values(table))
        request.Tables += value.split(u'+', Qt::SkipEmptyParts);
    request.DataType = parser.value(type);
    request.OrgCode = parser.value(org);
    request.To = parser.value(to);
    const bool packing = request.Action == packages::TPackageAction::Pack;
    if (packing && request.Tables.isEmpty())
        fail(QStringLiteral("package pack needs at least one --table"));
    // Only pack takes --table, --type and --org, and only unpack takes --to; show and list take
    // none of them.
    if (!packing && (parser.isSet(table) || parser.isSet(type) || parser.isSet(org)))
        fail(QStringLiteral("--table, --type and --org are for package pack"));
    if (request.Action != packages::TPackageAction::Unpack && parser.isSet(to))
        fail(QStringLiteral("--to is for package unpack"));
    // unpack needs exactly one of --to and --home: both, or neither, fails.
    if (request.Action == packages::TPackageAction::Unpack && parser.isSet(to) == parser.isSet(kHome))
        fail(QStringLiteral("package unpack needs either --to NEWDIR or --home DIR"));
    return request;
}

records::TRecodeRequest ParseRecode(const QStringList &args)
{
    // Limit 2 names a third word in its error, while fewer than two words fall to the count check
    // below.
    JobParser job(QStringLiteral("recode"), {kHome}, 2);
    const QCommandLineParser &parser = job.parse(args);
    if (parser.positionalArguments().size() != 2)
        fail(QStringLiteral("recode needs the unit's code and its new code: recode OLD NEW"));
    // Old and new codes are copied untrimmed, in that order, into the request's members.
    records::TRecodeRequest request{parser.value(kHome), parser.positionalArguments().at(0),
                                    parser.positionalArguments().at(1)};
    records::CheckRecodeRequest(request);
    return request;
}

records::TUnitCardRequest ParseUnitCard(const QStringList &args)
{
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("the unit to edit"), QStringLiteral("CODE"));
    const QCommandLineOption parent(QStringLiteral("parent"), QStringLiteral("a new unit below"), QStringLiteral("CODE"));
    const QCommandLineOption top(QStringLiteral("top"), QStringLiteral("a new unit without a parent"));
    const QCommandLineOption section(QStringLiteral("section"), QStringLiteral("the code's last section"),
                                     QStringLiteral("XYZ"));
    // -1: the ITEM=VALUE words may be any number.
    JobParser job(QStringLiteral("unit-card"), {kHome, code, parent, top, section}, -1);
    const QCommandLineParser &parser = job.parse(args);
    records::TUnitCardRequest request;
    request.Home = parser.value(kHome);
    // Code and parent are trimmed; which of --code, --parent and --top is given is not checked in
    // this function.
    request.Code = parser.value(code).trimmed();
    request.Parent = parser.value(parent).trimmed();
    request.Top = parser.isSet(top);
    request.Section = parser.value(section);
    QString bad;
    if (!records::ParseAssignments(parser.positionalArguments(), request.Values, &bad))
        fail(QStringLiteral("not ITEM=VALUE: %1").arg(bad));
    records::CheckUnitCardRequest(request);
    return request;
}

records::TTransferJobRequest ParseTransfers(const QStringList &args)
{
    using records::TTransferAction;
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("login"), QStringLiteral("LOGIN"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("state"), QStringLiteral("N"));
    // Up to two words: the action and, for keyed actions, the person's key.
    JobParser job(QStringLiteral("transfers"), {kHome, user, state}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList words = parser.positionalArguments();
    // needsKey tells whether the action takes the key as its second word.
    const struct {
        const char *word;
        TTransferAction action;
        bool needsKey;
    } actions[] = {{"list", TTransferAction::List, false}, {"approve", TTransferAction::Approve, true},
        {"accept", TTransferAction::Accept, true}, {"refuse", TTransferAction::Refuse, true},
        {"dismiss", TTransferAction::Dismiss, true}, {"expire", TTransferAction::Expire, false}};
    records::TTransferJobRequest request;
    request.Home = parser.value(kHome);
    if (parser.isSet(user))
        request.User = parser.value(user);
    for (const auto &entry : actions) {
        if (words.value(0) != QLatin1String(entry.word))
            continue;
        request.Action = entry.action;
        // A keyed action needs exactly two words and an unkeyed one exactly one: "approve" alone
        // asks for the key, "list K" fails naming K.
        if (entry.needsKey != (words.size() == 2))
            fail(entry.needsKey ? QStringLiteral("transfers %1 needs the person's key").arg(words[0])
                                : QStringLiteral("transfers %1: unexpected argument %2").arg(words[0], words.value(1)));
        request.Key = words.value(1);
        // --state is refused for every action but list and must be a single digit, so "10" fails;
        // the expression is built once.
        if (parser.isSet(state)) {
            static const QRegularExpression digit(QStringLiteral("^[0-9]$"));
            if (entry.action != TTransferAction::List)
                fail(QStringLiteral("--state goes with transfers list only"));
            if (!digit.match(parser.value(state)).hasMatch())
                fail(QStringLiteral("--state needs a state from 0 to 9"));
            request.State = parser.value(state);
        }
        return request;
    }
    // No word, or an unknown one, ends here; fail is [[noreturn]], so no return statement follows.
    fail(QStringLiteral("transfers needs list, approve, accept, refuse, dismiss or expire"));
}

records::TCardRequest ParseCard(const QStringList &args)
{
    const QCommandLineOption unit(
        QStringLiteral("unit"), QStringLiteral("unit of a new person"), QStringLiteral("CODE"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("person key"), QStringLiteral("KEY"));
    const QCommandLineOption file(QStringLiteral("file"), QStringLiteral("ITEM=VALUE lines"), QStringLiteral("FILE"));
    JobParser job(QStringLiteral("card"), {kHome, unit, key, file}, -1);
    const QCommandLineParser &parser = job.parse(args);
    QStringList positional = parser.positionalArguments();
    records::TCardRequest request;
    request.Home = parser.value(kHome);
    // The first word is the card kind, taken off before the rest are read as ITEM=VALUE; the kind
    // is not checked in this function.
    request.Card = positional.isEmpty() ? QString() : positional.takeFirst();
    request.Unit = parser.value(unit).trimmed();
    request.Key = parser.value(key).trimmed();
    // Values from --file go into request.Values before the command-line assignments are added to
    // the same map.
    try {
        if (parser.isSet(file))
            records::ReadCardValues(parser.value(file), request.Values);
    } catch (const std::runtime_error &e) {
        fail(QString::fromStdString(e.what()));
    }
    QString bad;
    if (!records::ParseAssignments(positional, request.Values, &bad))
        fail(QStringLiteral("not ITEM=VALUE: %1").arg(bad));
    try {
        // Checking runs last, on the request with all values in place; its runtime_error also
        // becomes a UsageError.
        records::CheckCardRequest(request);
    } catch (const std::runtime_error &e) {
        fail(QString::fromStdString(e.what()));
    }
    return request;
}

stats::TStatRequest ParseStat(const QStringList &args)
{
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("statistics kind"), QStringLiteral("TEXT"));
    JobParser job(QStringLiteral("stat"), {kHome, kind}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList words = parser.positionalArguments();
    stats::TStatRequest request;
    request.Home = parser.value(kHome);
    const QString action = words.value(0);
    // list takes exactly one word; a --kind text must name a known kind, and an empty one means
    // all kinds.
    if (action == u"list" && words.size() == 1) {
        request.Job = stats::TStatRequest::Action::List;
        request.Kind = parser.value(kind);
        if (!request.Kind.isEmpty() && !stats::FindStatKind(request.Kind))
            fail(QStringLiteral("stat: unknown kind %1").arg(request.Kind));
        return request;
    }
    // show and delete take exactly one id and refuse --kind.
    if ((action == u"show" || action == u"delete") && words.size() == 2 && !parser.isSet(kind)) {
        request.Job = action == u"show" ? stats::TStatRequest::Action::Show : stats::TStatRequest::Action::Delete;
        bool ok = false;
        // The id must be a whole positive number: "3a" fails toInt and "0" fails the lower bound.
        request.Id = words[1].toInt(&ok);
        if (!ok || request.Id < 1)
            fail(QStringLiteral("stat %1 needs a table id").arg(action));
        return request;
    }
    // Anything else, including "list" with an extra word, ends here.
    fail(QStringLiteral("stat needs list [--kind TEXT], show ID or delete ID"));
}

// One parser for backup, restore and maintain, chosen by name; only backup knows --out, so --out
// anywhere else is an unknown option.
maintenance::TMaintenanceJobRequest ParseMaintenance(const QString &name, const QStringList &args)
{
    using maintenance::TMaintenanceAction;
    const QCommandLineOption outFile(QStringLiteral("out"), QStringLiteral("backup file"), QStringLiteral("FILE"));
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("answer the questions with yes"));
    QList<QCommandLineOption> options{kHome, yes};
    if (name == QLatin1String("backup"))
        options << outFile;
    // backup takes no word; restore takes the backup file as its word, and maintain takes its
    // action.
    JobParser job(name, options, name == QLatin1String("backup") ? 0 : 1);
    const QCommandLineParser &parser = job.parse(args);
    maintenance::TMaintenanceJobRequest request;
    request.Home = parser.value(kHome);
    // Yes is only recorded here; no action in this function requires it.
    request.Yes = parser.isSet(yes);
    const QString word = parser.positionalArguments().value(0);
    if (name == QLatin1String("backup")) {
        request.Action = TMaintenanceAction::Backup;
        request.File = parser.value(outFile);
        if (request.File.isEmpty())
            fail(QStringLiteral("backup needs --out FILE"));
        return request;
    }
    if (name == QLatin1String("restore")) {
        request.Action = TMaintenanceAction::Restore;
        request.File = word;
        if (word.isEmpty())
            fail(QStringLiteral("restore needs the backup file"));
        return request;
    }
    // Any name other than backup and restore reads its word from this table, which is why the
    // message below names maintain.
    const struct {
        const char *word;
        TMaintenanceAction action;
    } actions[] = {{"tidy", TMaintenanceAction::Tidy}, {"full-tidy", TMaintenanceAction::FullTidy},
        {"repair", TMaintenanceAction::Repair}, {"initialise", TMaintenanceAction::Initialise}};
    for (const auto &entry : actions) {
        if (word == QLatin1String(entry.word)) {
            request.Action = entry.action;
            return request;
        }
    }
    fail(QStringLiteral("maintain needs tidy, full-tidy, repair or initialise"));
}

exchange::TExportRequest ParseExport(const QStringList &args)
{
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("kind of package"), QStringLiteral("KIND"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("unit code"), QStringLiteral("CODE"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("package file"), QStringLiteral("FILE"));
    // --kind, --unit and --out are each single values; positional words are refused.
    JobParser job(QStringLiteral("export"), {kHome, kind, unit, out}, 0);
    const QCommandLineParser &parser = job.parse(args);
    // --kind must be set and --unit and --out non-empty; the kind's text is checked only by
    // ExportKindOf.
    if (!parser.isSet(kind) || parser.value(unit).isEmpty() || parser.value(out).isEmpty())
        fail(QStringLiteral("export needs --kind, --unit and --out"));
    try {
        // The braces fill the request's members in order, so they must match its member order; an
        // unknown kind's runtime_error becomes a UsageError.
        return {parser.value(kHome), exchange::ExportKindOf(parser.value(kind)), parser.value(unit), parser.value(out)};
    } catch (const std::runtime_error &e) {
        fail(QString::fromStdString(e.what()));
    }
}

exchange::TImportRequest ParseImport(const QStringList &args)
{
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("receive mode"), QStringLiteral("MODE"));
    const QCommandLineOption newCode(
        QStringLiteral("new-code"), QStringLiteral("the unit's code here"), QStringLiteral("CODE"));
    const QCommandLineOption org(QStringLiteral("org"), QStringLiteral("receiving unit"), QStringLiteral("CODE"));
    JobParser job(QStringLiteral("import"), {kHome, mode, newCode, org}, 1);
    const QCommandLineParser &parser = job.parse(args);
    // The mode must be written exactly as 6, 10 or 11, so "06" fails.
    static const QStringList modes = {QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("11")};
    if (!modes.contains(parser.value(mode)))
        fail(QStringLiteral("import needs --mode 6, 10 or 11"));
    if (parser.positionalArguments().size() != 1)
        fail(QStringLiteral("import needs the package file"));
    // --new-code and mode 10 go together: mode 6 with --new-code fails, and so does mode 10
    // without it.
    if ((parser.value(mode) == QLatin1String("10")) != parser.isSet(newCode))
        fail(QStringLiteral("--new-code goes with --mode 10, and mode 10 needs it"));
    // The braces fill the request's members in order; --org may be empty.
    return {parser.value(kHome), exchange::ReceiveModeOf(parser.value(mode)), parser.positionalArguments().at(0),
        parser.value(newCode), parser.value(org)};
}

records::TTransferMoveRequest ParseTransferMove(const QStringList &args)
{
    // Each option's name doubles as its description.
    const auto option = [](const char *name, const char *value) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(value));
    };
    const QCommandLineOption key = option("key", "K"), way = option("way", "WAY"), date = option("date", "D"),
                             reason = option("reason", "CODE"), newUnit = option("new-unit", "NAME"),
                             folder = option("folder", "DIR"), to = option("to", "CODE"), days = option("days", "N"),
                             user = option("user", "LOGIN"), package = option("package", "FILE"),
                             unit = option("unit", "CODE"), type = option("type", "CODE"),
                             applicant(QStringLiteral("applicant"), QStringLiteral("an applicant's package"));
    // One option set serves both directions, so options of the other direction, such as --package
    // with out, are parsed and then ignored.
    JobParser job(QStringLiteral("transfer"),
        {kHome, key, way, date, reason, newUnit, folder, to, days, user, package, unit, type, applicant}, 1);
    const QCommandLineParser &parser = job.parse(args);
    const QString action = parser.positionalArguments().value(0);
    records::TTransferMoveRequest request;
    request.Home = parser.value(kHome);
    // An unset option fails with its name, as in "transfer out needs --date"; a set one is
    // returned as given, even when empty.
    const auto required = [&](const QCommandLineOption &o) {
        if (!parser.isSet(o))
            fail(QStringLiteral("transfer %1 needs --%2").arg(action, o.names().constFirst()));
        return parser.value(o);
    };
    if (action == QLatin1String("out")) {
        request.Action = records::TTransferMoveAction::Out;
        request.Key = required(key);
        request.Date = required(date);
        request.Reason = required(reason);
        // The way defaults to file; any other word than file or network fails.
        const QString chosen = parser.isSet(way) ? parser.value(way) : QStringLiteral("file");
        if (chosen != QLatin1String("file") && chosen != QLatin1String("network"))
            fail(QStringLiteral("--way is file or network"));
        request.Network = chosen == QLatin1String("network");
        // Network needs --to and copies --days and --user only when given; file needs --new-unit
        // and takes --folder even when empty.
        if (request.Network) {
            request.To = required(to);
            if (parser.isSet(days))
                request.Days = parser.value(days);
            if (parser.isSet(user))
                request.User = parser.value(user);
        } else {
            request.NewUnit = required(newUnit);
            request.Folder = parser.value(folder);
        }
        return request;
    }
    if (action == QLatin1String("in")) {
        request.Action = records::TTransferMoveAction::In;
        // in needs --package and --unit; --date is optional here and copied even when empty.
        request.Package = required(package);
        request.Unit = required(unit);
        if (parser.isSet(type))
            request.EntryType = parser.value(type);
        request.EntryDate = parser.value(date);
        request.Applicant = parser.isSet(applicant);
        return request;
    }
    // No word, or one other than out or in, ends here.
    fail(QStringLiteral("transfer needs out or in"));
}

} // namespace admin
