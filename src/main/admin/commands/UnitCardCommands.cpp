/*
 * Parses the command lines of two unit card jobs, recode and unit-card, and registers both. Each
 * registered function builds a ConsoleUi, passing true, and hands the parsed request, that UI and
 * PrintLine to the matching records job, returning the job's result. Each parser ends by passing
 * its request to the records check function for that job before returning it.
 */
#include "main/admin/commands/UnitCardCommands.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "platform/UiService.h"
#include "rules/RuleValues.h"

namespace admin {

namespace {

int recode(const QStringList &args)
{
    ConsoleUi ui(true);
    return records::RunRecodeJob(admin::ParseRecode(args), ui, PrintLine);
}

int unitCard(const QStringList &args)
{
    ConsoleUi ui(true);
    return records::RunUnitCardJob(admin::ParseUnitCard(args), ui, PrintLine);
}

const JobRegistration RecodeJob{{QStringLiteral("recode"),
    QStringLiteral("  recode --home DIR OLD NEW           give unit OLD the code NEW (its last section) with every\n"
                   "                                      code below it, as the unit card does; prints what changed"),
    recode}};
const JobRegistration UnitCardJob{{QStringLiteral("unit-card"),
    QStringLiteral("  unit-card --home DIR (--code CODE | --parent CODE | --top) [--section XYZ] ITEM=VALUE ...\n"
                   "                                      save a unit's card (edit, new below a parent, or the\n"
                   "                                      first unit) with the card's checks; prints the code, or\n"
                   "                                      the refusing check's message (exit 1)"),
    unitCard}};

} // namespace

records::TRecodeRequest ParseRecode(const QStringList &args)
{
    JobParser job(QStringLiteral("recode"), {HomeOption()}, 2);
    const QCommandLineParser &parser = job.parse(args);
    // Exactly two words are needed: the unit's current code, then its new code.
    if (parser.positionalArguments().size() != 2)
        fail(QStringLiteral("recode needs the unit's code and its new code: recode OLD NEW"));
    // Aggregate initialisation fills the fields in declaration order: home first, then the old and
    // new code as given.
    records::TRecodeRequest request{
        parser.value(HomeOption()), parser.positionalArguments().at(0), parser.positionalArguments().at(1)};
    records::CheckRecodeRequest(request);
    return request;
}

records::TUnitCardRequest ParseUnitCard(const QStringList &args)
{
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("the unit to edit"), QStringLiteral("CODE"));
    const QCommandLineOption parent(
        QStringLiteral("parent"), QStringLiteral("a new unit below"), QStringLiteral("CODE"));
    const QCommandLineOption top(QStringLiteral("top"), QStringLiteral("a new unit without a parent"));
    const QCommandLineOption section(
        QStringLiteral("section"), QStringLiteral("the code's last section"), QStringLiteral("XYZ"));
    JobParser job(QStringLiteral("unit-card"), {HomeOption(), code, parent, top, section}, -1);
    const QCommandLineParser &parser = job.parse(args);
    records::TUnitCardRequest request;
    request.Home = parser.value(HomeOption());
    // Both codes are trimmed of surrounding spaces, while the section is kept exactly as given.
    request.Code = parser.value(code).trimmed();
    request.Parent = parser.value(parent).trimmed();
    // --code, --parent and --top are all read here without checking which combination was given;
    // this function chooses none of them.
    request.Top = parser.isSet(top);
    request.Section = parser.value(section);
    // On a false result, bad holds the word that is named in the error message.
    QString bad;
    if (!records::ParseAssignments(parser.positionalArguments(), request.Values, &bad))
        fail(QStringLiteral("not ITEM=VALUE: %1").arg(bad));
    records::CheckUnitCardRequest(request);
    return request;
}

} // namespace admin
