#include "main/admin/commands/MeasureCommand.h"

#include "main/admin/AdminJob.h"

namespace admin {

namespace {

int measureJob(const QStringList &args)
{
    query::RunMeasureJob(ParseMeasure(args), PrintLine);
    return 0;
}

const JobRegistration MeasureJob{{QStringLiteral("measure"),
    QStringLiteral("  measure list [--fixed] --home DIR          list the measure categories and their measures\n"
                   "  measure show ID | test ID | delete ID --home DIR\n"
                   "                                             print a measure, run its SQL test, or delete it\n"
                   "  measure category-create NAME [--parent ID] [--remarks TEXT] --home DIR\n"
                   "  measure category-delete ID --home DIR      make or delete a measure category"),
    measureJob}};

} // namespace

query::TMeasureRequest ParseMeasure(const QStringList &args)
{
    const QCommandLineOption fixed(QStringLiteral("fixed"), QStringLiteral("the fixed measures"));
    const QCommandLineOption parent(QStringLiteral("parent"), QStringLiteral("parent category"), QStringLiteral("ID"));
    const QCommandLineOption remarks(
        QStringLiteral("remarks"), QStringLiteral("category remarks"), QStringLiteral("TEXT"));
    JobParser job(QStringLiteral("measure"), {HomeOption(), fixed, parent, remarks}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList words = parser.positionalArguments();
    query::TMeasureRequest request;
    request.Home = parser.value(HomeOption());
    const QString action = words.value(0);
    const bool categoryOptions = parser.isSet(parent) || parser.isSet(remarks);
    using Action = query::TMeasureRequest::Action;
    if (action == u"list" && words.size() == 1 && !categoryOptions) {
        request.Job = Action::List;
        request.Fixed = parser.isSet(fixed);
        return request;
    }
    const std::map<QString, Action> byId = {{QStringLiteral("show"), Action::Show},
        {QStringLiteral("test"), Action::Test}, {QStringLiteral("delete"), Action::Delete},
        {QStringLiteral("category-delete"), Action::CategoryDelete}};
    if (auto it = byId.find(action); it != byId.end() && !parser.isSet(fixed) && !categoryOptions) {
        if (words.size() != 2 || words[1].trimmed().isEmpty())
            fail(QStringLiteral("measure %1 needs an id").arg(action));
        request.Job = it->second;
        request.Id = words[1].trimmed();
        return request;
    }
    if (action == u"category-create" && !parser.isSet(fixed)) {
        if (words.size() != 2 || words[1].trimmed().isEmpty())
            fail(QStringLiteral("measure category-create needs a name"));
        request.Job = Action::CategoryCreate;
        request.Name = words[1];
        request.Parent = parser.value(parent);
        request.Remarks = parser.value(remarks);
        return request;
    }
    fail(QStringLiteral("measure needs list, show ID, test ID, delete ID, category-create NAME or category-delete ID"));
}

} // namespace admin
