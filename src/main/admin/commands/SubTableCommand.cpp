/*
 * Registers the subtable job and turns its command line into a sub-table request for
 * RunSubTableJob, which prints through PrintLine. Every form starts with an eight-digit RPTID and
 * an action word. ParseSubTable matches that word against a table listing the words that must
 * follow, copies them into the fields that action uses, and reads the layout options, which only
 * params accepts. whole and text turn those options into optionals, so an absent option can be
 * told apart from one that was given.
 */
#include "main/admin/commands/SubTableCommand.h"

#include "main/admin/AdminJob.h"

namespace admin {

namespace {

int subTableJob(const QStringList &args)
{
    reports::RunSubTableJob(ParseSubTable(args), PrintLine);
    return 0;
}

const JobRegistration SubTableJob{{QStringLiteral("subtable"),
    QStringLiteral(
        "  subtable RPTID show --home DIR          a drawn sub-table's items, table conditions and parameters\n"
        "  subtable RPTID add PATH | measure PATH MEASUREID | move PATH TARGET | rename PATH NAME\n"
        "         | delete PATH | up PATH | down PATH | group PATH | block PATH\n"
        "         | condition-add MEASUREID | condition-delete N --home DIR\n"
        "  subtable RPTID params [--title T] [--label L] [--title-size N] [--content-size N]\n"
        "         [--heading-width N] [--node-width N] [--data-width N] [--number-width N]\n"
        "         [--auto-fit yes|no] [--landscape yes|no] --home DIR\n"
        "                                           the drawing window's changes, each drawn and saved at\n"
        "                                           once; PATH is 主栏 or 宾栏, then item names, by \"/\"\n"
        "  subtable RPTID export FILE.xlsx --home DIR the drawn table as a workbook"),
    subTableJob}};

// The option as a whole number, or nothing when absent.
std::optional<int> whole(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    // An absent option yields nullopt rather than 0, so the request can tell a setting that was
    // left out from one set to 0; a non-numeric value is refused with the option's first name, as
    // in --title-size.
    if (!parser.isSet(option))
        return std::nullopt;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok)
        fail(QStringLiteral("--%1 takes a whole number").arg(option.names().constFirst()));
    return value;
}

std::optional<QString> text(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    // An option given as an empty string still yields a value, an empty QString, which differs
    // from nullopt.
    return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
}

} // namespace

