/*
 * Registers the "card" job, whose run parses the arguments with ParseCard and passes the request,
 * a console UI and PrintLine to RunCardJob. ParseCard takes the first positional argument as the
 * card kind and collects item values from --file before the remaining ITEM=VALUE arguments. It
 * then checks the whole request. Errors raised by the record functions are rethrown as UsageError
 * with the same message.
 */
#include "main/admin/commands/CardCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "platform/UiService.h"
#include "rules/RuleValues.h"

namespace admin {

namespace {

int card(const QStringList &args)
{
    ConsoleUi ui;
    return records::RunCardJob(admin::ParseCard(args), ui, PrintLine);
}

// A namespace-scope object, so the job is registered during static initialisation. paints stays
// false.
const JobRegistration CardJob{{QStringLiteral("card"),
    QStringLiteral("  card   member|applicant --home DIR (--unit CODE | --key KEY) [--file FILE] ITEM=VALUE ...\n"
                   "  card   floating|needy|abroad --home DIR --key KEY [--file FILE] ITEM=VALUE ...\n"
                   "                                      save a registration card (a new person of the unit,\n"
                   "                                      or the person's card) with its checks and derivation;\n"
                   "                                      FILE holds ITEM=VALUE lines; prints the key, or the\n"
                   "                                      card's message (exit 1)"),
    card}};

} // namespace

records::TCardRequest ParseCard(const QStringList &args)
{
    const QCommandLineOption unit(
        QStringLiteral("unit"), QStringLiteral("unit of a new person"), QStringLiteral("CODE"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("person key"), QStringLiteral("KEY"));
    const QCommandLineOption file(QStringLiteral("file"), QStringLiteral("ITEM=VALUE lines"), QStringLiteral("FILE"));
    // -1 allows any number of positional arguments, because the ITEM=VALUE pairs follow the card
    // kind.
    JobParser job(QStringLiteral("card"), {HomeOption(), unit, key, file}, -1);
    const QCommandLineParser &parser = job.parse(args);
    QStringList positional = parser.positionalArguments();
    records::TCardRequest request;
    request.Home = parser.value(HomeOption());
    // takeFirst removes the kind, so only the assignments remain in positional. With no positional
    // arguments the kind is empty.
    request.Card = positional.isEmpty() ? QString() : positional.takeFirst();
    // Trimmed, so " 12 " becomes "12".
    request.Unit = parser.value(unit).trimmed();
    request.Key = parser.value(key).trimmed();
    try {
        // The file is read into Values before the command-line assignments are parsed into the
        // same map.
        if (parser.isSet(file))
            records::ReadCardValues(parser.value(file), request.Values);
    } catch (const std::runtime_error &e) {
        // A failure reading the file is reported as a usage error.
        fail(QString::fromStdString(e.what()));
    }
    QString bad;
    // When an argument is refused, bad holds it for the message.
    if (!records::ParseAssignments(positional, request.Values, &bad))
        fail(QStringLiteral("not ITEM=VALUE: %1").arg(bad));
    try {
        records::CheckCardRequest(request);
    } catch (const std::runtime_error &e) {
        // A failed check of the assembled request is likewise turned into a UsageError.
        fail(QString::fromStdString(e.what()));
    }
    return request;
}

} // namespace admin
