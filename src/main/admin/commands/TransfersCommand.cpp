/*
 * Parses the transfers job's command line into a transfer register request and registers the job,
 * which passes that request to records::RunTransferJob. An action word looked up in a fixed table
 * chooses the action and says whether a person's key must follow it. --user is copied only when
 * given, and --state is checked and kept only for list.
 */
#include "main/admin/commands/TransfersCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include <QRegularExpression>

namespace admin {

namespace {

int transfers(const QStringList &args)
{
    return records::RunTransferJob(admin::ParseTransfers(args), PrintLine, PrintError);
}

const JobRegistration TransfersJob{{QStringLiteral("transfers"),
    QStringLiteral("  transfers --home DIR [--user LOGIN] list [--state N] | approve KEY | accept KEY | refuse KEY\n"
                   "         | dismiss KEY | expire     the transfer register as the user's register screen has it\n"
                   "                                      (default user admin); expire revokes the rows of the\n"
                   "                                      user's units past their last valid day"),
    transfers}};

} // namespace

records::TTransferJobRequest ParseTransfers(const QStringList &args)
{
    using records::TTransferAction;
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("login"), QStringLiteral("LOGIN"));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("state"), QStringLiteral("N"));
    JobParser job(QStringLiteral("transfers"), {HomeOption(), user, state}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList words = parser.positionalArguments();
    // Each row ties an action word to its action and to whether exactly one key word must follow
    // it.
    const struct {
        const char *word;
        TTransferAction action;
        bool needsKey;
    } actions[] = {{"list", TTransferAction::List, false}, {"approve", TTransferAction::Approve, true},
        {"accept", TTransferAction::Accept, true}, {"refuse", TTransferAction::Refuse, true},
        {"dismiss", TTransferAction::Dismiss, true}, {"expire", TTransferAction::Expire, false}};
    records::TTransferJobRequest request;
    request.Home = parser.value(HomeOption());
    if (parser.isSet(user))
        request.User = parser.value(user);
    // The first word is compared with each row in order; no match, or no word at all, falls
    // through to the final fail.
    for (const auto &entry : actions) {
        if (words.value(0) != QLatin1String(entry.word))
            continue;
        request.Action = entry.action;
        // The word count must be 2 for an action with a key and 1 without. For example, approve
        // alone is refused for lacking the key, and expire 42 is refused for the unexpected 42.
        if (entry.needsKey != (words.size() == 2))
            fail(entry.needsKey ? QStringLiteral("transfers %1 needs the person's key").arg(words[0])
                                : QStringLiteral("transfers %1: unexpected argument %2").arg(words[0], words.value(1)));
        // For actions without a key this stores an empty string, because value(1) on a one-word
        // list is empty.
        request.Key = words.value(1);
        if (parser.isSet(state)) {
            // The pattern is static, so it is compiled once; it matches exactly one digit, so 7
            // passes while 10 or -1 are refused.
            static const QRegularExpression digit(QStringLiteral("^[0-9]$"));
            // --state with any action other than list is an error, not ignored.
            if (entry.action != TTransferAction::List)
                fail(QStringLiteral("--state goes with transfers list only"));
            if (!digit.match(parser.value(state)).hasMatch())
                fail(QStringLiteral("--state needs a state from 0 to 9"));
            request.State = parser.value(state);
        }
        return request;
    }
    fail(QStringLiteral("transfers needs list, approve, accept, refuse, dismiss or expire"));
}

} // namespace admin