reports::TSubTableRequest ParseSubTable(const QStringList &args)
{
    using Action = reports::TSubTableRequest::Action;
    // Each layout option uses its own name as its description too, and takes the value name from
    // the second argument.
    const auto option = [](const char *name, const char *value) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(value));
    };
    const QCommandLineOption title = option("title", "T"), label = option("label", "L"),
                             titleSize = option("title-size", "N"), contentSize = option("content-size", "N"),
                             headingWidth = option("heading-width", "N"), nodeWidth = option("node-width", "N"),
                             dataWidth = option("data-width", "N"), numberWidth = option("number-width", "N"),
                             autoFit = option("auto-fit", "yes|no"), landscape = option("landscape", "yes|no");
    // These are kept as a list so the parser can receive them after --home, and so the check
    // against other actions can test all of them in one pass.
    const QList<QCommandLineOption> paramOptions = {
        title, label, titleSize, contentSize, headingWidth, nodeWidth, dataWidth, numberWidth, autoFit, landscape};
    // The count passed, 4, equals the most positional words a form takes, for example RPTID move
    // PATH TARGET.
    JobParser job(QStringLiteral("subtable"), QList<QCommandLineOption>{HomeOption()} + paramOptions, 4);
    const QCommandLineParser &parser = job.parse(args);
    const QStringList w = parser.positionalArguments();
    reports::TSubTableRequest request;
    request.Home = parser.value(HomeOption());
    request.RptId = w.value(0);
    // Both length and digits are checked: "1234567" fails on length and "1234567a" on its last
    // character; a missing RPTID is empty and fails on length.
    if (request.RptId.size() != 8
        || !std::all_of(request.RptId.cbegin(), request.RptId.cend(), [](QChar c) { return c.isDigit(); }))
        fail(QStringLiteral("subtable needs RPTID, the sub-table's eight digits"));
    // needs lists the words that follow, separated by spaces; their count drives the arity check
    // and their text forms the usage message.
    const struct {
        const char *word;
        Action action;
        const char *needs; // the words after it, for the message
    } actions[] = {{"show", Action::Show, ""}, {"add", Action::Add, "PATH"},
        {"measure", Action::Measure, "PATH MEASUREID"}, {"move", Action::Move, "PATH TARGET"},
        {"rename", Action::Rename, "PATH NAME"}, {"delete", Action::Delete, "PATH"}, {"up", Action::Up, "PATH"},
        {"down", Action::Down, "PATH"}, {"group", Action::Group, "PATH"}, {"block", Action::Block, "PATH"},
        {"condition-add", Action::ConditionAdd, "MEASUREID"}, {"condition-delete", Action::ConditionDelete, "N"},
        {"params", Action::Params, ""}, {"export", Action::Export, "FILE.xlsx"}};
    for (const auto &entry : actions) {
        // w.value(1) is empty when only RPTID was given, so no entry matches and the final refusal
        // is reached.
        if (w.value(1) != QLatin1String(entry.word))
            continue;
        const QStringList needs = QString::fromLatin1(entry.needs).split(u' ', Qt::SkipEmptyParts);
        // RPTID and the action word count too, so measure needs four words (RPTID measure PATH
        // MEASUREID) and show exactly two.
        if (w.size() != needs.size() + 2)
            fail(QStringLiteral("subtable %1 needs %2")
                     .arg(w[1], needs.isEmpty() ? QStringLiteral("nothing more") : needs.join(u' ')));
        const bool params = entry.action == Action::Params;
        // Setting any one layout option with an action other than params refuses the whole
        // command, even for show or export.
        if (!params && std::any_of(paramOptions.cbegin(), paramOptions.cend(), [&](const QCommandLineOption &o) {
                return parser.isSet(o);
            }))
            fail(QStringLiteral("the layout options go with params"));
        request.Job = entry.action;
        // value() gives empty strings past the end, so one-word actions leave second empty, and
        // show and params leave both empty.
        const QString first = w.value(2), second = w.value(3);
        switch (entry.action) {
        case Action::Measure:
            request.Path = first;
            request.MeasureId = second;
            break;
        case Action::Move:
            request.Path = first;
            request.Target = second;
            break;
        case Action::Rename:
            request.Path = first;
            request.Name = second;
            break;
        case Action::ConditionAdd:
            request.MeasureId = first;
            break;
        // Condition numbers count from 1; 0, negatives and non-numeric text are refused.
        case Action::ConditionDelete: {
            bool ok = false;
            request.Condition = first.toInt(&ok);
            if (!ok || request.Condition < 1)
                fail(QStringLiteral("subtable condition-delete needs N, the condition's number from 1"));
            break;
        }
        case Action::Export:
            request.File = first;
            if (!request.File.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
                fail(QStringLiteral("subtable export writes a .xlsx file"));
            break;
        // The default covers every action whose only word is a PATH (add, delete, up, down, group,
        // block); it also covers show and params, which get an empty Path.
        default:
            request.Path = first;
        }
        // These are filled for every action. For actions other than params, whole and text return
        // nullopt here, because any layout option that was set has already been refused above.
        request.Title = text(parser, title);
        request.Label = text(parser, label);
        request.TitleSize = whole(parser, titleSize);
        request.ContentSize = whole(parser, contentSize);
        // The option names differ from the field names: --heading-width fills LastHeadingWidth,
        // --node-width fills HeadingNodeWidth and --number-width fills RowNumberWidth.
        request.LastHeadingWidth = whole(parser, headingWidth);
        request.HeadingNodeWidth = whole(parser, nodeWidth);
        request.DataColumnWidth = whole(parser, dataWidth);
        request.RowNumberWidth = whole(parser, numberWidth);
        request.AutoFit = yesNo(parser, autoFit);
        request.Landscape = yesNo(parser, landscape);
        return request;
    }
    fail(QStringLiteral("subtable needs show, add, measure, move, rename, delete, up, down, group, block, "
                        "condition-add, condition-delete, params or export"));
}

} // namespace admin
