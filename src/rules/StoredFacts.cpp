/*
 * Answers the save rules' questions about rows already in the database, each with a single query
 * on the connection. It also offers the same evaluation test for one in-memory row, so a caller
 * can subtract the row being edited from the stored count.
 */
#include "rules/StoredFacts.h"

#include "platform/Database.h"
#include "rules/RuleValues.h"

namespace records {

namespace {

// The content items of an evaluation. C0603 is also the result item, so its emptiness is required
// separately in both tests.
const char *const kEvaluationItems[] = {"C0601", "C0602", "C0603", "C0604", "C0607"};

} // namespace

bool TStoredFacts::UnitHasPersons(const QString &unit) const
{
    db::Query query(m_connection, QStringLiteral("SELECT 1 FROM A01 WHERE trim(A0160) = :D0107 LIMIT 1"));
    query.bind(QStringLiteral(":D0107"), unit).exec();
    return query.next();
}

qint64 TStoredFacts::EvaluationsWithoutResult(const QString &person) const
{
    QStringList empty;
    for (const char *item : kEvaluationItems)
        empty << QStringLiteral("COALESCE(TRIM(%1), '') = ''").arg(QLatin1String(item));
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM C06 WHERE NOT (%1) AND COALESCE(TRIM(C0603), '') = '' "
                                       "AND A0000 = :A0000")
                            .arg(empty.join(QStringLiteral(" AND ")));
    return m_connection.scalar(sql, {{QStringLiteral(":A0000"), person}}).toLongLong();
}

bool IsEvaluationWithoutResult(const IRuleValues &row)
{
    // Follows the SQL: a result rules the row out, then any filled content item rules it in. Text
    // already trims, as TRIM does in the query.
    if (!row.Text(QStringLiteral("C0603")).isEmpty())
        return false;
    for (const char *item : kEvaluationItems) {
        if (!row.Text(QLatin1String(item)).isEmpty())
            return true;
    }
    return false;
}

} // namespace records
