/*
 * Registers the search job, which writes search results as CSV to standard output or to a file.
 * ParseSearch copies each option into a search request and leaves the rules between options to
 * CheckSearchRequest. search then wraps standard output in a QFile and passes that device, the
 * request and the error printer to RunSearchJob.
 */
#include "main/admin/commands/SearchCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include <QFile>
#include <unistd.h>

namespace admin {

namespace {

int search(const QStringList &args)
{
    // Unbuffered on the descriptor, so a failed write (a full disk) is seen
    // by the write itself and ends the job with 1.
    QFile output;
    // Opening by descriptor wraps the process's existing standard output without a path; the
    // device is handed to RunSearchJob whatever --out says.
    output.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    query::RunSearchJob(admin::ParseSearch(args), output, PrintError);
    return 0;
}

const JobRegistration SearchJob{{QStringLiteral("search"),
    QStringLiteral("  search --home DIR --business PartyMember|ApplyPartyMember|PartyOrg [--unit CODE]\n"
                   "         [--where \"ITEM OPERATOR VALUE\" ... [--or] | --saved NAME] [--columns ITEM,...]\n"
                   "         [--codes] [--sql] [--out FILE] search records; CSV (UTF-8) on standard output or\n"
                   "                                      into FILE, which appears only when complete"),
    search}};

} // namespace

query::TSearchRequest ParseSearch(const QStringList &args)
{
    const QCommandLineOption business(QStringLiteral("business"), QStringLiteral("business view"), QStringLiteral("B"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("unit code"), QStringLiteral("CODE"));
    const QCommandLineOption where(
        QStringLiteral("where"), QStringLiteral("condition"), QStringLiteral("ITEM OPERATOR VALUE"));
    const QCommandLineOption saved(QStringLiteral("saved"), QStringLiteral("saved search"), QStringLiteral("NAME"));
    const QCommandLineOption columns(QStringLiteral("columns"), QStringLiteral("items"), QStringLiteral("ITEMS"));
    const QCommandLineOption anyCondition(QStringLiteral("or"), QStringLiteral("any condition"));
    const QCommandLineOption codes(QStringLiteral("codes"), QStringLiteral("code names"));
    const QCommandLineOption sql(QStringLiteral("sql"), QStringLiteral("print the statement"));
    const QCommandLineOption output(QStringLiteral("out"), QStringLiteral("CSV file"), QStringLiteral("FILE"));
    JobParser job(QStringLiteral("search"),
        {HomeOption(), business, unit, where, saved, columns, anyCondition, codes, sql, output}, 0);
    const QCommandLineParser &parser = job.parse(args);
    query::TSearchRequest request;
    request.Home = parser.value(HomeOption());
    request.Business = parser.value(business);
    // Unit is assigned only when --unit is given, so otherwise the request's own default stands;
    // the same holds for Columns below.
    if (parser.isSet(unit))
        request.Unit = parser.value(unit);
    request.Where = parser.values(where);
    request.Saved = parser.value(saved);
    if (parser.isSet(columns))
        request.Columns = parser.value(columns).split(u',');
    request.AnyCondition = parser.isSet(anyCondition);
    request.CodeTexts = parser.isSet(codes);
    request.PrintSQL = parser.isSet(sql);
    request.Output = parser.value(output);
    // No options are cross-checked while they are copied above; CheckSearchRequest is the one call
    // that judges the filled request before it is returned.
    query::CheckSearchRequest(request);
    return request;
}

} // namespace admin
