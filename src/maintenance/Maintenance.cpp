/*
 * Implements the maintenance routines over the tables that businessTables lists: planner
 * statistics, deleting one key from every person or unit table, and the integrity repair. The
 * repair collects the units and persons to remove into two temporary tables that are dropped at
 * commit. For that reason collect, its counts and apply must all run inside one open transaction.
 * preview opens a transaction and rolls it back; runWith opens one, asks through the caller's
 * callback, applies the repair and commits.
 */
#include "maintenance/Maintenance.h"

#include "maintenance/BusinessTables.h"
#include "platform/Database.h"
#include "platform/TableAnalysis.h"
#include "platform/UiService.h"
#include "query/UnitScope.h"

#include <stdexcept>

namespace maintenance {

namespace {

// Progress is optional; paint follows setText so the text shows before the next long statement
// runs.
void say(IProgress *progress, const QString &text)
{
    if (progress) {
        progress->setText(text);
        progress->paint();
    }
}

// Table names come from businessTables and the column comes from the two callers, so only the key
// is bound. The count sums rowsAffected over every table, and commit comes only after the last
// delete.
int deleteEverywhere(db::Connection &connection, TableKind kind, const QString &column, const QString &key)
{
    const QStringList tables = businessTables(connection, kind);
    db::Transaction transaction(connection);
    int rows = 0;
    for (const QString &table : tables) {
        db::Query query(connection, QStringLiteral("DELETE FROM %1 WHERE %2 = :KEY").arg(table, column));
        rows += query.bind(QStringLiteral("KEY"), key).exec().rowsAffected();
    }
    transaction.commit();
    return rows;
}

// The sets the repair works on, as temporary tables of the transaction.
const QString CollectUnits =
    QStringLiteral("CREATE TEMP TABLE repair_units ON COMMIT DROP AS "
                   "WITH bad AS ("
                   " SELECT b.D0107 FROM D01 b LEFT JOIN D01 a ON b.D0127 = a.D0107"
                   " WHERE (a.D0107 IS NULL OR substr(b.D0107, 1, length(b.D0107) - 4) <> b.D0127"
                   "        OR ((length(b.D0107) + 1) % 4) <> 0) AND b.D0127 <> ''"
                   " UNION SELECT D0107 FROM D01 WHERE trim(D0107) = '')"
                   "SELECT DISTINCT d.D0107 FROM D01 d JOIN bad ON ")
    + query::InSubtree(QStringLiteral("d.D0107"), QStringLiteral("bad.D0107"));
// Persons are selected when their unit A0160 is in repair_units or absent from D01, or when A0159
// is null or outside '1' to '7'.
const char *const CollectPersons = "CREATE TEMP TABLE repair_persons ON COMMIT DROP AS "
                                   "SELECT A0000, A0101 FROM A01 "
                                   "WHERE A0160 IN (SELECT D0107 FROM repair_units) "
                                   "   OR NOT EXISTS (SELECT 1 FROM D01 WHERE D01.D0107 = A01.A0160) "
                                   "   OR A0159 IS NULL OR A0159 NOT IN ('1', '2', '3', '4', '5', '6', '7')";

} // namespace

void analyseBusinessTables(db::Connection &connection, db::SpaceRecovery recovery, IProgress *progress)
{
    db::AnalyseTables(connection, businessTables(connection), recovery, progress);
}

int deletePersonEverywhere(db::Connection &connection, const QString &personKey)
{
    return deleteEverywhere(connection, TableKind::Person, QStringLiteral("A0000"), personKey);
}

int deleteUnitEverywhere(db::Connection &connection, const QString &unitCode)
{
    return deleteEverywhere(connection, TableKind::Unit, QStringLiteral("D0107"), unitCode);
}

// Numbers appear in field order: units, persons, orphan rows, missing C09 rows.
QString TRepairFindings::summary() const
{
    return QStringLiteral(
        "不完整的党组织：%1个\n需删除的人员：%2人\n无主的子表记录：%3条\n缺少流动党员信息的人员：%4人")
        .arg(units.size())
        .arg(persons.size())
        .arg(orphanRows)
        .arg(missingC09);
}

// Adds one line per non-empty kind, then a closing question chosen by whether anything is deleted
// or added. For example, 2 units and 3 missing C09 rows give the heading, the unit line, the C09
// line and the combined question; with no deletions only the adding question is asked.
QString TRepairFindings::question() const
{
    QStringList lines{QStringLiteral("信息完整性检测发现：")};
    if (!units.isEmpty())
        lines << QStringLiteral("将删除不完整的党组织：%1个").arg(units.size());
    if (!persons.isEmpty())
        lines << QStringLiteral("将删除人员：%1人").arg(persons.size());
    if (orphanRows > 0)
        lines << QStringLiteral("将删除无主的子表记录：%1条").arg(orphanRows);
    if (missingC09 > 0)
        lines << QStringLiteral("将为%1名缺少流动党员信息的人员补充该信息").arg(missingC09);
    const bool deletes = !units.isEmpty() || !persons.isEmpty() || orphanRows > 0;
    if (deletes && missingC09 > 0)
        lines << QStringLiteral("确定要删除不完整的信息并补充缺少的信息吗？");
    else if (deletes)
        lines << QStringLiteral("确定要删除不完整的信息吗？");
    else
        lines << QStringLiteral("确定要补充缺少的信息吗？");
    return lines.join(QLatin1Char('\n'));
}

TRepairFindings IntegrityRepair::collect()
{
    // repair_units must exist before CollectPersons runs, because that statement reads it. A unit
    // is bad when its superior D0127 is set but missing, its code is not the superior's code plus
    // four characters, or its length plus one is not a multiple of 4. For example, superior 001
    // with code 0010002 (length 7) passes, while code 00100002 (length 8) fails.
    m_connection.exec(CollectUnits);
    m_connection.exec(QString::fromLatin1(CollectPersons));
    TRepairFindings f;
    for (const QStringList &row :
        db::rowsAsText(m_connection, QStringLiteral("SELECT D0107 FROM repair_units ORDER BY 1")))
        f.units << row[0];
    for (const QStringList &row :
        db::rowsAsText(m_connection, QStringLiteral("SELECT A0101 FROM repair_persons ORDER BY A0101, A0000")))
        f.persons << row[0];
    // A01 is the reference and is skipped; a row counts when its person is absent from A01 or is
    // in repair_persons.
    for (const QString &table : businessTables(m_connection, TableKind::Person)) {
        if (table.compare(QLatin1String("A01"), Qt::CaseInsensitive) == 0)
            continue;
        f.orphanRows += m_connection
                            .scalar(QStringLiteral("SELECT count(*) FROM %1 t WHERE NOT EXISTS "
                                                   "(SELECT 1 FROM A01 WHERE A01.A0000 = t.A0000) "
                                                   "OR t.A0000 IN (SELECT A0000 FROM repair_persons)")
                                        .arg(table))
                            .toInt();
    }
    // When C09 does not exist, missingC09 stays 0. Persons about to be removed are left out, so
    // the count matches what apply inserts after its deletions.
    if (m_connection.tableExists(QStringLiteral("C09")))
        f.missingC09 = m_connection
                           .scalar(QStringLiteral("SELECT count(*) FROM A01 LEFT JOIN C09 ON C09.A0000 = A01.A0000 "
                                                  "WHERE C09.A0000 IS NULL "
                                                  "AND A01.A0000 NOT IN (SELECT A0000 FROM repair_persons)"))
                           .toInt();
    return f;
}

TRepairFindings IntegrityRepair::preview()
{
    // Rolling back also discards the temporary tables, so preview leaves nothing behind.
    db::Transaction transaction(m_connection);
    TRepairFindings findings = collect();
    transaction.rollback();
    return findings;
}

// Needs collect's temporary tables in the same transaction. A01 is cleared together with the other
// person tables before the orphan pass, so that pass also removes rows whose person was never in
// A01.
void IntegrityRepair::apply(IProgress *progress)
{
    say(progress, QStringLiteral("正在检测“党组织”信息的完整性..."));
    const QStringList personTables = businessTables(m_connection, TableKind::Person);
    for (const QString &table : personTables)
        m_connection.exec(
            QStringLiteral("DELETE FROM %1 WHERE A0000 IN (SELECT A0000 FROM repair_persons)").arg(table));
    for (const QString &table : businessTables(m_connection, TableKind::Unit))
        m_connection.exec(QStringLiteral("DELETE FROM %1 WHERE D0107 IN (SELECT D0107 FROM repair_units)").arg(table));
    say(progress, QStringLiteral("正在检测子表信息的完整性..."));
    for (const QString &table : personTables) {
        if (table.compare(QLatin1String("A01"), Qt::CaseInsensitive) != 0)
            m_connection.exec(
                QStringLiteral("DELETE FROM %1 t WHERE NOT EXISTS (SELECT 1 FROM A01 WHERE A01.A0000 = t.A0000)")
                    .arg(table));
    }
    // Each A01 person without a C09 row gets one with an empty C0921; existing null C0921 values
    // become empty.
    if (m_connection.tableExists(QStringLiteral("C09"))) {
        m_connection.exec(QStringLiteral("INSERT INTO C09 (A0000, C0921) SELECT A01.A0000, '' FROM A01 "
                                         "LEFT JOIN C09 ON C09.A0000 = A01.A0000 WHERE C09.A0000 IS NULL"));
        m_connection.exec(QStringLiteral("UPDATE C09 SET C0921 = '' WHERE C0921 IS NULL"));
    }
}

// collect and apply share this transaction. When nothing is found or ask declines, the function
// returns false before commit, but findings still hold what was found.
bool IntegrityRepair::runWith(
    bool (*ask)(void *, const TRepairFindings &), void *context, IProgress *progress, TRepairFindings &findings)
{
    db::LongRunning unlimited(m_connection);
    db::Transaction transaction(m_connection);
    findings = collect();
    if (findings.isEmpty() || !ask(context, findings))
        return false;
    apply(progress);
    transaction.commit();
    return true;
}

} // namespace maintenance
