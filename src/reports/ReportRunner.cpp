/*
 * Fills a drawn sub-table's workbook for a unit and a period, and writes it out. Run checks the
 * period, loads the table, resolves the unit's name and reads the version-1 cell statements from
 * RPTSQL. It then sets the server setting tessaly.unit_range to the unit. In Grouped mode,
 * statements whose stored parts include a COUNT(DISTINCT key) are gathered by count, tables,
 * shared condition and key, and run as one statement per 400 cells; the rest run one by one. After
 * that the variable cells get the unit name and period text. ExportReport picks xlsx or pdf by the
 * file's extension.
 */
#include "reports/ReportRunner.h"

#include "platform/CompleteFile.h"
#include "platform/Database.h"
#include "platform/GridExport.h"
#include "platform/StoredStatements.h"
#include "platform/UiService.h"
#include "reports/SubTableStore.h"
#include "reports/TemplateStore.h"
#include "sheet/WorkbookExport.h"

#include <QRegularExpression>
#include <map>
#include <tuple>

namespace reports {

namespace {

// More cells than this in one statement are split, well below the server's
// limit of columns in a select list.
constexpr int kCellsPerStatement = 400;

// One RPTSQL row: the cell it fills (Column, Row), the whole statement with its parameter names,
// and the parts grouping needs.
struct TStoredStatement {
    int Id = 0;
    int Row = 0;
    int Column = 0;
    QString Sql;
    QStringList Parameters;
    // The parts the save stored; empty for statements written elsewhere.
    QString Count;
    QString From;
    QString Shared;
    QStringList SharedParameters;
    QString Cell;
    QStringList CellParameters;
    // Cell may be empty; groupedSql then counts every key for that cell.
    bool hasParts() const { return !Count.isEmpty() && !From.isEmpty() && !Shared.isEmpty(); }
};

// "A;;B" gives ["A", "B"]; empty names are dropped.
QStringList names(const QString &list) { return list.split(u';', Qt::SkipEmptyParts); }

std::vector<TStoredStatement> readStatements(db::Connection &connection, const QString &rptId)
{
    db::Query q(connection,
        QStringLiteral("SELECT SQLID, STARTROW, STARTCOLUMN, SQL, PARAMETER, COUNTPART, FROMPART, SHAREDPART, "
                       "SHAREDPARAMETER, CELLPART, CELLPARAMETER FROM RPTSQL WHERE RPTID = :RPTID "
                       "AND VERSION = '1' ORDER BY SQLID, STARTROW, STARTCOLUMN"));
    q.bind(QStringLiteral(":RPTID"), rptId).exec();
    std::vector<TStoredStatement> statements;
    while (q.next()) {
        TStoredStatement s;
        s.Id = q.value(0).toInt();
        s.Row = q.value(1).toInt();
        s.Column = q.value(2).toInt();
        s.Sql = q.value(3).toString();
        s.Parameters = names(q.text(4));
        s.Count = q.value(5).toString();
        s.From = q.value(6).toString();
        s.Shared = q.value(7).toString();
        s.SharedParameters = names(q.text(8));
        s.Cell = q.value(9).toString();
        s.CellParameters = names(q.text(10));
        statements.push_back(s);
    }
    return statements;
}

class TStatementRun {
public:
    // Only these two parameter names can be bound; both dates are bound as eight-digit yyyyMMdd
    // text.
    TStatementRun(db::Connection &connection, const TReportRequest &request)
        : m_run(connection),
          m_values({{QStringLiteral("RptDurationBegin"), request.Begin.toString(QStringLiteral("yyyyMMdd"))},
              {QStringLiteral("RptDurationEnd"), request.End.toString(QStringLiteral("yyyyMMdd"))}})
    { }

