/*
 * Decides whether a code can be offered for an item of a code table. Tables whose names begin with
 * A or B are always offered. Organisation sources are judged by the unit's D0121 kind through
 * TCodePicker::KindAllowed. Other tables are judged by their INVALID and CODE_LEAF columns and
 * then by an optional SQL filter.
 */
#include "codes/CodeOffer.h"

#include "codes/CodePicker.h"
#include "codes/CodeSource.h"
#include "platform/Database.h"

namespace codes {

namespace {

TCodeOffer unitOffer(db::Connection &connection, const QString &table, const QString &itemName, const QString &code)
{
    db::Query unit(connection, QStringLiteral("SELECT D0121 FROM %1 WHERE trim(D0107) = :CODE").arg(table));
    unit.bind(QStringLiteral(":CODE"), code).exec();
    // A code with no unit row is Unknown.
    if (!unit.next())
        return TCodeOffer::Unknown;
    return TCodePicker::KindAllowed(itemName, unit.text(0), false) ? TCodeOffer::Offered : TCodeOffer::NotChoosable;
}

// Inside a savepoint of its own: a filter the server refuses must not spoil
// a transaction the caller holds open.
bool passesFilter(db::Connection &connection, const QString &table, const QString &code, const QString &filter)
{
    // The transaction object scopes the filter query; a db::Error from the filter counts as
    // passing.
    db::Transaction readOnly(connection);
    try {
        db::Query query(connection, QStringLiteral("SELECT 1 FROM %1 WHERE CODE = :CODE AND (%2)").arg(table, filter));
        return query.bind(QStringLiteral(":CODE"), code).exec().next();
    } catch (const db::Error &) {
        return true;
    }
}

} // namespace

TCodeOffer CodeOffer(db::Connection &connection, const QString &table, const QString &itemName, const QString &code,
                     const QString &filter)
{
    // The table name is checked before it is pasted into SQL.
    CheckCodeTableName(table);
    if (table.startsWith(u'A', Qt::CaseInsensitive) || table.startsWith(u'B', Qt::CaseInsensitive))
        return TCodeOffer::Offered;
    if (IsOrganisationSource(table))
        return unitOffer(connection, table, itemName, code);
    // The tests of the window's list (CodeSourceInfo, ChoosableFilter).
    db::Query query(connection,
                    QStringLiteral("SELECT COALESCE(INVALID = '1', false), COALESCE(CODE_LEAF > '0', false) "
                                   "FROM %1 WHERE CODE = :CODE")
                        .arg(table));
    query.bind(QStringLiteral(":CODE"), code).exec();
    // A code with no row in the table is Unknown.
    if (!query.next())
        return TCodeOffer::Unknown;
    if (!query.value(0).toBool())
        return TCodeOffer::OutOfUse;
    // A CODE_LEAF of '0', or a null one, is not choosable.
    if (!query.value(1).toBool())
        return TCodeOffer::NotChoosable;
    // A blank filter skips the filter query altogether.
    if (!filter.trimmed().isEmpty() && !passesFilter(connection, table, code, filter))
        return TCodeOffer::NotChoosable;
    return TCodeOffer::Offered;
}

} // namespace codes
