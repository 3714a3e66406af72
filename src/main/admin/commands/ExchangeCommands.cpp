/*
 * Turns the export and import command lines into exchange requests and registers both jobs with
 * their help text. ParseExport and ParseImport check the options against each other and stop
 * through fail on any misuse. The private job functions hand the parsed request to the exchange
 * runners, along with the line and error printers, and return the runner's result as the exit
 * code.
 */
#include "main/admin/commands/ExchangeCommands.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"

namespace admin {

namespace {

int exportJob(const QStringList &args)
{
    return exchange::RunExportJob(admin::ParseExport(args), PrintLine, PrintError);
}
int importJob(const QStringList &args)
{
    return exchange::RunImportJob(admin::ParseImport(args), PrintLine, PrintError);
}

// The help text is the only place the allowed kinds are listed; their names are checked by
// ExportKindOf, except for "structure", which ParseExport handles itself.
const JobRegistration ExportJob{{QStringLiteral("export"),
    QStringLiteral("  export --home DIR --kind up|return|transfer|backup|structure --unit CODE --out FILE\n"
                   "         [--sets A90,C90]             write the unit and its subtree as a package; transfer\n"
                   "                                      then removes the unit here; structure: the sets defined\n"
                   "                                      here (all, or --sets) for units below; progress on stderr"),
    exportJob}};
const JobRegistration ImportJob{{QStringLiteral("import"),
    QStringLiteral("  import --home DIR --mode 6|8|10|11 FILE [--new-code CODE] [--org CODE]\n"
                   "                                      receive a report up or return (6), a structure (8), a\n"
                   "                                      whole unit under CODE (10) or a backup (11); --org:\n"
                   "                                      the receiving unit"),
    importJob}};

} // namespace

exchange::TExportRequest ParseExport(const QStringList &args)
{
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("kind of package"), QStringLiteral("KIND"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("unit code"), QStringLiteral("CODE"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("package file"), QStringLiteral("FILE"));
    const QCommandLineOption sets(QStringLiteral("sets"), QStringLiteral("own sets to send"), QStringLiteral("SETS"));
    JobParser job(QStringLiteral("export"), {HomeOption(), kind, unit, out, sets}, 0);
    const QCommandLineParser &parser = job.parse(args);
    // --kind is tested only for presence, but --unit and --out must be non-empty, so an empty
    // --kind gets past this check and is judged later.
    if (!parser.isSet(kind) || parser.value(unit).isEmpty() || parser.value(out).isEmpty())
        fail(QStringLiteral("export needs --kind, --unit and --out"));
    // The structure branch never calls ExportKindOf, so Kind keeps its default and Structure marks
    // the request instead.
    if (parser.value(kind) == QLatin1String("structure")) {
        exchange::TExportRequest request;
        request.Home = parser.value(HomeOption());
        request.Unit = parser.value(unit);
        request.Out = parser.value(out);
        request.Structure = true;
        // Empty parts are dropped, so "--sets A90,,C90" gives [A90, C90]; without --sets the list
        // is empty, which the help text describes as all sets.
        request.Sets = parser.value(sets).split(QLatin1Char(','), Qt::SkipEmptyParts);
        return request;
    }
    // --sets is accepted only with --kind structure; any other kind with --sets is refused before
    // the kind word is looked up.
    if (parser.isSet(sets))
        fail(QStringLiteral("--sets goes with --kind structure"));
    // Any std::runtime_error thrown while the request is built, such as one from ExportKindOf,
    // becomes a usage failure carrying its message.
    try {
        exchange::TExportRequest request;
        request.Home = parser.value(HomeOption());
        request.Kind = exchange::ExportKindOf(parser.value(kind));
        request.Unit = parser.value(unit);
        request.Out = parser.value(out);
        return request;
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
    JobParser job(QStringLiteral("import"), {HomeOption(), mode, newCode, org}, 1);
    const QCommandLineParser &parser = job.parse(args);
    static const QStringList modes = {
        QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("11")};
    // The mode must equal one of the four strings exactly, so "06" or " 8" is refused.
    if (!modes.contains(parser.value(mode)))
        fail(QStringLiteral("import needs --mode 6, 8, 10 or 11"));
    // Exactly one positional word, the package file, is required; this is checked here as well as
    // being limited by the parser.
    if (parser.positionalArguments().size() != 1)
        fail(QStringLiteral("import needs the package file"));
    // This works as an exclusive test: --mode 10 without --new-code fails, and --mode 8 with
    // --new-code also fails. Only presence counts, so an empty --new-code satisfies mode 10.
    if ((parser.value(mode) == QLatin1String("10")) != parser.isSet(newCode))
        fail(QStringLiteral("--new-code goes with --mode 10, and mode 10 needs it"));
    // The fields are set in order: home, mode, file, new code and receiving unit; org is an empty
    // string when not given.
    return {parser.value(HomeOption()), exchange::ReceiveModeOf(parser.value(mode)), parser.positionalArguments().at(0),
        parser.value(newCode), parser.value(org)};
}

} // namespace admin