    // The first row of a statement, its "?" marks bound by name in order.
    std::vector<double> run(const QString &sql, const QStringList &parameters, int columns)
    {
        int marks = 0;
        db::NumberedPlaceholders(sql, &marks);
        // The number of marks must equal the number of names, checked before anything is sent.
        if (marks != parameters.size())
            throw svc::TAppError(svc::TErrorKind::Build,
                QStringLiteral("取数语句的参数（%1）与语句中的参数个数不符：%2").arg(parameters.join(u';'), sql));
        QVariantList values;
        for (const QString &name : parameters) {
            const auto value = m_values.find(name);
            if (value == m_values.end())
                throw svc::TAppError(svc::TErrorKind::Build, QStringLiteral("取数语句的参数“%1”无法取值").arg(name));
            // Values follow the names in order, so a name listed twice is bound twice.
            values << value->second;
        }
        const db::StoredRows rows = m_run.run(sql, values);
        // Counted only after the server returns, so a failing statement is not counted.
        ++m_count;
        // Missing values stay 0: an empty result, or fewer result columns than asked for, leaves
        // the trailing cells at 0.
        std::vector<double> counts(size_t(columns), 0.0);
        if (!rows.Rows.empty())
            for (int i = 0; i < columns && i < rows.Columns; ++i)
                counts[size_t(i)] = rows.Rows.front()[size_t(i)].toDouble();
        return counts;
    }

