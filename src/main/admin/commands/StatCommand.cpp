/*
 * Registers the stat job and parses its four forms into a statistics request for RunStatJob, which
 * writes output with PrintLine and errors with PrintError. ParseStat tries the forms in order:
 * list first, then run, then show or delete. Along the way it refuses options that belong to
 * another form. Each form returns as soon as it matches, so the final refusal is reached only when
 * no form fits.
 */
#include "main/admin/commands/StatCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "statistics/StatKind.h"

namespace admin {

namespace {

int statJob(const QStringList &args)
{
    stats::RunStatJob(admin::ParseStat(args), PrintLine, PrintError);
    return 0;
}

const JobRegistration StatJob{{QStringLiteral("stat"),
    QStringLiteral(
        "  stat list [--kind TEXT] --home DIR   list the combined statistics tables (all, or a kind's list)\n"
        "  stat show ID | delete ID --home DIR  print one table's conditions, or delete the table\n"
        "  stat run --id N --unit CODE [--units C1,C2,...] [--out FILE.csv|.xlsx] --home DIR\n"
        "                                       run a table for a unit (or several), print or write the result"),
    statJob}};

} // namespace

stats::TStatRequest ParseStat(const QStringList &args)
{
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("statistics kind"), QStringLiteral("TEXT"));
    const QCommandLineOption id(QStringLiteral("id"), QStringLiteral("table id"), QStringLiteral("N"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("unit code"), QStringLiteral("CODE"));
    const QCommandLineOption units(QStringLiteral("units"), QStringLiteral("unit codes"), QStringLiteral("C1,C2"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("result file"), QStringLiteral("FILE"));
    JobParser job(QStringLiteral("stat"), {HomeOption(), kind, id, unit, units, out}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList words = parser.positionalArguments();
    stats::TStatRequest request;
    request.Home = parser.value(HomeOption());
    const QString action = words.value(0);
    if (action == u"list" && words.size() == 1) {
        request.Job = stats::TStatRequest::Action::List;
        // An empty --kind lists every table; a kind that is given must be known to FindStatKind.
        request.Kind = parser.value(kind);
        if (!request.Kind.isEmpty() && !stats::FindStatKind(request.Kind))
            fail(QStringLiteral("stat: unknown kind %1").arg(request.Kind));
        return request;
    }
    // This is worked out before the run branch so that, when run does not match, any run-only
    // option leads to the specific refusal below rather than the general one.
    const bool runOptions = parser.isSet(id) || parser.isSet(unit) || parser.isSet(units) || parser.isSet(out);
    // --kind is not allowed with run; when it is set, this branch is skipped and the command falls
    // to the refusals below.
    if (action == u"run" && words.size() == 1 && !parser.isSet(kind)) {
        request.Job = stats::TStatRequest::Action::Run;
        bool ok = false;
        request.Id = parser.value(id).toInt(&ok);
        // toInt fails on missing or non-numeric text, so an absent --id and --id x are refused,
        // and so is --id 0; only 1 and up pass.
        if (!ok || request.Id < 1)
            fail(QStringLiteral("stat run needs --id N"));
        if (!parser.isSet(unit) && !parser.isSet(units))
            fail(QStringLiteral("stat run needs --unit CODE or --units C1,C2,..."));
        // --unit goes in first; then each --units code is trimmed and added unless it is already
        // there. With --unit A --units "B, A,,C" the split gives B, " A" and C, the empty part is
        // skipped, and " A" trims to A, a repeat, so Units ends as A, B, C.
        if (parser.isSet(unit))
            request.Units << parser.value(unit).trimmed();
        for (const QString &code : parser.value(units).split(u',', Qt::SkipEmptyParts))
            if (!request.Units.contains(code.trimmed()))
                request.Units << code.trimmed();
        request.Out = parser.value(out);
        // An empty Out means no file is written; a file that is named must end in .csv or .xlsx,
        // case ignored.
        if (!request.Out.isEmpty() && !request.Out.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
            && !request.Out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
            fail(QStringLiteral("stat run writes a .csv or .xlsx file"));
        return request;
    }
    if (runOptions)
        fail(QStringLiteral("stat: --id, --unit, --units and --out belong to run"));
    // show and delete take the id as their second word, not through --id, which was refused just
    // above.
    if ((action == u"show" || action == u"delete") && words.size() == 2 && !parser.isSet(kind)) {
        request.Job = action == u"show" ? stats::TStatRequest::Action::Show : stats::TStatRequest::Action::Delete;
        bool ok = false;
        request.Id = words[1].toInt(&ok);
        if (!ok || request.Id < 1)
            fail(QStringLiteral("stat %1 needs a table id").arg(action));
        return request;
    }
    fail(QStringLiteral("stat needs list [--kind TEXT], show ID, delete ID or run --id N --unit CODE"));
}

} // namespace admin
