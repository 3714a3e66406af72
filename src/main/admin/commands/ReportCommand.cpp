/*
 * Registers the report job and turns its command line into a report request. reportJob parses the
 * arguments with ParseReport, sends progress to standard error and PDF output to the workbook
 * printer, runs RunReportJob and then prints the output path. ParseReport checks each option
 * before it returns, so RunReportJob only gets a request with an eight-character sub-table number,
 * a unit, a period that ParsePeriod accepted and an output name ending in .xlsx or .pdf.
 */
#include "main/admin/commands/ReportCommand.h"

#include "main/admin/AdminJob.h"
#include "main/admin/JobParser.h"
#include "reports/TemplateStore.h"
#include "sheet/ui/WorkbookPdf.h"

namespace admin {

namespace {

int reportJob(const QStringList &args)
{
    const reports::TReportJobRequest request = ParseReport(args);
    reports::TReportJobIo io;
    io.Progress = PrintError;
    io.WritePdf = sheet::PrintWorkbookPdf;
    reports::RunReportJob(request, io);
    // The written line is printed only after RunReportJob has returned; anything the job reports
    // while it runs goes through io.Progress instead.
    PrintLine(QStringLiteral("written ") + request.Out);
    return 0;
}

const JobRegistration ReportJob{{QStringLiteral("report"),
    QStringLiteral(
        "  report run --rpt RPTID --unit CODE --period BEGIN,END --out FILE.xlsx|FILE.pdf --home DIR\n"
        "                                      a drawn sub-table filled for the unit and the units below\n"
        "                                      it over the period (dates yyyy-MM-dd); progress on standard error"),
    reportJob, true}};

} // namespace

reports::TReportJobRequest ParseReport(const QStringList &args)
{
    const QCommandLineOption rpt(QStringLiteral("rpt"), QStringLiteral("sub-table number"), QStringLiteral("RPTID"));
    const QCommandLineOption unit(QStringLiteral("unit"), QStringLiteral("unit code"), QStringLiteral("CODE"));
    const QCommandLineOption period(
        QStringLiteral("period"), QStringLiteral("report period"), QStringLiteral("BEGIN,END"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("output file"), QStringLiteral("FILE"));
    JobParser job(QStringLiteral("report"), {HomeOption(), rpt, unit, period, out}, 1);
    const QCommandLineParser &parser = job.parse(args);
    // Exactly one positional word, run, is accepted; no word, another word or extra words all give
    // the same usage refusal.
    if (parser.positionalArguments() != QStringList{QStringLiteral("run")})
        fail(QStringLiteral("report needs run --rpt RPTID --unit CODE --period BEGIN,END --out FILE"));
    reports::TReportJobRequest request;
    request.Home = parser.value(HomeOption());
    request.Report.RptId = parser.value(rpt).trimmed();
    request.Report.Unit = parser.value(unit).trimmed();
    request.Out = parser.value(out);
    // Only the trimmed length is checked here; a missing --rpt gives an empty value of size 0,
    // which fails.
    if (request.Report.RptId.size() != 8)
        fail(QStringLiteral("report run needs --rpt RPTID (8 digits)"));
    if (request.Report.Unit.isEmpty())
        fail(QStringLiteral("report run needs --unit CODE"));
    // ParsePeriod signals a bad period by throwing TTemplateRefusal; it is caught here so the user
    // gets the command-line message rather than the template refusal.
    try {
        reports::ParsePeriod(parser.value(period), request.Report.Begin, request.Report.End);
    } catch (const reports::TTemplateRefusal &) {
        fail(QStringLiteral("report run needs --period BEGIN,END, two dates in order"));
    }
    // Case is ignored in the suffix test, so OUT.PDF passes as readily as out.pdf; a missing --out
    // is empty and fails both tests.
    if (!request.Out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
        && !request.Out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        fail(QStringLiteral("report run needs --out FILE.xlsx or FILE.pdf"));
    return request;
}

} // namespace admin
