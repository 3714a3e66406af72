/*
 * Reads a roster's sheets and sums up the run: ReadRoster runs each sheet's statement in order
 * through readRows, hands every non-empty sheet to the callbacks, and records counts, truncated
 * labels, sheets left out and any error in a TRosterOutcome, whose Notes turns them into messages.
 */
#include "rosters/RosterRun.h"

#include "platform/Database.h"
#include "platform/CopyOut.h"
#include "platform/StoredStatements.h"

namespace rosters {

QStringList TRosterOutcome::Notes(const TRosterLimits &limits) const
{
    QStringList notes;
    for (const QString &label : TruncatedLabels)
        notes << QStringLiteral("“%1”的记录超过%2条，只列出了前%2条").arg(label).arg(limits.RecordsPerSheet);
    if (LeftOut > 0)
        notes << QStringLiteral("名册最多%1页，还有%2个党组织没有生成").arg(limits.Sheets).arg(LeftOut);
    if (!Error.isEmpty())
        notes << QStringLiteral("生成名册失败：%1").arg(Error);
    return notes;
}

namespace {

// The statement's records up to the limit; Truncated when there are more.
void readRows(db::Connection &connection, const QString &sql, int limit, TRosterSheet &sheet)
{
    // A roster's statements are stored text: read only, under the time-out.
    db::StoredStatementRun transaction(connection);
    // Streamed and planned for every row, as psql's copy of it would be.
    db::CopyOut cursor(connection, sql);
    const int columns = cursor.columnCount();
    while (cursor.next()) {
        // The check comes before a row is kept: with a limit of 3, a fourth row sets Truncated and
        // is dropped, while exactly 3 rows leave it false.
        if (int(sheet.Rows.size()) == limit) {
            sheet.Truncated = true;
            return;
        }
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << (cursor.isBoolean(c) ? QString::fromLatin1(cursor.text(c) == "t" ? "true" : "false")
                                        : QString::fromUtf8(cursor.text(c)).trimmed());
        sheet.Rows.push_back(std::move(row));
    }
}

} // namespace

TRosterOutcome ReadRoster(db::Connection &connection, const TRosterWork &work, const TRosterLimits &limits,
    const std::atomic<bool> &stop, const TRosterCallbacks &callbacks)
{
    TRosterOutcome outcome;
    const int total = int(work.Sheets.size());
    try {
        db::LongRunning longRunning(connection);
        for (int i = 0; i < total; ++i) {
            if (stop) {
                outcome.Stopped = true;
                break;
            }
            // Only non-empty sheets count toward the limit. Example: with a limit of 2, five specs
            // and the first two non-empty, the loop stops at i = 2 with LeftOut 3.
            if (outcome.Sheets == limits.Sheets) {
                outcome.LeftOut = total - i;
                break;
            }
            if (callbacks.Progress)
                callbacks.Progress(i + 1, total);
            const TRosterSheetSpec &spec = work.Sheets[size_t(i)];
            TRosterSheet sheet;
            // Index counts the sheets kept before this one; Position is its place among all specs.
            sheet.Index = outcome.Sheets;
            sheet.Position = i + 1;
            sheet.Code = spec.Code;
            sheet.Label = RosterSheetLabel(spec.Name, i + 1);
            // A roster title that already says so is not said twice.
            sheet.Title = spec.Name.endsWith(QStringLiteral("名册")) ? spec.Name : spec.Name + QStringLiteral(" 名册");
            readRows(connection, spec.Sql, limits.RecordsPerSheet, sheet);
            // A stop asked for while the statement ran drops its sheet.
            if (stop) {
                outcome.Stopped = true;
                break;
            }
            // An empty sheet is neither counted, started nor handed on.
            if (sheet.Rows.empty())
                continue;
            if (callbacks.Started)
                callbacks.Started(sheet.Label);
            ++outcome.Sheets;
            outcome.Codes << sheet.Code;
            if (sheet.Truncated)
                outcome.TruncatedLabels << sheet.Label;
            if (callbacks.SheetRead)
                callbacks.SheetRead(std::move(sheet));
        }
    } catch (const svc::TAppError &error) {
        // Errors end the run but are returned, not thrown; the counts of sheets read so far stay
        // in the outcome.
        outcome.Error = error.message();
    } catch (const std::exception &error) {
        outcome.Error = QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace rosters
