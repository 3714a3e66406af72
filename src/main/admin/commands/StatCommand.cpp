#include "main/admin/commands/StatCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "statistics/StatKind.h"

namespace admin {

namespace {

int statJob(const QStringList &args)
{
    stats::RunStatJob(admin::ParseStat(args), PrintLine);
    return 0;
}

const JobRegistration StatJob{{QStringLiteral("stat"),
    QStringLiteral(
        "  stat list [--kind TEXT] --home DIR   list the combined statistics tables (all, or a kind's list)\n"
        "  stat show ID | delete ID --home DIR  print one table's conditions, or delete the table"),
    statJob}};

} // namespace

stats::TStatRequest ParseStat(const QStringList &args)
{
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("statistics kind"), QStringLiteral("TEXT"));
    JobParser job(QStringLiteral("stat"), {HomeOption(), kind}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList words = parser.positionalArguments();
    stats::TStatRequest request;
    request.Home = parser.value(HomeOption());
    const QString action = words.value(0);
    if (action == u"list" && words.size() == 1) {
        request.Job = stats::TStatRequest::Action::List;
        request.Kind = parser.value(kind);
        if (!request.Kind.isEmpty() && !stats::FindStatKind(request.Kind))
            fail(QStringLiteral("stat: unknown kind %1").arg(request.Kind));
        return request;
    }
    if ((action == u"show" || action == u"delete") && words.size() == 2 && !parser.isSet(kind)) {
        request.Job = action == u"show" ? stats::TStatRequest::Action::Show : stats::TStatRequest::Action::Delete;
        bool ok = false;
        request.Id = words[1].toInt(&ok);
        if (!ok || request.Id < 1)
            fail(QStringLiteral("stat %1 needs a table id").arg(action));
        return request;
    }
    fail(QStringLiteral("stat needs list [--kind TEXT], show ID or delete ID"));
}

} // namespace admin
