/*
 * Parses the transfer job's command line into a transfer-move request and registers the job under
 * the name transfer. The positional word out or in decides which options are required. Out needs a
 * key, a date and a reason, then either a unit name for a file package or a target unit for a
 * network row. In needs a package and a unit. The registered function hands the parsed request,
 * with the line and error printers, to records::RunTransferMoveJob and returns its result.
 */
#include "main/admin/commands/TransferCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"

namespace admin {

namespace {

int transfer(const QStringList &args)
{
    return records::RunTransferMoveJob(admin::ParseTransferMove(args), PrintLine, PrintError);
}

const JobRegistration TransferJob{{QStringLiteral("transfer"),
    QStringLiteral("  transfer out --home DIR --key K [--way file|network] --date D --reason CODE\n"
                   "         [--new-unit NAME] [--folder DIR] [--to CODE --days N --user LOGIN]\n"
                   "                                      transfer a person out: a package per person (file), or a\n"
                   "                                      register row to the unit --to (network)\n"
                   "  transfer in --home DIR --package FILE --unit CODE [--type CODE] [--date D] [--applicant]\n"
                   "                                      receive a person's package into the branch CODE"),
    transfer}};

} // namespace

records::TTransferMoveRequest ParseTransferMove(const QStringList &args)
{
    // Each option's name also serves as its description, and each one is given a value name, so
    // every option built here takes an argument.
    const auto option = [](const char *name, const char *value) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(value));
    };
    // Options for both actions are declared together and only read after the action word is known,
    // so an option of the other action is accepted and ignored, e.g. --package given with out.
    const QCommandLineOption key = option("key", "K"), way = option("way", "WAY"), date = option("date", "D"),
                             reason = option("reason", "CODE"), newUnit = option("new-unit", "NAME"),
                             folder = option("folder", "DIR"), to = option("to", "CODE"), days = option("days", "N"),
                             user = option("user", "LOGIN"), package = option("package", "FILE"),
                             unit = option("unit", "CODE"), type = option("type", "CODE"),
                             applicant(QStringLiteral("applicant"), QStringLiteral("an applicant's package"));
    JobParser job(QStringLiteral("transfer"),
        {HomeOption(), key, way, date, reason, newUnit, folder, to, days, user, package, unit, type, applicant}, 1);
    const QCommandLineParser &parser = job.parse(args);
    // value(0) yields an empty string when no word is given, which matches neither out nor in and
    // reaches the last fail.
    const QString action = parser.positionalArguments().value(0);
    records::TTransferMoveRequest request;
    request.Home = parser.value(HomeOption());
    // Reads an option the chosen action requires and reports a missing one by its first name, e.g.
    // "transfer out needs --date".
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
        // --way defaults to file, and any word other than file or network is refused.
        const QString chosen = parser.isSet(way) ? parser.value(way) : QStringLiteral("file");
        if (chosen != QLatin1String("file") && chosen != QLatin1String("network"))
            fail(QStringLiteral("--way is file or network"));
        request.Network = chosen == QLatin1String("network");
        // A network transfer needs --to and copies --days and --user only when they are set,
        // leaving the request's values otherwise. A file transfer needs --new-unit and takes
        // --folder as given, which is empty when absent.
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
        request.Package = required(package);
        request.Unit = required(unit);
        if (parser.isSet(type))
            request.EntryType = parser.value(type);
        // Unlike out, the date is optional here and stays empty when --date is missing.
        request.EntryDate = parser.value(date);
        // --applicant takes no value; its presence alone sets Applicant.
        request.Applicant = parser.isSet(applicant);
        return request;
    }
    fail(QStringLiteral("transfer needs out or in"));
}

} // namespace admin
