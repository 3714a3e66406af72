/*
 * Parses the package command line (show, list, pack and unpack, each with a package file) into a
 * package request and registers the job. The parser looks up the action, collects table names,
 * then checks that each option goes with the right action. package passes the request to the
 * package runner and always exits 0.
 */
#include "main/admin/commands/PackageCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include <QHash>

namespace admin {

namespace {

int package(const QStringList &args)
{
    packages::RunPackageJob(admin::ParsePackage(args), PrintLine);
    return 0;
}

const JobRegistration PackageJob{{QStringLiteral("package"),
    QStringLiteral("  package show FILE                   print a package's descriptor\n"
                   "  package list FILE                   list its data files with their row counts\n"
                   "  package pack FILE --home DIR --table T ... [--type KIND] [--org CODE]\n"
                   "                                      pack whole tables of the database into FILE\n"
                   "  package unpack FILE (--to NEWDIR | --home DIR)\n"
                   "                                      extract the data files into a new folder, or\n"
                   "                                      append their rows to the database in one transaction"),
    package}};

} // namespace

packages::TPackageRequest ParsePackage(const QStringList &args)
{
    const QCommandLineOption table(QStringLiteral("table"), QStringLiteral("table to pack"), QStringLiteral("T"));
    const QCommandLineOption type(QStringLiteral("type"), QStringLiteral("kind of package"), QStringLiteral("KIND"));
    const QCommandLineOption org(QStringLiteral("org"), QStringLiteral("sending unit"), QStringLiteral("CODE"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("new folder"), QStringLiteral("NEWDIR"));
    JobParser job(QStringLiteral("package"), {HomeOption(), table, type, org, to}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList positional = parser.positionalArguments();
    static const QHash<QString, packages::TPackageAction> actions = {
        {QStringLiteral("show"), packages::TPackageAction::Show},
        {QStringLiteral("list"), packages::TPackageAction::List},
        {QStringLiteral("pack"), packages::TPackageAction::Pack},
        {QStringLiteral("unpack"), packages::TPackageAction::Unpack}};
    // A missing first word looks up an empty string, which is not in the table, so it fails the
    // same way as an unknown action.
    const auto action = actions.constFind(positional.value(0));
    if (action == actions.cend())
        fail(QStringLiteral("package needs show, list, pack or unpack"));
    if (positional.size() < 2 || positional.at(1).isEmpty())
        fail(QStringLiteral("package %1 needs the package file").arg(positional.at(0)));
    packages::TPackageRequest request;
    request.Action = action.value();
    request.File = positional.at(1);
    request.Home = parser.value(HomeOption());
    // Each --table value may join several names with '+': "--table A+B --table C" gives [A, B, C],
    // and "--table +" adds nothing.
    for (const QString &value : parser.values(table))
        request.Tables += value.split(u'+', Qt::SkipEmptyParts);
    request.DataType = parser.value(type);
    request.OrgCode = parser.value(org);
    request.To = parser.value(to);
    const bool packing = request.Action == packages::TPackageAction::Pack;
    // pack needs at least one table name after splitting, so "--table +" alone fails here.
    if (packing && request.Tables.isEmpty())
        fail(QStringLiteral("package pack needs at least one --table"));
    // --table, --type and --org are checked for presence, so even empty values are refused outside
    // pack.
    if (!packing && (parser.isSet(table) || parser.isSet(type) || parser.isSet(org)))
        fail(QStringLiteral("--table, --type and --org are for package pack"));
    if (request.Action != packages::TPackageAction::Unpack && parser.isSet(to))
        fail(QStringLiteral("--to is for package unpack"));
    // unpack needs exactly one target: both --to and --home, or neither, fail because the two
    // tests come out equal.
    if (request.Action == packages::TPackageAction::Unpack && parser.isSet(to) == parser.isSet(HomeOption()))
        fail(QStringLiteral("package unpack needs either --to NEWDIR or --home DIR"));
    return request;
}

} // namespace admin
