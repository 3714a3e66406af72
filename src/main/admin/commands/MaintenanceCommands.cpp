/*
 * Parses the backup, restore and maintain command lines through a single function keyed by the job
 * name, and registers the three jobs. Each registered entry is a lambda holding its name, so the
 * same parser and maintenance runner serve all three. The parser picks the allowed options and
 * positional count from the name, then returns a request whose Action comes from the name or from
 * the maintain word.
 */
#include "main/admin/commands/MaintenanceCommands.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"

namespace admin {

namespace {

// name is captured by value, so the returned function keeps its own copy after this call returns.
std::function<int(const QStringList &)> maintenanceJob(const QString &name)
{
    return [name](const QStringList &args) {
        return maintenance::RunMaintenanceJob(admin::ParseMaintenance(name, args), PrintLine);
    };
}

const JobRegistration BackupJob{{QStringLiteral("backup"),
    QStringLiteral("  backup --home DIR --out FILE [--yes] back up the database to FILE(.bf); --yes replaces an\n"
                   "                                      existing file; prints the file and its size"),
    maintenanceJob(QStringLiteral("backup"))}};
const JobRegistration RestoreJob{{QStringLiteral("restore"),
    QStringLiteral("  restore --home DIR FILE --yes       replace the database's contents with the backup FILE"),
    maintenanceJob(QStringLiteral("restore"))}};
const JobRegistration MaintainJob{{QStringLiteral("maintain"),
    QStringLiteral("  maintain --home DIR tidy|full-tidy|repair|initialise --yes\n"
                   "                                      refresh statistics (full-tidy also recovers space and\n"
                   "                                      repairs), remove incomplete records, or empty the records"),
    maintenanceJob(QStringLiteral("maintain"))}};

} // namespace

maintenance::TMaintenanceJobRequest ParseMaintenance(const QString &name, const QStringList &args)
{
    using maintenance::TMaintenanceAction;
    const QCommandLineOption outFile(QStringLiteral("out"), QStringLiteral("backup file"), QStringLiteral("FILE"));
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("answer the questions with yes"));
    // --out is accepted only for backup; on restore or maintain it counts as an unknown option.
    QList<QCommandLineOption> options{HomeOption(), yes};
    if (name == QLatin1String("backup"))
        options << outFile;
    // Backup takes no positional word, while restore (the file) and maintain (the action word)
    // take one each.
    JobParser job(name, options, name == QLatin1String("backup") ? 0 : 1);
    const QCommandLineParser &parser = job.parse(args);
    maintenance::TMaintenanceJobRequest request;
    request.Home = parser.value(HomeOption());
    // --yes is only recorded here; whether it is required is not checked in this parser.
    request.Yes = parser.isSet(yes);
    // word is empty when no positional word was given, which the checks below refuse.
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
    // Any name other than backup or restore is matched against this table; the comparison is
    // exact, so "Tidy" fails.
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
    // This is reached when no word matched; fail ends the parse, so no return follows it.
    fail(QStringLiteral("maintain needs tidy, full-tidy, repair or initialise"));
}

} // namespace admin
