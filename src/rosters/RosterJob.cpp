/*
 * Runs a roster without windows: it looks up the kind and the named template, loads the model and
 * views, builds the search for the unit's subtree, and either prints the sheets' statements or
 * reads the sheets into a workbook and writes it as PDF or .xlsx. Every refusal and database
 * failure is thrown before a file is written.
 */
#include "rosters/RosterJob.h"

#include "context/Configuration.h"
#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"
#include "query/SQLBuilder.h"
#include "query/UnitScope.h"
#include "rosters/RosterFile.h"
#include "rosters/RosterKind.h"
#include "rosters/RosterSheetWriter.h"
#include "rosters/RosterTemplateStore.h"
#include "sheet/Workbook.h"

namespace rosters {

namespace {

// The kind's records of the unit and the units below it.
void addUnitCondition(const TRosterKind &kind, query::TSQLBuilder &base, const QString &unit)
{
    // Leader rosters filter on D30's D0107, every other kind on D01's.
    const QString table = kind.IsLeader() ? QStringLiteral("D30") : QStringLiteral("D01");
    meta::TDBField *code = base.Model().FindField(table, QStringLiteral("D0107"));
    if (!code)
        throw TRosterRefused(QStringLiteral("信息项%1.D0107不存在，无法打印名册").arg(table));
    base.AddCondition(query::SubtreeCondition(code, unit));
}

} // namespace

QStringList RunRoster(db::Connection &connection, const TRosterJobRequest &request, const TRosterJobIo &io)
{
    const TRosterKind *kind = FindRosterKind(request.Kind);
    if (!kind)
        throw TRosterRefused(QStringLiteral("没有这种名册：%1").arg(request.Kind));
    TRosterTemplateStore store(connection);
    const TRosterTemplate found = store.FindByName(kind->Type, request.Template);
    // An empty Id is how the store reports no template of that name.
    if (found.Id.isEmpty())
        throw TRosterRefused(QStringLiteral("没有名为“%1”的名册模板").arg(request.Template));

    const std::unique_ptr<meta::TOpenStructure> model = meta::TStructureDBManager(connection).LoadStructure();
    const std::unique_ptr<meta::TCustomStructure> views = meta::LoadCustomStructure(connection, *model);
    query::TSQLBuilder base(views.get(), kind->Business);
    AddKindConditions(*kind, base);
    addUnitCondition(*kind, base, query::ExistingUnitCode(connection, request.Unit));

    TRosterRequest roster;
    // A template without a title is titled with its name.
    roster.Title = found.Title.isEmpty() ? found.Name : found.Title;
    roster.Columns = store.Columns(found.Id);
    roster.Descending = found.Descending;
    roster.OneSheet = found.OneSheet;
    const TRosterWork work = BuildRosterWork(connection, *kind, base, roster);
    // Returns before any sheet is read; newlines are replaced so each statement is one output
    // line.
    if (request.PrintSql) {
        for (const TRosterSheetSpec &sheet : work.Sheets)
            io.Output(QString(sheet.Sql).replace(u'\n', u' '));
        return {};
    }

    sheet::Workbook book;
    TRosterCallbacks callbacks;
    // Positions count from 1, so position - 1 indexes the sheet in work.Sheets.
    callbacks.Progress = [&](int position, int total) {
        if (io.Progress)
            io.Progress(
                QStringLiteral("%1/%2 %3").arg(position).arg(total).arg(work.Sheets[size_t(position - 1)].Name));
    };
    const TRosterOutcome outcome = BuildRosterWorkbook(connection, work, request.Limits, book, callbacks, io.Measure);
    // Sheets read before a failure are dropped with the workbook; no file is started.
    if (!outcome.Error.isEmpty())
        throw db::Error(QStringLiteral("生成名册失败：%1").arg(outcome.Error));

    // Any name not ending in .pdf, in any case, becomes an .xlsx file; "OUT.PDF" is a PDF.
    if (request.Out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        if (!io.WritePdf)
            throw TRosterRefused(QStringLiteral("不能导出PDF文件"));
        book.SetPrintScope(0);
        WriteRosterFile(request.Out, [&](const QString &part) { return io.WritePdf(book, part); });
    } else {
        ExportRosterExcel(book, request.Out);
    }
    if (io.Progress)
        io.Progress(QStringLiteral("%1页，%2").arg(outcome.Sheets).arg(request.Out));
    // Truncation and sheet-limit notes for the caller to show.
    return outcome.Notes(request.Limits);
}

QStringList RunRosterJob(const TRosterJobRequest &request, const TRosterJobIo &io)
{
    // Opens its own connection from the installation's main-program configuration.
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    return RunRoster(connection, request, io);
}

} // namespace rosters
