/*
 * Parses the record command line into a record request and runs it with a console UI and the line
 * printer. Any number of ITEM=VALUE words follow the options. ParseAssignments turns them into the
 * request's values, and CheckRecordRequest runs last, once every field is filled.
 */
#include "main/admin/commands/RecordCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "platform/UiService.h"
#include "rules/RuleValues.h"

namespace admin {

namespace {

int record(const QStringList &args)
{
    // The ConsoleUi lives on the stack for the whole record run; RunRecordJob's result becomes the
    // exit code.
    ConsoleUi ui;
    return records::RunRecordJob(admin::ParseRecord(args), ui, PrintLine);
}

const JobRegistration RecordJob{{QStringLiteral("record"),
    QStringLiteral("  record --home DIR --business B --key KEY --set SET ITEM=VALUE ... [--new | --row N]\n"
                   "                                      save one row as the information sheet does; prints\n"
                   "                                      the key, or the refusing rule's message (exit 1)"),
    record}};

} // namespace

records::TRecordRequest ParseRecord(const QStringList &args)
{
    const QCommandLineOption business(QStringLiteral("business"), QStringLiteral("business view"), QStringLiteral("B"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("record key"), QStringLiteral("KEY"));
    const QCommandLineOption set(QStringLiteral("set"), QStringLiteral("information set"), QStringLiteral("SET"));
    const QCommandLineOption newRow(QStringLiteral("new"), QStringLiteral("a new row"));
    const QCommandLineOption row(QStringLiteral("row"), QStringLiteral("row number"), QStringLiteral("N"));
    JobParser job(QStringLiteral("record"), {HomeOption(), business, key, set, newRow, row}, -1);
    const QCommandLineParser &parser = job.parse(args);
    records::TRecordRequest request;
    request.Home = parser.value(HomeOption());
    request.Business = parser.value(business);
    request.Key = parser.value(key);
    // The set name is upper-cased, so "--set a90" and "--set A90" ask for the same set.
    request.Set = parser.value(set).toUpper();
    request.New = parser.isSet(newRow);
    if (parser.isSet(row)) {
        bool ok = false;
        // --row must be an integer of at least 1, so "0" or "x" fails; without --row, Row keeps
        // its default.
        request.Row = parser.value(row).toInt(&ok);
        if (!ok || request.Row < 1)
            fail(QStringLiteral("--row needs a row number from 1"));
    }
    QString bad;
    // On failure, ParseAssignments reports the offending word through bad, and that word is named
    // in the usage message.
    if (!records::ParseAssignments(parser.positionalArguments(), request.Values, &bad))
        fail(QStringLiteral("not ITEM=VALUE: %1").arg(bad));
    records::CheckRecordRequest(request);
    return request;
}

} // namespace admin
