/*
 * Installs the sample report class and its one statistics sub-table on a database that has no
 * report class yet. InstallSampleReport works in one transaction. It locks RPTTEMPLATECLASS, gives
 * up if any class exists, then creates the class and sub-table. It builds the drawn table from
 * five fixed measures, with rows total, full and probationary and columns total, women and
 * minorities. Finally it draws the table with estimated text widths and saves it with its
 * statements.
 */
#include "reports/SampleReport.h"

#include "platform/Database.h"
#include "reports/SubTableStore.h"
#include "reports/TableLayout.h"
#include "reports/TemplateStore.h"
#include "sheet/TextMeasure.h"

#include <QUuid>

namespace reports {

namespace {

// The fixed measures the sample is drawn from, by MEASUREID.
const char *const kTotal = "F0000001-0000-4000-8000-000000000001";
const char *const kFull = "F0000001-0000-4000-8000-000000000002";
const char *const kProbationary = "F0000001-0000-4000-8000-000000000003";
const char *const kWomen = "F0000001-0000-4000-8000-000000000004";
const char *const kMinorities = "F0000001-0000-4000-8000-000000000005";

// Copies a measure's name, condition, tables and remarks into a new draw item. Each call gets a
// fresh braced upper-case UUID, so the total measure used on both axes yields two distinct items.
TDrawItem measureItem(db::Connection &connection, const char *measureId)
{
    const auto rows = db::rowsAsText(connection,
        QStringLiteral("SELECT MEASURENAME, CONDITION, FROMTABLE, REMARKS FROM T_MANAGER_MEASURE "
                       "WHERE MEASUREID = :ID"),
        {{QStringLiteral(":ID"), QString::fromLatin1(measureId)}});
    if (rows.empty())
        throw TTemplateRefusal(QStringLiteral("示例报表所用的固定指标%1不存在！").arg(QLatin1String(measureId)));
    TDrawItem item;
    item.CONID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    item.NEWNAME = rows[0][0];
    item.SQLSEG = rows[0][1];
    item.LINKSEG = rows[0][2];
    item.NOTE = rows[0][3];
    // kYes makes this a measure item, which is what printItems marks as 指标.
    item.ISCALCULATE = kYes;
    return item;
}

} // namespace

bool InstallSampleReport(db::Connection &connection)
{
    db::Transaction transaction(connection);
    // The exclusive lock keeps two installs from both seeing zero classes and both adding the
    // sample.
    connection.exec(QStringLiteral("LOCK TABLE RPTTEMPLATECLASS IN EXCLUSIVE MODE"));
    if (connection.scalar(QStringLiteral("SELECT COUNT(*) FROM RPTTEMPLATECLASS")).toInt() > 0)
        return false;
    TTemplateStore templates(connection);
    TTemplateClass sample;
    sample.ClassId = kSampleClass;
    sample.Name = QStringLiteral("示例报表");
    sample.MainTitle = QStringLiteral("党员基本情况");
    sample.Remarks = QStringLiteral("随系统提供的示例，可修改或删除");
    templates.CreateClass(sample);
    templates.CreateSubTable(kSampleClass, QStringLiteral("0100"), QStringLiteral("党员基本情况统计表"), 0);

    TDrawnSubTable table;
    table.RptId = kSampleRptId;
    table.DataSource = TDataSource::Members;
    table.Params.Title = QStringLiteral("党员基本情况统计表");
    table.Params.Label = QStringLiteral("第1表");
    // Room for a unit's full name and the period in the heading row.
    table.Params.LastHeadingWidth = 400;
    table.Params.DataColumnWidth = 300;
    table.RowItems = {
        measureItem(connection, kTotal), measureItem(connection, kFull), measureItem(connection, kProbationary)};
    table.ColumnItems = {
        measureItem(connection, kTotal), measureItem(connection, kWomen), measureItem(connection, kMinorities)};
    DrawSubTable(table, sheet::EstimatedTextMeasure());
    table.Period = TPeriodChoice::End;
    TSubTableStore(connection).Save(table);
    transaction.commit();
    return true;
}

} // namespace reports
