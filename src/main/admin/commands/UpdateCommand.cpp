/*
 * Parses the update job's command line into one of two requests: a pack request that builds an
 * update folder, or a run request that applies one. The job is registered with a function that
 * dispatches on the variant's alternative. The action word and a folder word are required, and
 * options that belong to the other action are refused rather than ignored. A pack returns 0 once
 * PackUpdate returns, while a run's count of failed items is printed and turns into exit 1.
 */
#include "main/admin/commands/UpdateCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"

namespace admin {

namespace {

int update(const QStringList &args)
{
    const auto request = ParseUpdate(args);
    // get_if selects the pack alternative. Since the parser returns only these two alternatives,
    // the std::get below always finds a run request.
    if (const auto *pack = std::get_if<updater::TPackRequest>(&request)) {
        updater::PackUpdate(*pack, PrintLine);
        return 0;
    }
    const int failures = updater::RunUpdate(std::get<updater::TRunRequest>(request), PrintLine);
    // For example, 3 failed items print "3 item(s) of the update failed" and give exit 1, while 0
    // failures print nothing and give exit 0.
    if (failures > 0)
        PrintError(QStringLiteral("%1 item(s) of the update failed").arg(failures));
    return failures > 0 ? 1 : 0;
}

const JobRegistration UpdateJob{{QStringLiteral("update"),
    QStringLiteral("  update pack NEWDIR [--file F ...] [--sql SCRIPT ...] [--version V] [--title T] [--to DIR]\n"
                   "                                      build an update folder: files to copy (into DIR,\n"
                   "                                      default $InstallDir$) and SQL scripts to run\n"
                   "  update run DIR [--home DIR]         run the update folder DIR against the installation\n"
                   "                                      (default: the one its registry entry names)"),
    update}};

} // namespace

std::variant<updater::TPackRequest, updater::TRunRequest> ParseUpdate(const QStringList &args)
{
    const QCommandLineOption file(QStringLiteral("file"), QStringLiteral("file to copy"), QStringLiteral("F"));
    const QCommandLineOption sql(QStringLiteral("sql"), QStringLiteral("SQL script"), QStringLiteral("SCRIPT"));
    const QCommandLineOption version(
        QStringLiteral("version"), QStringLiteral("database version"), QStringLiteral("V"));
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("title"), QStringLiteral("T"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("destination folder"), QStringLiteral("DIR"));
    JobParser job(QStringLiteral("update"), {HomeOption(), file, sql, version, title, to}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList positional = parser.positionalArguments();
    const QString action = positional.value(0);
    // The first word must be pack or run; with no words at all it is empty and fails here too.
    if (action != QLatin1String("pack") && action != QLatin1String("run"))
        fail(QStringLiteral("update needs pack or run"));
    // A missing folder word reads as empty through value(1) and is refused.
    if (positional.value(1).isEmpty())
        fail(QStringLiteral("update %1 needs the update folder").arg(action));
    const bool packing = action == QLatin1String("pack");
    // --home belongs to run only, so giving it with pack is an error.
    if (packing && parser.isSet(HomeOption()))
        fail(QStringLiteral("--home is for update run"));
    if (!packing
        && (parser.isSet(file) || parser.isSet(sql) || parser.isSet(version) || parser.isSet(title)
            || parser.isSet(to)))
        fail(QStringLiteral("--file, --sql, --version, --title and --to are for update pack"));
    // A run request holds just the folder and --home, which is empty when not given.
    if (!packing)
        return updater::TRunRequest{positional.at(1), parser.value(HomeOption())};
    updater::TPackRequest request;
    request.Folder = positional.at(1);
    // values() collects every repetition of an option, so --file a --file b gives two files.
    request.Files = parser.values(file);
    request.SqlScripts = parser.values(sql);
    request.Version = parser.value(version);
    request.Title = parser.value(title);
    // Destination is set only when --to is given, leaving the request's own value otherwise.
    if (parser.isSet(to))
        request.Destination = parser.value(to);
    // A pack with neither files nor scripts is refused, so --version and --title alone are not
    // enough.
    if (request.Files.isEmpty() && request.SqlScripts.isEmpty())
        fail(QStringLiteral("update pack needs at least one --file or --sql"));
    return request;
}

} // namespace admin
