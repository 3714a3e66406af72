/*
 * Registers the template job and parses its command line into a template request for
 * RunTemplateJob, which prints through PrintLine. ParseTemplate joins the first two words into one
 * phrase, such as "class create", and validates --kind before looking at the phrase. For each
 * phrase, the local expect check enforces the word count and which option groups are allowed. Each
 * phrase then fills only the request fields it needs.
 */
#include "main/admin/commands/TemplateCommand.h"

#include "main/admin/AdminJob.h"

namespace admin {

namespace {

int templateJob(const QStringList &args)
{
    reports::RunTemplateJob(ParseTemplate(args), PrintLine);
    return 0;
}

const JobRegistration TemplateJob{{QStringLiteral("template"),
    QStringLiteral(
        "  template class list --home DIR           list the report classes made here\n"
        "  template class create NUMBER NAME --title TEXT [--subtitle TEXT] [--date DATE] [--remarks TEXT] --home DIR\n"
        "  template class delete NUMBER --home DIR  create or delete a report class (3100 and up)\n"
        "  template sub-table list CLASS --home DIR\n"
        "  template sub-table create CLASS NUMBER NAME [--kind 0-3] --home DIR\n"
        "  template sub-table change RPTID NUMBER [--name NAME] [--kind 0-3] --home DIR\n"
        "  template sub-table delete RPTID --home DIR\n"
        "                                           list, create, rename or renumber (moving all its\n"
        "                                           rows), or delete a sub-table"),
    templateJob}};

} // namespace

reports::TTemplateRequest ParseTemplate(const QStringList &args)
{
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("title one"), QStringLiteral("TEXT"));
    const QCommandLineOption subtitle(QStringLiteral("subtitle"), QStringLiteral("title two"), QStringLiteral("TEXT"));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("compiling date"), QStringLiteral("DATE"));
    const QCommandLineOption remarks(QStringLiteral("remarks"), QStringLiteral("remarks"), QStringLiteral("TEXT"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("sub-table name"), QStringLiteral("NAME"));
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("statistics kind"), QStringLiteral("0-3"));
    // The count passed, 5, equals the most positional words any form takes, which is sub-table
    // create CLASS NUMBER NAME.
    JobParser job(QStringLiteral("template"), {HomeOption(), title, subtitle, date, remarks, name, kind}, 5);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList w = parser.positionalArguments();
    reports::TTemplateRequest request;
    request.Home = parser.value(HomeOption());
    using Action = reports::TTemplateRequest::Action;
    // value() gives empty strings for missing words, so with no words at all what is a single
    // space, which matches no phrase.
    const QString what = w.value(0) + u' ' + w.value(1);
    // The class options (title, subtitle, date, remarks) and the table options (name, kind) form
    // two groups; each phrase either allows or refuses a group as a whole.
    const bool classOptions =
        parser.isSet(title) || parser.isSet(subtitle) || parser.isSet(date) || parser.isSet(remarks);
    const bool tableOptions = parser.isSet(name) || parser.isSet(kind);
    // --kind is range-checked before the phrase is known, so a bad value is refused even with a
    // phrase that would not take it; DataSource is set only when --kind is given.
    if (parser.isSet(kind)) {
        bool ok = false;
        request.DataSource = parser.value(kind).toInt(&ok);
        if (!ok || request.DataSource < 0 || request.DataSource > 3)
            fail(QStringLiteral("template: --kind takes 0 to 3"));
    }
    // count is the total number of words, the two phrase words included, so class create NUMBER
    // NAME needs 4; usage is added after the phrase in the refusal.
    auto expect = [&](int count, bool classOpts, bool tableOpts, const char *usage) {
        if (w.size() != count || (classOptions && !classOpts) || (tableOptions && !tableOpts))
            fail(QStringLiteral("template %1 needs %2").arg(what, QString::fromUtf8(usage)));
    };
    if (what == u"class list") {
        expect(2, false, false, "no further argument");
        request.Job = Action::ClassList;
    } else if (what == u"class create") {
        expect(4, true, false, "NUMBER NAME --title TEXT");
        request.Job = Action::ClassCreate;
        // Class is filled in its member order: the NUMBER and NAME words first, then remarks,
        // title and subtitle, with the date in the eighth place. The empty braces leave the
        // remaining members value-initialized.
        request.Class = {w[2], w[3], parser.value(remarks), parser.value(title), parser.value(subtitle), {}, {},
            parser.value(date), {}, {}};
    } else if (what == u"class delete") {
        expect(3, false, false, "NUMBER");
        request.Job = Action::ClassDelete;
        // Both class delete and sub-table list carry the class number in Class.ClassId.
        request.Class.ClassId = w[2];
    } else if (what == u"sub-table list") {
        expect(3, false, false, "CLASS");
        request.Job = Action::SubTableList;
        request.Class.ClassId = w[2];
    } else if (what == u"sub-table create") {
        expect(5, false, true, "CLASS NUMBER NAME");
        // Table options are allowed for sub-table create so that --kind can come through; --name
        // is refused because the name comes as the fifth word.
        if (parser.isSet(name))
            fail(QStringLiteral("template sub-table create takes its name as an argument"));
        request.Job = Action::SubTableCreate;
        request.Class.ClassId = w[2];
        request.Number = w[3];
        request.Name = w[4];
    } else if (what == u"sub-table change") {
        expect(4, false, true, "RPTID NUMBER");
        request.Job = Action::SubTableChange;
        request.RptId = w[2];
        request.Number = w[3];
        // An absent --name leaves Name empty, and NUMBER is always taken from the fourth word.
        request.Name = parser.value(name);
    } else if (what == u"sub-table delete") {
        expect(3, false, false, "RPTID");
        request.Job = Action::SubTableDelete;
        request.RptId = w[2];
    } else {
        fail(QStringLiteral("template needs class list|create|delete or sub-table list|create|change|delete"));
    }
    return request;
}

} // namespace admin
