/*
 * Implements a list model over the rows of a SQL builder's statement. SetBuilder stores a clone of
 * the builder, records one upper-case name per builder field and builds the grid columns. Refresh
 * runs a clone of the stored builder, swapping in the chosen sort, and replaces all rows at once.
 * Sorting, key lookup and RawValue all work on the rows read by the last Refresh.
 */
#include "records/RecordListModel.h"

#include "metadata/DBField.h"
#include "platform/Database.h"
#include "query/SQLField.h"

namespace records {

TRecordListModel::TRecordListModel(db::Connection &connection, codes::TCodeTables *codeTables, QObject *parent)
    : TGridModel(codeTables, parent), m_connection(connection)
{
}

void TRecordListModel::SetBuilder(const query::TSQLBuilder &builder)
{
    // A clone is kept, so later changes to the caller's builder do not reach this model. A new
    // builder also drops any sort chosen by a title click.
    m_builder = builder.Clone();
    m_sortField.clear();
    m_descending = false;
    m_fieldNames.clear();
    std::vector<const meta::TDBField *> fields;
    for (int i = 0; i < builder.FieldCount(); ++i) {
        const meta::TDBField *field = builder.Field(i)->Field();
        // A field without a TDBField keeps an empty name, so index c of m_fieldNames stays the
        // statement's column c. Only fields that exist get grid columns.
        m_fieldNames << (field ? field->FieldName.toUpper() : QString());
        if (field)
            fields.push_back(field);
    }
    SetColumns(BuildGridColumns(fields, false));
    Refresh();
}

void TRecordListModel::Refresh()
{
    if (!m_builder)
        return;
    query::TSQLBuilder builder = m_builder->Clone();
    // Only the clone's sorts are replaced, so m_builder keeps its own sort order for the next
    // title click.
    if (!m_sortField.isEmpty()) {
        while (builder.SortCount() > 0)
            builder.DeleteSort(0);
        builder.AddSort(std::make_shared<query::TSQLSort>(builder.FindField(m_sortField)->Field(), m_descending));
    }
    m_statement = builder.GetSQL(false, false, false);
    db::Query query(m_connection, m_statement);
    query.exec();
    std::vector<std::vector<QVariant>> rows;
    while (query.next()) {
        std::vector<QVariant> row;
        for (int c = 0; c < m_fieldNames.size(); ++c)
            row.push_back(query.value(c));
        rows.push_back(std::move(row));
    }
    // All rows are read before the reset, so a failing query throws while the old rows are still
    // shown.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TRecordListModel::SortByColumn(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    const QString field = Columns()[size_t(column)].fieldName;
    // For example, a first click on X sorts ascending, a second click on X descending, a third
    // ascending again, and a click on another column ascending.
    m_descending = field == m_sortField && !m_descending;
    m_sortField = field;
    Refresh();
}

QString TRecordListModel::KeyAt(int row) const
{
    // An out-of-range row gives an empty key.
    return row < 0 || row >= rowCount() ? QString() : m_rows[size_t(row)][0].toString().trimmed();
}

int TRecordListModel::RowOfKey(const QString &key) const
{
    // Linear scan that returns the first row with the key, or -1 when no row has it.
    for (int r = 0; r < rowCount(); ++r)
        if (KeyAt(r) == key)
            return r;
    return -1;
}

int TRecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TRecordListModel::RawValue(int row, const QString &fieldName) const
{
    // The names are stored upper-case and indexOf is case-sensitive, so the caller passes an
    // upper-case name. An unknown name gives an invalid QVariant.
    const int c = int(m_fieldNames.indexOf(fieldName));
    return c < 0 ? QVariant() : m_rows[size_t(row)][size_t(c)];
}

} // namespace records
