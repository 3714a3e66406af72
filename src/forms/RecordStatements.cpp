#include "forms/RecordStatements.h"

#include "metadata/DBField.h"
#include "forms/RecordSet.h"

#include <QStringList>

namespace records {

namespace {

QString param(const QString &prefix, int column)
{
    return QStringLiteral(":%1%2").arg(prefix).arg(column);
}

// Empty text means no value in a number column.
QVariant storable(const TRecordSet &set, int column, const QVariant &value)
{
    if (meta::isNumeric(set.ColumnField(column)->FieldType) && value.toString().trimmed().isEmpty())
        return QVariant();
    return value;
}

// The first row of the key holding the old values, found by its physical
// address inside one statement, where it is stable. The old values are
// tested again beside the address: when another user's open transaction
// holds the row, the statement waits, and after that user commits the
// server re-evaluates the statement's own conditions on the row's new
// version, not the subquery. Whether the address test alone fails there has
// depended on the server's release; the old values fail it always. So a row
// changed or deleted meanwhile matches nothing, and no change is lost.
QString rowMatch(const TRecordSet &set, QVariantMap &params)
{
    const auto &row = set.RowAt(set.CurrentRow());
    QStringList tests{set.KeyField() + QStringLiteral(" = :OLDKEY")};
    params.insert(QStringLiteral(":OLDKEY"), set.Key());
    for (int c = 0; c < set.Columns().size(); ++c) {
        tests << QStringLiteral("%1 IS NOT DISTINCT FROM %2").arg(set.Columns()[c], param(QStringLiteral("OLD"), c));
        params.insert(param(QStringLiteral("OLD"), c), row.oldValues[size_t(c)]);
    }
    const QString held = tests.join(QStringLiteral(" AND "));
    return QStringLiteral("ctid = (SELECT ctid FROM %1 WHERE %2 LIMIT 1) AND %2").arg(set.TableName(), held);
}

} // namespace

TRecordStatement InsertStatement(const TRecordSet &set)
{
    TRecordStatement s;
    const auto &row = set.RowAt(set.CurrentRow());
    QStringList names, values;
    for (int c = 0; c < set.Columns().size(); ++c) {
        if (row.values[size_t(c)].isNull())
            continue;
        names << set.Columns()[c];
        values << param(QStringLiteral("V"), c);
        s.params.insert(values.last(), storable(set, c, row.values[size_t(c)]));
    }
    s.sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                .arg(set.TableName(), names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    return s;
}

TRecordStatement UpdateStatement(const TRecordSet &set)
{
    TRecordStatement s;
    const auto &row = set.RowAt(set.CurrentRow());
    QStringList assignments;
    for (int c = 0; c < set.Columns().size(); ++c) {
        if (SameValue(row.values[size_t(c)], row.oldValues[size_t(c)]))
            continue;
        assignments << set.Columns()[c] + QStringLiteral(" = ") + param(QStringLiteral("V"), c);
        s.params.insert(param(QStringLiteral("V"), c), storable(set, c, row.values[size_t(c)]));
    }
    // Nothing changed: the statement still proves the row is there.
    if (assignments.isEmpty())
        assignments << set.KeyField() + QStringLiteral(" = ") + set.KeyField();
    s.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(set.TableName(), assignments.join(QLatin1Char(',')), rowMatch(set, s.params));
    return s;
}

TRecordStatement DeleteStatement(const TRecordSet &set)
{
    TRecordStatement s;
    s.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(set.TableName(), rowMatch(set, s.params));
    return s;
}

} // namespace records
