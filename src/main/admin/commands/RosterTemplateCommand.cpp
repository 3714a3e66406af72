/*
 * Registers the roster-template job and maps its words and options onto a template request for
 * RunRosterTemplateJob, which prints through PrintLine. ParseRosterTemplate first requires a known
 * --kind. It then matches the first positional word against a table of actions, each giving how
 * many names must follow. The column, one-sheet and descending options are refused unless the
 * action is save. The matched entry fills the request and returns at once.
 */
#include "main/admin/commands/RosterTemplateCommand.h"

#include "main/admin/AdminJob.h"
#include "rosters/RosterKind.h"

namespace admin {

namespace {

int rosterTemplateJob(const QStringList &args)
{
    rosters::RunRosterTemplateJob(ParseRosterTemplate(args), PrintLine);
    return 0;
}

const JobRegistration RosterTemplateJob{{QStringLiteral("roster-template"),
    QStringLiteral(
        "  roster-template --home DIR --kind K list | show NAME | add | rename NAME NEW | delete NAME\n"
        "         | save NAME [--column \"CAPTION=SET.ITEM[*]\" ...] [--one-sheet yes|no] [--descending yes|no]\n"
        "                                      the roster templates of a kind as the template window\n"
        "                                      keeps them; save replaces the columns (* sorts first)"),
    rosterTemplateJob}};

} // namespace

rosters::TRosterTemplateRequest ParseRosterTemplate(const QStringList &args)
{
    using rosters::TRosterTemplateAction;
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("roster kind"), QStringLiteral("K"));
    const QCommandLineOption column(QStringLiteral("column"), QStringLiteral("a column"), QStringLiteral("C=S.I"));
    const QCommandLineOption oneSheet(
        QStringLiteral("one-sheet"), QStringLiteral("a sheet per branch"), QStringLiteral("yes|no"));
    const QCommandLineOption descending(
        QStringLiteral("descending"), QStringLiteral("sorted descending"), QStringLiteral("yes|no"));
    // The count passed, 3, equals the most positional words any form takes, which is rename NAME
    // NEW.
    JobParser job(QStringLiteral("roster-template"), {HomeOption(), kind, column, oneSheet, descending}, 3);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList words = parser.positionalArguments();
    rosters::TRosterTemplateRequest request;
    request.Home = parser.value(HomeOption());
    request.Kind = parser.value(kind);
    if (!rosters::FindRosterKind(request.Kind))
        fail(QStringLiteral("roster-template needs --kind, the kind of roster"));
    // A new action needs one row here, with its word, its enum value and its name count; the loop
    // and its messages adapt without further change.
    const struct {
        const char *word;
        TRosterTemplateAction action;
        int names; // NAME and NEW after the word
    } actions[] = {{"list", TRosterTemplateAction::List, 0}, {"show", TRosterTemplateAction::Show, 1},
        {"add", TRosterTemplateAction::Add, 0}, {"rename", TRosterTemplateAction::Rename, 2},
        {"save", TRosterTemplateAction::Save, 1}, {"delete", TRosterTemplateAction::Delete, 1}};
    for (const auto &entry : actions) {
        // words.value(0) is an empty string when no words were given, so no entry matches and
        // control falls through to the final refusal.
        if (words.value(0) != QLatin1String(entry.word))
            continue;
        // The action word counts too, so rename needs exactly three words (rename, NAME, NEW) and
        // list needs exactly one.
        if (words.size() != entry.names + 1)
            fail(QStringLiteral("roster-template %1 needs %2")
                     .arg(words[0],
                         entry.names == 0       ? QStringLiteral("nothing more")
                             : entry.names == 1 ? QStringLiteral("NAME")
                                                : QStringLiteral("NAME NEW")));
        const bool saving = entry.action == TRosterTemplateAction::Save;
        if (!saving && (parser.isSet(column) || parser.isSet(oneSheet) || parser.isSet(descending)))
            fail(QStringLiteral("--column, --one-sheet and --descending go with save"));
        request.Action = entry.action;
        // value() returns an empty string past the end, so list and add leave Name and NewName
        // empty, while show, save and delete fill only Name.
        request.Name = words.value(1);
        request.NewName = words.value(2);
        // Each --column is kept as typed and in order; its CAPTION=SET.ITEM form is not checked
        // here.
        request.Columns = parser.values(column);
        // These are read for every action, but outside save the check above has already refused
        // the command if any of them was set.
        request.OneSheet = yesNo(parser, oneSheet);
        request.Descending = yesNo(parser, descending);
        return request;
    }
    fail(QStringLiteral("roster-template needs list, show, add, rename, save or delete"));
}

} // namespace admin
