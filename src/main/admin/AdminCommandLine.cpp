#include "main/admin/AdminCommandLine.h"

#include "rules/RuleValues.h"

#include "statistics/StatKind.h"

#include <QCommandLineParser>

namespace admin {

namespace {

[[noreturn]] void fail(const QString &message) { throw UsageError(message.toStdString()); }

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
    JobParser(const QString &job, const QList<QCommandLineOption> &options, int maxPositional)
    {
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        m_parser.addOptions(options);
        m_job = job;
        m_maxPositional = maxPositional;
    }

    const QCommandLineParser &parse(const QStringList &args)
    {
        if (!m_parser.parse(QStringList{QStringLiteral("tessaly-admin")} + args))
            fail(QStringLiteral("%1: %2").arg(m_job, m_parser.errorText()));
        if (m_maxPositional >= 0 && m_parser.positionalArguments().size() > m_maxPositional)
            fail(QStringLiteral("%1: unexpected argument %2")
                     .arg(m_job, m_parser.positionalArguments().value(m_maxPositional)));
        return m_parser;
    }

private:
    QCommandLineParser m_parser;
    QString m_job;
    int m_maxPositional = 0;
};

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
    options.units = static_cast<int>(number(parser, kUnits, DemoDataOptions::DefaultUnits));
    options.persons = number(parser, kPersons, DemoDataOptions::DefaultPersons);
    options.seed = static_cast<quint64>(number(parser, kSeed, 1));
    options.addToExistingUnits = parser.isSet(kForce);
    return options;
}

} // namespace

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
        "         [--codes] [--sql]            search records; CSV (UTF-8) on standard output\n"
        "  record --home DIR --business B --key KEY --set SET ITEM=VALUE ... [--new | --row N]\n"
        "                                      save one row as the information sheet does; prints\n"
        "                                      the key, or the refusing rule's message (exit 1)\n"
        "  sheet show FILE                     print a workbook file (a layout) as text\n"
        "  sheet export FILE OUT.xlsx|OUT.html export a workbook file to Excel or HTML\n"
        "  stat list [--kind TEXT] --home DIR   list the combined statistics tables (all, or a kind's list)\n"
        "  stat show ID | delete ID --home DIR  print one table's conditions, or delete the table\n"
        "  --help                              this text\n"
        "DIR defaults to $TESSALY_HOME, then the program's folder.");
}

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
        if (!ok || options.port < 0 || options.port > 65535)
            fail(QStringLiteral("--port needs a port number"));
    }
    options.demo = parser.isSet(demo);
    options.demoData = demoData(parser);
    return options;
}

DemoOptions ParseDemo(const QStringList &args)
{
    JobParser job(QStringLiteral("demo"), {kHome, kUnits, kPersons, kSeed, kForce}, 0);
    const QCommandLineParser &parser = job.parse(args);
    return {parser.value(kHome), demoData(parser)};
}

ServerOptions ParseServer(const QStringList &args)
{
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
    JobParser job(QStringLiteral("sheet"), {}, 3);
    const QStringList words = job.parse(args).positionalArguments();
    const QString action = words.value(0);
    SheetOptions options;
    options.file = words.value(1);
    if (action == QLatin1String("show") && words.size() == 2) {
        options.action = SheetAction::Show;
    } else if (action == QLatin1String("export") && words.size() == 3) {
        options.action = SheetAction::Export;
        options.output = words.value(2);
        const QString suffix = options.output.section(QLatin1Char('.'), -1).toLower();
        if (!options.output.contains(QLatin1Char('.'))
            || (suffix != QLatin1String("xlsx") && suffix != QLatin1String("html") && suffix != QLatin1String("htm")))
            fail(QStringLiteral("sheet export: the output must end in .xlsx, .html or .htm"));
    } else {
        fail(QStringLiteral("sheet needs show FILE or export FILE OUT"));
    }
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
    JobParser job(QStringLiteral("search"), {kHome, business, unit, where, saved, columns, anyCondition, codes, sql},
                  0);
    const QCommandLineParser &parser = job.parse(args);
    query::TSearchRequest request;
    request.Home = parser.value(kHome);
    request.Business = parser.value(business);
    if (parser.isSet(unit))
        request.Unit = parser.value(unit);
    request.Where = parser.values(where);
    request.Saved = parser.value(saved);
    if (parser.isSet(columns))
        request.Columns = parser.value(columns).split(u',');
    request.AnyCondition = parser.isSet(anyCondition);
    request.CodeTexts = parser.isSet(codes);
    request.PrintSQL = parser.isSet(sql);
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
    JobParser job(QStringLiteral("record"), {kHome, business, key, set, newRow, row}, -1);
    const QCommandLineParser &parser = job.parse(args);
    records::TRecordRequest request;
    request.Home = parser.value(kHome);
    request.Business = parser.value(business);
    request.Key = parser.value(key);
    request.Set = parser.value(set).toUpper();
    request.New = parser.isSet(newRow);
    if (parser.isSet(row)) {
        bool ok = false;
        request.Row = parser.value(row).toInt(&ok);
        if (!ok || request.Row < 1)
            fail(QStringLiteral("--row needs a row number from 1"));
    }
    QString bad;
    if (!records::ParseAssignments(parser.positionalArguments(), request.Values, &bad))
        fail(QStringLiteral("not ITEM=VALUE: %1").arg(bad));
    records::CheckRecordRequest(request);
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
    if (action == u"list" && words.size() == 1) {
        request.Job = stats::TStatRequest::Action::List;
        request.Kind = parser.value(kind);
        if (!request.Kind.isEmpty() && !stats::FindStatKind(request.Kind))
            fail(QStringLiteral("stat: unknown kind %1").arg(request.Kind));
        return request;
    }
    if ((action == u"show" || action == u"delete") && words.size() == 2 && !parser.isSet(kind)) {
        request.Job = action == u"show" ? stats::TStatRequest::Action::Show : stats::TStatRequest::Action::Delete;
        bool ok = false;
        request.Id = words[1].toInt(&ok);
        if (!ok || request.Id < 1)
            fail(QStringLiteral("stat %1 needs a table id").arg(action));
        return request;
    }
    fail(QStringLiteral("stat needs list [--kind TEXT], show ID or delete ID"));
}

} // namespace admin
