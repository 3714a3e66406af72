/*
 * Registers the roster job and builds its request from the command line. rosterJob hands the
 * parsed request to RunRosterJob with an io bundle: progress goes to standard error, output lines
 * go to standard output, PDFs go to the roster printer, and text is measured with fonts. After the
 * run, each note that RunRosterJob returns is printed to standard error. ParseRoster takes no
 * positional words and needs either a .xlsx or .pdf output name or --sql.
 */
#include "main/admin/commands/RosterCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "rosters/RosterKind.h"
#include "rosters/ui/RosterPdf.h"
#include "sheet/ui/FontTextMeasure.h"

namespace admin {

namespace {

int rosterJob(const QStringList &args)
{
    rosters::TRosterJobIo io;
    io.Progress = PrintError;
    io.Output = PrintLine;
    io.WritePdf = rosters::PrintRosterPdf;
    // fonts lives on this stack frame and io keeps only its address, so it stays valid for the
    // whole RunRosterJob call and must not be kept past this function.
    const sheet::FontTextMeasure fonts;
    io.Measure = &fonts;
    for (const QString &note : rosters::RunRosterJob(ParseRoster(args), io))
        PrintError(note);
    return 0;
}

const JobRegistration RosterJob{{QStringLiteral("roster"),
    QStringLiteral("  roster --kind K --template NAME --unit CODE --out FILE.xlsx|FILE.pdf|--sql --home DIR\n"
                   "                                      a roster of the unit and the units below it; progress and\n"
                   "                                      notes (records or sheets left out) on standard error"),
    rosterJob, true}};

} // namespace

rosters::TRosterJobRequest ParseRoster(const QStringList &args)
{
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("roster kind"), QStringLiteral("K"));
    const QCommandLineOption name(QStringLiteral("template"), QStringLiteral("template name"), QStringLiteral("NAME"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("unit code"), QStringLiteral("CODE"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("output file"), QStringLiteral("FILE"));
    const QCommandLineOption sql(QStringLiteral("sql"), QStringLiteral("print the statements, one a line"));
    JobParser job(QStringLiteral("roster"), {HomeOption(), kind, name, unit, out, sql}, 0);
    const QCommandLineParser &parser = job.parse(args);
    rosters::TRosterJobRequest request;
    request.Home = parser.value(HomeOption());
    request.Kind = parser.value(kind);
    request.Template = parser.value(name);
    request.Unit = parser.value(unit).trimmed();
    request.Out = parser.value(out);
    request.PrintSql = parser.isSet(sql);
    // The known kind names are gathered before the check so that the refusal can list them, joined
    // by ", ".
    QStringList kinds;
    for (const rosters::TRosterKind &known : rosters::RosterKinds())
        kinds << known.Type;
    if (!rosters::FindRosterKind(request.Kind))
        fail(QStringLiteral("roster needs --kind, one of %1").arg(kinds.join(u", ")));
    if (request.Template.isEmpty())
        fail(QStringLiteral("roster needs --template NAME"));
    if (request.Unit.isEmpty())
        fail(QStringLiteral("roster needs --unit CODE"));
    // fileNamed is worked out before the mode checks; when --sql is given it plays no part.
    const bool fileNamed = request.Out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
        || request.Out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    // isSet is tested rather than the text of Out, so even an empty --out together with --sql is
    // refused.
    if (request.PrintSql && parser.isSet(out))
        fail(QStringLiteral("roster takes --out or --sql, not both"));
    // Without --sql, a missing --out leaves Out empty; an empty Out has neither suffix and fails
    // here.
    if (!request.PrintSql && !fileNamed)
        fail(QStringLiteral("roster needs --out FILE.xlsx or FILE.pdf"));
    return request;
}

} // namespace admin
