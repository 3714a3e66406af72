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

const JobRegistration ExportJob{{QStringLiteral("export"),
    QStringLiteral("  export --home DIR --kind up|return|transfer|backup --unit CODE --out FILE\n"
                   "                                      write the unit and its subtree as a package; transfer\n"
                   "                                      then removes the unit here; progress on stderr"),
    exportJob}};
const JobRegistration ImportJob{{QStringLiteral("import"),
    QStringLiteral("  import --home DIR --mode 6|10|11 FILE [--new-code CODE] [--org CODE]\n"
                   "                                      receive a report up or return (6), a whole unit under\n"
                   "                                      CODE (10) or a backup (11); --org: the receiving unit"),
    importJob}};

} // namespace

exchange::TExportRequest ParseExport(const QStringList &args)
{
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("kind of package"), QStringLiteral("KIND"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("unit code"), QStringLiteral("CODE"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("package file"), QStringLiteral("FILE"));
    JobParser job(QStringLiteral("export"), {HomeOption(), kind, unit, out}, 0);
    const QCommandLineParser &parser = job.parse(args);
    if (!parser.isSet(kind) || parser.value(unit).isEmpty() || parser.value(out).isEmpty())
        fail(QStringLiteral("export needs --kind, --unit and --out"));
    try {
        return {parser.value(HomeOption()), exchange::ExportKindOf(parser.value(kind)), parser.value(unit),
            parser.value(out)};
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
    static const QStringList modes = {QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("11")};
    if (!modes.contains(parser.value(mode)))
        fail(QStringLiteral("import needs --mode 6, 10 or 11"));
    if (parser.positionalArguments().size() != 1)
        fail(QStringLiteral("import needs the package file"));
    if ((parser.value(mode) == QLatin1String("10")) != parser.isSet(newCode))
        fail(QStringLiteral("--new-code goes with --mode 10, and mode 10 needs it"));
    return {parser.value(HomeOption()), exchange::ReceiveModeOf(parser.value(mode)), parser.positionalArguments().at(0),
        parser.value(newCode), parser.value(org)};
}

} // namespace admin
