/*
 * Table model whose columns are set from outside and whose cell values come from the subclass's
 * RawValue, by field name. Lookup columns turn the stored code into its name through a code list.
 * That list is fetched from the code tables on first use and cached by table name. The header
 * gives each column's title, or its name under ColumnNameRole, and numbers the rows from 1.
 */
#include "forms/GridModel.h"

#include "metadata/DBField.h"

namespace records {

TGridModel::TGridModel(codes::TCodeTables *codeTables, QObject *parent)
    : QAbstractTableModel(parent), m_codeTables(codeTables)
{
}

void TGridModel::SetColumns(std::vector<TGridColumn> columns)
{
    // The reset makes attached views drop everything they know about the old columns.
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

int TGridModel::ColumnOf(const QString &name) const
{
    // A case-insensitive linear search; -1 when no column has the name.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

codes::TCodeListPtr TGridModel::CodeListOf(const TGridColumn &column) const
{
    // There is no list without code tables or for a data column; a lookup column's field must
    // carry LookupInfo, since it is dereferenced next.
    if (!m_codeTables || !column.lookup)
        return {};
    const QString table = column.field->LookupInfo->FromTable;
    auto it = m_lists.find(table);
    if (it == m_lists.end()) {
        codes::TCodeListPtr list;
        // A failed fetch is cached as an empty pointer as well, so the table is not asked again
        // and its cells show the raw code.
        try {
            list = m_codeTables->GetCodeDataSource(table);
        } catch (const std::exception &) {
            // A missing code table shows the codes themselves.
        }
        it = m_lists.insert(table, list);
    }
    return *it;
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return {};
    const TGridColumn &column = m_columns[size_t(index.column())];
    // The value is read for every role, including those that end up returning nothing.
    const QVariant value = RawValue(index.row(), column.fieldName);
    // Edit and ValueRole give the stored code, not its name.
    if (role == ValueRole || role == Qt::EditRole)
        return value;
    // The full text as a tip, for a column narrower than its longest value.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // The driver's null of a number would read as 0.
    return DisplayText(column, value.isNull() ? QString() : value.toString());
}

QString TGridModel::DisplayText(const TGridColumn &column, const QString &value) const
{
    if (column.lookup) {
        const QString code = value.trimmed();
        const auto list = CodeListOf(column);
        // With no list, or a code the list lacks, the cell shows the trimmed code itself.
        return list && list->Find(code) ? list->TextOf(code) : code;
    }
    return value;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_columns[size_t(section)].title;
    if (role == ColumnNameRole)
        return m_columns[size_t(section)].name;
    return {};
}

} // namespace records
