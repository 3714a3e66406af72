/*
 * Registers the sheet job, which opens a workbook file and either prints it as text or exports it.
 * ParseSheet turns the two word forms, show FILE and export FILE OUT, into SheetOptions. sheetJob
 * opens the file, prints DescribeWorkbook's lines for show, and otherwise exports by the output's
 * suffix.
 */
#include "main/admin/commands/SheetCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "sheet/WorkbookExport.h"
#include "sheet/WorkbookFile.h"
#include "sheet/WorkbookText.h"

namespace admin {

namespace {

int sheetJob(const QStringList &args)
{
    const admin::SheetOptions options = admin::ParseSheet(args);
    sheet::Workbook book;
    sheet::OpenFile(book, options.file);
    if (options.action == admin::SheetAction::Show) {
        for (const QString &line : sheet::DescribeWorkbook(book))
            PrintLine(line);
        return 0;
    }
    // Only a .xlsx name goes to the Excel export; both .html and .htm, which ParseSheet also
    // allows, go to the HTML export.
    if (options.output.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        sheet::ExportExcel(book, options.output);
    else
        sheet::ExportHtml(book, options.output);
    PrintLine(QStringLiteral("exported %1").arg(options.output));
    return 0;
}

const JobRegistration SheetJob{{QStringLiteral("sheet"),
    QStringLiteral("  sheet show FILE                     print a workbook file (a layout) as text\n"
                   "  sheet export FILE OUT.xlsx|OUT.html export a workbook file to Excel or HTML"),
    sheetJob}};

} // namespace

SheetOptions ParseSheet(const QStringList &args)
{
    JobParser job(QStringLiteral("sheet"), {}, 3);
    const QStringList words = job.parse(args).positionalArguments();
    const QString action = words.value(0);
    SheetOptions options;
    options.file = words.value(1);
    if (action == QLatin1String("show") && words.size() == 2) {
        options.action = SheetAction::Show;
    } else if (action == QLatin1String("export") && words.size() == 3) {
        options.action = SheetAction::Export;
        options.output = words.value(2);
        // section with -1 takes the text after the last dot, and toLower makes it lowercase:
        // "out.Report.HTML" gives "html". A name with no dot would give back the whole name, which
        // is why the separate contains test is needed.
        const QString suffix = options.output.section(QLatin1Char('.'), -1).toLower();
        if (!options.output.contains(QLatin1Char('.'))
            || (suffix != QLatin1String("xlsx") && suffix != QLatin1String("html") && suffix != QLatin1String("htm")))
            fail(QStringLiteral("sheet export: the output must end in .xlsx, .html or .htm"));
    } else {
        fail(QStringLiteral("sheet needs show FILE or export FILE OUT"));
    }
    // An empty FILE word, as in show "", passes the word count above and is refused here.
    if (options.file.isEmpty())
        fail(QStringLiteral("sheet needs a workbook file"));
    return options;
}

} // namespace admin
