/*
 * Runs VACUUM, when asked, and then ANALYZE over a list of tables outside any transaction, with
 * the statement time-out lifted. An optional progress steps once per table and statement.
 */
#include "platform/TableAnalysis.h"

#include "platform/Database.h"
#include "platform/SqlName.h"
#include "platform/UiService.h"

#include <stdexcept>

namespace db {

namespace {

void say(IProgress *progress, const QString &text)
{
    if (progress) {
        progress->setText(text);
        progress->paint();
    }
}

} // namespace

void AnalyseTables(Connection &connection, const QStringList &tables, SpaceRecovery recovery, IProgress *progress)
{
    if (connection.transactionDepth() > 0)
        throw std::logic_error("VACUUM and ANALYZE of tables run outside a transaction");
    // Every name is checked before the first statement runs, so one bad name refuses the whole
    // list and nothing is changed.
    for (const QString &table : tables)
        PlainName(table, QStringLiteral("表名"));
    LongRunning unlimited(connection);
    if (progress)
        progress->setRange(0, int(tables.size()) * (recovery == SpaceRecovery::None ? 1 : 2));
    if (recovery != SpaceRecovery::None) {
        say(progress, QStringLiteral("正在整理表的占用空间…"));
        const QString vacuum =
            recovery == SpaceRecovery::VacuumFull ? QStringLiteral("VACUUM FULL %1") : QStringLiteral("VACUUM %1");
        for (const QString &table : tables) {
            connection.exec(vacuum.arg(table));
            if (progress)
                progress->step();
        }
    }
    say(progress, QStringLiteral("正在对表进行分析…"));
    for (const QString &table : tables) {
        connection.exec(QStringLiteral("ANALYZE %1").arg(table));
        if (progress)
            progress->step();
    }
}

} // namespace db
