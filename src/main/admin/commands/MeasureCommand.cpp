/*
 * Turns the measure command line into a measure request, each with a job, an id or name, options,
 * and condition rows for create and change. ParseMeasure dispatches on the first positional word,
 * and each action accepts only its own options; any other mix falls through to the final usage
 * failure. ParseMeasureCondition splits a single --condition text into tokens and reads them left
 * to right into one grid row. measureJob runs the request and always exits 0.
 */
#include "main/admin/commands/MeasureCommand.h"

#include "main/admin/AdminJob.h"

#include <QProcess>
#include <QRegularExpression>

namespace admin {

namespace {

int measureJob(const QStringList &args)
{
    query::RunMeasureJob(ParseMeasure(args), PrintLine);
    return 0;
}

// The same form string appears in the help text and in every refusal message from
// ParseMeasureCondition.
const QString kConditionForm = QStringLiteral("[( ...] SET.ITEM [FUNCTION] OPERATOR [VALUE] [) ...] [and|or]");

const JobRegistration MeasureJob{{QStringLiteral("measure"),
    QStringLiteral("  measure list [--fixed] --home DIR          list the measure categories and their measures\n"
                   "  measure show ID | test ID | delete ID --home DIR\n"
                   "                                             print a measure, run its SQL test, or delete it\n"
                   "  measure create NAME --category ID [--remarks TEXT] --condition COND ... --home DIR\n"
                   "  measure change ID [--name NAME] [--remarks TEXT] [--condition COND ...] --home DIR\n"
                   "                                             make or change a measure as the measure editor\n"
                   "                                             does; COND is one row of its grid:\n"
                   "                                             \"")
        + kConditionForm
        + QStringLiteral("\"\n"
                         "                                             OPERATOR coEqual, coNotEqual, coGreater, ...\n"
                         "                                             (quote a VALUE or FUNCTION with blanks)\n"
                         "  measure category-create NAME [--parent ID] [--remarks TEXT] --home DIR\n"
                         "  measure category-delete ID --home DIR      make or delete a measure category"),
    measureJob}};

// A token of brackets only: how many.
int brackets(const QString &token, QChar bracket)
{
    // Counts the bracket only when the whole token consists of it: "((" gives 2, while "(a" and ""
    // give 0.
    return !token.isEmpty() && token.count(bracket) == token.size() ? int(token.size()) : 0;
}

} // namespace

query::TMeasureConditionRow ParseMeasureCondition(const QString &text)
{
    // splitCommand keeps quoted text together, so a value or function containing blanks stays one
    // token.
    const QStringList tokens = QProcess::splitCommand(text);
    const auto refuse = [&] {
        fail(QStringLiteral("measure: the condition \"%1\" is not %2").arg(text, kConditionForm));
    };
    // An item is a set name and an item name joined by a dot, each starting with a letter, for
    // example A90.AGE.
    static const QRegularExpression itemForm(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*\\.[A-Za-z][A-Za-z0-9_]*$"));
    query::TMeasureConditionRow row;
    qsizetype at = 0;
    // Leading brackets may be one token or several: "((" and "( (" both give LeftBrackets 2.
    while (at < tokens.size() && brackets(tokens[at], u'(') > 0)
        row.LeftBrackets += brackets(tokens[at++], u'(');
    if (at >= tokens.size() || !itemForm.match(tokens[at]).hasMatch())
        refuse();
    row.Item = tokens[at++];
    // If the token after the item is not an operator and at least one more token follows, that
    // token is taken as the function and the next token must be the operator.
    std::optional<query::TConditionOperator> op = query::operatorFromName(tokens.value(at));
    if (!op && at + 1 < tokens.size()) {
        row.Function = tokens[at++];
        op = query::operatorFromName(tokens.value(at));
    }
    if (!op)
        refuse();
    row.Operator = *op;
    ++at;
    // Null-test operators take no value; every other operator needs one more token, which is taken
    // as written.
    if (!query::isNullTest(row.Operator)) {
        if (at >= tokens.size())
            refuse();
        row.Value = tokens[at++];
    }
    while (at < tokens.size() && brackets(tokens[at], u')') > 0)
        row.RightBrackets += brackets(tokens[at++], u')');
    // The link word is matched without regard to case and stored as clOr or clAnd; when it is
    // absent, Link keeps its default.
    if (at < tokens.size()) {
        const QString link = tokens[at++].toLower();
        if (link != u"and" && link != u"or")
            refuse();
        row.Link = link == u"or" ? query::clOr : query::clAnd;
    }
    // Any token left after the link makes the whole condition invalid. Example: "(( A90.AGE
    // coGreater 30 ) or" gives 2 left brackets, item A90.AGE, value 30, 1 right bracket and link
    // or.
    if (at != tokens.size())
        refuse();
    return row;
}

query::TMeasureRequest ParseMeasure(const QStringList &args)
{
    const QCommandLineOption fixed(QStringLiteral("fixed"), QStringLiteral("the fixed measures"));
    const QCommandLineOption parent(QStringLiteral("parent"), QStringLiteral("parent category"), QStringLiteral("ID"));
    const QCommandLineOption remarks(QStringLiteral("remarks"), QStringLiteral("remarks"), QStringLiteral("TEXT"));
    const QCommandLineOption category(
        QStringLiteral("category"), QStringLiteral("the measure's category"), QStringLiteral("ID"));
    const QCommandLineOption name(
        QStringLiteral("name"), QStringLiteral("the measure's new name"), QStringLiteral("NAME"));
    const QCommandLineOption condition(
        QStringLiteral("condition"), QStringLiteral("a condition row"), QStringLiteral("COND"));
    JobParser job(QStringLiteral("measure"), {HomeOption(), fixed, parent, remarks, category, name, condition}, 2);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList words = parser.positionalArguments();
    query::TMeasureRequest request;
    request.Home = parser.value(HomeOption());
    const QString action = words.value(0);
    // These flags record which options were given. Each branch below accepts only the options that
    // belong to it, so "measure show 5 --remarks x" skips every branch and reaches the general
    // failure.
    const bool categoryOptions = parser.isSet(parent) || parser.isSet(remarks);
    const bool measureOptions = parser.isSet(category) || parser.isSet(name) || parser.isSet(condition);
    using Action = query::TMeasureRequest::Action;
    // list takes no further word; --fixed is meaningful only here.
    if (action == u"list" && words.size() == 1 && !categoryOptions && !measureOptions) {
        request.Job = Action::List;
        request.Fixed = parser.isSet(fixed);
        return request;
    }
    const std::map<QString, Action> byId = {{QStringLiteral("show"), Action::Show},
        {QStringLiteral("test"), Action::Test}, {QStringLiteral("delete"), Action::Delete},
        {QStringLiteral("category-delete"), Action::CategoryDelete}};
    // show, test, delete and category-delete need exactly one id, which is trimmed, so " 7 "
    // becomes "7".
    if (auto it = byId.find(action); it != byId.end() && !parser.isSet(fixed) && !categoryOptions && !measureOptions) {
        if (words.size() != 2 || words[1].trimmed().isEmpty())
            fail(QStringLiteral("measure %1 needs an id").arg(action));
        request.Job = it->second;
        request.Id = words[1].trimmed();
        return request;
    }
    // create and change reject --fixed and --parent but accept --remarks. The measure's category
    // comes from --category and is stored in Parent.
    if ((action == u"create" || action == u"change") && !parser.isSet(fixed) && !parser.isSet(parent)) {
        const bool creating = action == u"create";
        if (words.size() != 2 || words[1].trimmed().isEmpty())
            fail(creating ? QStringLiteral("measure create needs a name")
                          : QStringLiteral("measure change needs an id"));
        // create needs a category and at least one condition, and refuses --name because the name
        // is the positional word.
        if (creating && (!parser.isSet(category) || !parser.isSet(condition) || parser.isSet(name)))
            fail(QStringLiteral("measure create needs --category and at least one --condition"));
        if (!creating && parser.isSet(category))
            fail(QStringLiteral("measure change keeps the measure's category"));
        request.Job = creating ? Action::Create : Action::Change;
        (creating ? request.Name : request.Id) = words[1].trimmed();
        // On change, Name is empty when --name is absent, Remarks is set only when given, and the
        // list of conditions may be empty.
        if (!creating)
            request.Name = parser.value(name);
        request.Parent = parser.value(category);
        if (parser.isSet(remarks))
            request.Remarks = parser.value(remarks);
        for (const QString &text : parser.values(condition))
            request.Conditions.push_back(ParseMeasureCondition(text));
        return request;
    }
    // category-create accepts --parent and --remarks; the name is checked after trimming but
    // stored as given.
    if (action == u"category-create" && !parser.isSet(fixed) && !measureOptions) {
        if (words.size() != 2 || words[1].trimmed().isEmpty())
            fail(QStringLiteral("measure category-create needs a name"));
        request.Job = Action::CategoryCreate;
        request.Name = words[1];
        request.Parent = parser.value(parent);
        request.Remarks = parser.value(remarks);
        return request;
    }
    fail(QStringLiteral("measure needs list, show ID, test ID, create NAME, change ID, delete ID, "
                        "category-create NAME or category-delete ID"));
}

} // namespace admin