    int count() const { return m_count; }

private:
    // Stored conditions are users' text: one statement each, where nothing
    // can be written, under the stored-statement time-out.
    db::StoredStatementRun m_run;
    std::map<QString, QString> m_values;
    int m_count = 0;
};

// The counted key of " COUNT(DISTINCT key) ", the form the save writes.
QString countedKey(const QString &count)
{
    // " COUNT(DISTINCT A.ID) " gives "A.ID"; "COUNT(*)" gives an empty key, so that statement is
    // never grouped.
    static const QRegularExpression form(QStringLiteral("^\\s*COUNT\\(DISTINCT (.+)\\)\\s*$"));
    const QRegularExpressionMatch match = form.match(count);
    return match.hasMatch() ? match.captured(1) : QString();
}

// One statement for cells sharing tables and shared condition: each
// counted key once, with a flag per cell saying whether any of its rows
// meets the cell's condition; a cell's count is the number of keys
// flagged, which is what its own COUNT(DISTINCT key) ... WHERE gives.
QString groupedSql(const std::vector<const TStoredStatement *> &cells, const QString &key, QStringList &parameters)
{
    QStringList flags;
    QStringList counts;
    for (size_t i = 0; i < cells.size(); ++i) {
        // For two cells this builds "BOOL_OR(x) AS c0, BOOL_OR(y) AS c1" and "COUNT(*) FILTER
        // (WHERE c0), COUNT(*) FILTER (WHERE c1)".
        const QString condition = cells[i]->Cell.isEmpty() ? QStringLiteral("TRUE") : cells[i]->Cell;
        flags << QStringLiteral("BOOL_OR(%1) AS c%2").arg(condition).arg(i);
        counts << QStringLiteral("COUNT(*) FILTER (WHERE c%1)").arg(i);
        parameters << cells[i]->CellParameters;
    }
    const TStoredStatement &first = *cells.front();
    // Parameters follow the text's order: each cell's condition parameters in cell order, then the
    // shared condition's, which stands after them in the WHERE.
    parameters << first.SharedParameters;
    // Null keys are excluded, matching COUNT(DISTINCT key), which ignores nulls. Every cell of a
    // group has the same From and Shared, so the first cell's are used.
    return QStringLiteral("SELECT %1 FROM (SELECT %2 FROM %3 WHERE %4 AND (%5) IS NOT NULL GROUP BY %5) cells")
        .arg(counts.join(QStringLiteral(", ")), flags.join(QStringLiteral(", ")), first.From, first.Shared, key);
}

QString periodText(const QString &variable, const TReportRequest &request)
{
    // Short enough for the data column the period cell sits in.
    const QString format = QStringLiteral("yyyy.MM.dd");
    // RptDurationEnd gives "截至" and the end date; every other name gives the begin--end range.
    if (variable == QLatin1String("RptDurationEnd"))
        return QStringLiteral("截至") + request.End.toString(format);
    return request.Begin.toString(format) + QStringLiteral("--") + request.End.toString(format);
}

void fillVariables(
    db::Connection &connection, const TReportRequest &request, const QString &unitName, sheet::Workbook &book)
{
    db::Query q(connection,
        QStringLiteral("SELECT TROW, TCOLUMN, TNAME FROM RPTVARIABLE WHERE RPTID = :RPTID AND VERSION = '1' "
                       "ORDER BY ID"));
    q.bind(QStringLiteral(":RPTID"), request.RptId).exec();
    while (q.next()) {
        const QString name = q.text(2);
        // Any name other than UnitName is filled as a period.
        const QString text = name == QLatin1String("UnitName") ? unitName : periodText(name, request);
        // Column first, then row, as in the SetCellNumber calls.
        book.SetCellText(q.value(1).toInt(), q.value(0).toInt(), 0, text);
    }
}

// A null progress does nothing. Cancellation is checked only after a step, so it takes effect
// between statements.
void step(IProgress *progress, int by)
{
    if (!progress)
        return;
    progress->setPosition(progress->position() + by);
    progress->paint();
    if (progress->cancelled())
        throw svc::TAppError(svc::TErrorKind::Cancelled, QStringLiteral("报表生成已取消。"));
}

} // namespace

void ParsePeriod(const QString &text, QDate &begin, QDate &end)
{
    const QStringList parts = text.split(u',');
    auto date = [](const QString &t) {
        // "yyyy-M-d" also accepts single-digit months and days.
        for (const char *format : {"yyyy-MM-dd", "yyyyMMdd", "yyyy-M-d"}) {
            const QDate d = QDate::fromString(t.trimmed(), QString::fromLatin1(format));
            if (d.isValid())
                return d;
        }
        return QDate();
    };
    if (parts.size() == 2) {
        begin = date(parts[0]);
        end = date(parts[1]);
    }
    // A wrong number of commas, an unparsable date or a begin after the end all refuse; equal
    // dates are accepted.
    if (parts.size() != 2 || !begin.isValid() || !end.isValid() || begin > end)
        throw TTemplateRefusal(QStringLiteral("报告期应为“开始日期,截止日期”，开始日期不晚于截止日期：%1").arg(text));
}

QString TopReportUnit(db::Connection &connection)
{
    // The smallest D0107 among units with a blank D0127; with no such unit the NULL becomes empty
    // text.
    return connection.scalar(QStringLiteral("SELECT MIN(D0107) FROM D01 WHERE COALESCE(TRIM(D0127), '') = ''"))
        .toString()
        .trimmed();
}

QString TReportRunner::unitName(const QString &unit)
{
    const QVariant name = m_connection.scalar(
        QStringLiteral("SELECT D0101 FROM D01 WHERE D0107 = :UNIT"), {{QStringLiteral(":UNIT"), unit}});
    // An unknown unit returns no row, seen here as a null value.
    if (name.isNull())
        throw TTemplateRefusal(QStringLiteral("党组织%1不存在！").arg(unit));
    return name.toString();
}

namespace {

void checkPeriod(const TReportRequest &request)
{
    if (!request.Begin.isValid() || !request.End.isValid() || request.Begin > request.End)
        throw TTemplateRefusal(QStringLiteral("报告期的开始日期不能晚于截止日期！"));
}

void checkStatements(const std::vector<TStoredStatement> &statements, const QString &rptId)
{
    if (statements.empty())
        throw TTemplateRefusal(QStringLiteral("子表%1还没有取数语句！请先编辑子表，用指标画好表格后保存。").arg(rptId));
}

} // namespace

// Refuses on the same grounds as Run, without loading the table or running statements.
void TReportRunner::Check(const TReportRequest &request)
{
    checkPeriod(request);
    unitName(request.Unit);
    checkStatements(readStatements(m_connection, request.RptId), request.RptId);
}

sheet::Workbook TReportRunner::Run(const TReportRequest &request, IProgress *progress, TRunMode mode)
{
    // Reset first, so a run that throws reports 0.
    m_statementsRun = 0;
    checkPeriod(request);
    TDrawnSubTable table = TSubTableStore(m_connection).Load(request.RptId);
    const QString name = unitName(request.Unit);
    const std::vector<TStoredStatement> statements = readStatements(m_connection, request.RptId);
    checkStatements(statements, request.RptId);
    if (progress) {
        // The range is the number of statements; grouped chunks step by their cell count, so the
        // position still ends at the total.
        progress->setRange(0, int(statements.size()));
        progress->setPosition(0);
    }

    TStatementRun run(m_connection, request);
    // Set before any cell statement runs, so every statement in this run sees this unit.
    m_connection.scalar(QStringLiteral("SELECT set_config('tessaly.unit_range', :UNIT, true)"),
        {{QStringLiteral(":UNIT"), request.Unit}});
    sheet::Workbook &book = table.Book;
    // std::map runs the groups in key order, not in statement order.
    std::map<std::tuple<QString, QString, QString, QString, QString>, std::vector<const TStoredStatement *>> groups;
    for (const TStoredStatement &s : statements) {
        const QString key = countedKey(s.Count);
        // In OneByOne mode, without all three parts, or with a count not of the DISTINCT form, the
        // stored whole statement runs alone for one value.
        if (mode == TRunMode::Grouped && s.hasParts() && !key.isEmpty()) {
            groups[{s.Count, s.From, s.Shared, s.SharedParameters.join(u';'), key}].push_back(&s);
            continue;
        }
        book.SetCellNumber(s.Column, s.Row, 0, run.run(s.Sql, s.Parameters, 1)[0]);
        step(progress, 1);
    }
    for (const auto &[groupKey, cells] : groups) {
        // 950 cells in one group run as chunks of 400, 400 and 150, i.e. three statements.
        for (size_t from = 0; from < cells.size(); from += kCellsPerStatement) {
            const std::vector<const TStoredStatement *> chunk(
                cells.begin() + long(from), cells.begin() + long(std::min(cells.size(), from + kCellsPerStatement)));
            QStringList parameters;
            const QString sql = groupedSql(chunk, std::get<4>(groupKey), parameters);
            const std::vector<double> counts = run.run(sql, parameters, int(chunk.size()));
            for (size_t i = 0; i < chunk.size(); ++i)
                book.SetCellNumber(chunk[i]->Column, chunk[i]->Row, 0, counts[i]);
            step(progress, int(chunk.size()));
        }
    }
    // For example, 10 single statements and a 950-cell group give 13.
    m_statementsRun = run.count();
    // Filled last, so a variable cell overwrites a count at the same position.
    fillVariables(m_connection, request, name.trimmed(), book);
    return std::move(table.Book);
}

void ExportReport(const sheet::Workbook &book, const QString &fileName, const TPdfPrinter &printPdf)
{
    // The extension check ignores case.
    if (fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        sheet::ExportExcel(book, fileName);
        return;
    }
    if (!fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        throw svc::TExportError(QStringLiteral("报表只能导出为 .xlsx 或 .pdf 文件：%1").arg(fileName));
    if (!printPdf)
        throw svc::TExportError(QStringLiteral("不能导出PDF文件"));
    // The printer writes to the name WriteCompleteFile passes; a false return becomes an export
    // error.
    svc::WriteCompleteFile(fileName, [&](const QString &partName) {
        if (!printPdf(book, partName))
            throw svc::TExportError(QStringLiteral("PDF文件无法写入：%1").arg(fileName));
    });
}

} // namespace reports
