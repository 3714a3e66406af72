/*
 * Carries out the admin stat command. RunStat checks the requested kind, loads the structure model
 * and dispatches on the action: it lists tables, shows one table's header conditions, deletes one,
 * or runs one. A run loads the stored definition and the custom structure, builds the run layout
 * for the units read from the request, and computes it set-based, reporting each change of
 * percentage. The result is either written to a file or printed as tab-separated lines through
 * out. RunStatJob opens the connection from the installation's configuration and hands it to
 * RunStat.
 */
#include "statistics/StatJob.h"

#include "context/Configuration.h"
#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"
#include "statistics/StatKind.h"
#include "statistics/StatRun.h"
#include "statistics/StatSheet.h"
#include "statistics/StatStore.h"

namespace stats {

namespace {

QString recordLine(const TStatRecord &record)
{
    // The fields are in the order of the list header line that RunStat prints.
    return QStringList{QString::number(record.Id), record.Kind, record.Name, QString::number(record.Columns),
        QString::number(record.Rows), QString::number(record.Flag)}
        .join(u'\t');
}

void runTable(db::Connection &connection, meta::TOpenStructure &model, const TStatRequest &request,
    const TLineWriter &out, const TLineWriter &progress)
{
    const TStatDefinition definition = TStatDBManager(connection, model).Load(request.Id);
    const std::unique_ptr<meta::TCustomStructure> views = meta::LoadCustomStructure(connection, model);
    const TStatLayout layout = MakeRunLayout(definition, model, ReadStatUnits(connection, request.Units));
    // Starting at -1 lets the first report, even 0%, go out; later calls with an unchanged
    // percentage are dropped.
    int lastPercent = -1;
    const TStatResult result =
        RunStatLayout(connection, *views, layout, TStatMethod::SetBased, [&](int done, int total) {
            // Integer percent: 3 of 7 gives 42. A total of 0 counts as 100%.
            const int percent = total > 0 ? done * 100 / total : 100;
            if (progress && percent != lastPercent)
                progress(QStringLiteral("%1: %2%").arg(definition.Record.Name).arg(percent));
            lastPercent = percent;
        });
    // With an output file, only a confirmation line is printed, not the table.
    if (!request.Out.isEmpty()) {
        WriteStatFile(result, request.Out);
        out(QStringLiteral("wrote %1").arg(request.Out));
        return;
    }
    out(result.Title);
    // The leading empty field sits above the row titles, like the grid's corner.
    out((QStringList{QString()} + result.ColumnTitles).join(u'\t'));
    for (size_t row = 0; row < result.Cells.size(); ++row)
        out((QStringList{result.RowTitles[int(row)]} + result.Cells[row]).join(u'\t'));
}

} // namespace

void RunStat(
    db::Connection &connection, const TStatRequest &request, const TLineWriter &out, const TLineWriter &progress)
{
    // An empty kind passes this check; an unknown one fails before anything is loaded.
    if (!request.Kind.isEmpty() && !FindStatKind(request.Kind))
        throw db::Error(QStringLiteral("unknown kind: %1").arg(request.Kind));
    const std::unique_ptr<meta::TOpenStructure> model = meta::TStructureDBManager(connection).LoadStructure();
    TStatDBManager store(connection, *model);
    switch (request.Job) {
    case TStatRequest::Action::List:
        out(QStringLiteral("ID\tKIND\tNAME\tCOLUMNS\tROWS\tFLAG"));
        // With no kind, every stored table is listed; otherwise only the tables of that kind.
        for (const TStatRecord &record : request.Kind.isEmpty() ? store.All() : store.List(request.Kind))
            out(recordLine(record));
        return;
    case TStatRequest::Action::Show: {
        const TStatDefinition definition = store.Load(request.Id);
        out(recordLine(definition.Record));
        // Each condition becomes one line: row or column, its order number, table.field, the
        // trimmed operator, its value and its header text.
        for (const TCellCondition &condition : definition.Conditions)
            out(QStringList{condition.IsRow ? QStringLiteral("row") : QStringLiteral("column"),
                QString::number(condition.OrderNum), condition.Field->Table()->Name + u'.' + condition.Field->FieldName,
                condition.OperatorToken.trimmed(), condition.Value, HeaderText(condition)}
                    .join(u'\t'));
        // Items named by the stored conditions that no longer exist are listed after the
        // conditions.
        for (const QString &skipped : definition.Skipped)
            out(QStringLiteral("unknown item\t%1").arg(skipped));
        return;
    }
    case TStatRequest::Action::Run:
        runTable(connection, *model, request, out, progress);
        return;
    case TStatRequest::Action::Delete:
        // Delete reports false when no table has the id, and that becomes an error.
        if (!store.Delete(request.Id))
            throw db::Error(QStringLiteral("统计表%1不存在！").arg(request.Id));
        out(QStringLiteral("deleted %1").arg(request.Id));
        return;
    }
}

void RunStatJob(const TStatRequest &request, const TLineWriter &out, const TLineWriter &progress)
{
    // The settings come from the main program's configuration in the installation folder named by
    // Home.
    db::Connection connection(
        TConfiguration::read(InstallationFolder(request.Home), TConfiguration::Program::Main).connectionSettings());
    RunStat(connection, request, out, progress);
}

} // namespace stats
