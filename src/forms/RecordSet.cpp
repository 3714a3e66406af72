/*
 * Holds the rows of one key of one table while a screen edits them, with no database writes of its
 * own. The constructor takes the table's non-computed fields, upper-cased, as the columns. Open
 * reads the key's rows, and each row keeps the values as read next to the edited ones. The first
 * real change of a value, or Edit, moves the set from Browse to Edit, and Insert appends an
 * unstored row. Cancel, AcceptPosted and RemoveCurrent bring it back to Browse, and each change
 * calls Changed through notify.
 */
#include "forms/RecordSet.h"

#include "metadata/DBTable.h"
#include "platform/Database.h"

namespace records {

namespace {

bool isStored(const meta::TDBField &field)
{
    // A field counts as stored unless its object is a TComputeDBField.
    return dynamic_cast<const meta::TComputeDBField *>(&field) == nullptr;
}

// The sets whose rows carry a screen order of their own.
bool isSortedSet(const QString &table)
{
    return table == QLatin1String("D16") || table == QLatin1String("D30");
}

} // namespace

bool SameValue(const QVariant &a, const QVariant &b)
{
    // With a null side the values match only when both read as empty text, so null and "" match
    // but null and 0 do not, because 0 reads as "0".
    if (a.isNull() || b.isNull())
        return a.toString().isEmpty() && b.toString().isEmpty();
    // Values are compared as text, so the number 1 and the string "1" count as equal.
    return a.toString() == b.toString();
}

TRecordSet::TRecordSet(const meta::TDBTable &table, const QString &keyField) : m_table(&table), m_keyField(keyField)
{
    // m_columns and m_fields get the same index for each field, which ColumnField relies on.
    for (int i = 0; i < table.FieldCount(); ++i) {
        const meta::TDBField *field = table.Field(i);
        if (isStored(*field)) {
            m_columns << field->FieldName.toUpper();
            m_fields.push_back(field);
        }
    }
}

QString TRecordSet::TableName() const
{
    return m_table->Name.toUpper();
}

int TRecordSet::ColumnIndex(const QString &name) const
{
    // The lookup ignores surrounding blanks and case, so " a0101 " finds A0101; an unknown name
    // gives -1.
    return int(m_columns.indexOf(name.trimmed().toUpper()));
}

void TRecordSet::Open(db::Connection &connection, const QString &key)
{
    // Table and column names come from the metadata; the key is bound.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :KEY")
                      .arg(m_columns.join(QLatin1Char(',')), TableName(), m_keyField);
    if (isSortedSet(TableName()))
        sql += QStringLiteral(" ORDER BY SORTID");
    // The rows are built in a local vector and only take the place of m_rows once the whole result
    // has been read, so a query that throws leaves the earlier rows and key as they were.
    db::Query query(connection, sql);
    // Numbers as their exact text, so the stored values compare exactly.
    query.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    query.bind(QStringLiteral(":KEY"), key).exec();
    std::vector<Row> rows;
    while (query.next()) {
        Row row;
        // query.value(c) matches column c because the SELECT lists m_columns in the same order.
        for (int c = 0; c < m_columns.size(); ++c)
            row.oldValues.push_back(query.value(c));
        row.values = row.oldValues;
        rows.push_back(std::move(row));
    }
    m_rows = std::move(rows);
    m_key = key;
    m_current = m_rows.empty() ? -1 : 0;
    m_state = TRecordState::Browse;
    m_open = true;
    notify();
}

void TRecordSet::Close()
{
    m_rows.clear();
    m_key.clear();
    m_current = -1;
    m_state = TRecordState::Browse;
    m_open = false;
    notify();
}

bool TRecordSet::SetCurrentRow(int row)
{
    // Staying on the current row succeeds even with a pending change.
    if (row == m_current)
        return true;
    // Moving is refused while a change is pending, so a pending change always belongs to the
    // current row.
    if (IsModified() || row < 0 || row >= RowCount())
        return false;
    m_current = row;
    notify();
    return true;
}

QVariant TRecordSet::Value(const QString &name) const
{
    const int c = ColumnIndex(name);
    return m_current < 0 || c < 0 ? QVariant() : m_rows[size_t(m_current)].values[size_t(c)];
}

QVariant TRecordSet::OldValue(const QString &name) const
{
    const int c = ColumnIndex(name);
    // An inserted row has no oldValues, so its old values read as null.
    if (m_current < 0 || c < 0 || m_rows[size_t(m_current)].oldValues.empty())
        return {};
    return m_rows[size_t(m_current)].oldValues[size_t(c)];
}

QVariant TRecordSet::ValueAt(int row, int column) const
{
    return m_rows[size_t(row)].values[size_t(column)];
}

bool TRecordSet::SetValue(const QString &name, const QVariant &value)
{
    const int c = ColumnIndex(name);
    if (c < 0)
        return false;
    // With no current row, the first value typed creates a new row holding the key.
    if (m_current < 0)
        Insert();
    return SetValueAt(m_current, c, value);
}

bool TRecordSet::SetValueAt(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= m_columns.size())
        return false;
    // Writing into another row has to move there first, so it is refused while the current row has
    // a pending change.
    if (row != m_current && !SetCurrentRow(row))
        return false;
    QVariant &slot = m_rows[size_t(row)].values[size_t(column)];
    // A value that is the same for the screen changes nothing, so the set stays in Browse and
    // Changed is not called.
    if (SameValue(slot, value))
        return true;
    slot = value;
    // An Insert state stays as it is; only Browse becomes Edit.
    if (m_state == TRecordState::Browse)
        m_state = TRecordState::Edit;
    notify();
    return true;
}

void TRecordSet::Edit()
{
    if (m_current < 0 || m_state != TRecordState::Browse)
        return;
    m_state = TRecordState::Edit;
    notify();
}

void TRecordSet::Insert()
{
    Row row;
    // Every column starts null except the key column, and oldValues stays empty, which marks the
    // row as not yet stored.
    row.values.resize(size_t(m_columns.size()));
    const int keyColumn = ColumnIndex(m_keyField);
    if (keyColumn >= 0)
        row.values[size_t(keyColumn)] = m_key;
    m_rows.push_back(std::move(row));
    m_current = RowCount() - 1;
    m_state = TRecordState::Insert;
    notify();
}

void TRecordSet::Cancel()
{
    if (m_state == TRecordState::Insert) {
        m_rows.erase(m_rows.begin() + m_current);
        // The row before the removed one becomes current: with three stored rows and an inserted
        // row at index 3, removing it leaves min(3, 2) = 2.
        m_current = m_rows.empty() ? -1 : std::min(m_current, RowCount() - 1);
    } else if (m_state == TRecordState::Edit) {
        Row &row = m_rows[size_t(m_current)];
        row.values = row.oldValues;
    }
    m_state = TRecordState::Browse;
    notify();
}

void TRecordSet::AcceptPosted()
{
    Row &row = m_rows[size_t(m_current)];
    // The posted values become the values that a later update or delete must find in the database.
    row.oldValues = row.values;
    m_state = TRecordState::Browse;
    notify();
}

void TRecordSet::RemoveCurrent()
{
    m_rows.erase(m_rows.begin() + m_current);
    m_current = m_rows.empty() ? -1 : std::min(m_current, RowCount() - 1);
    m_state = TRecordState::Browse;
    notify();
}

void TRecordSet::notify()
{
    // Changed may be empty, for example after the model that set it has been destroyed.
    if (Changed)
        Changed();
}

} // namespace records
