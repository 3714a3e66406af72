#include "forms/RecordSetModel.h"

namespace records {

TRecordSetModel::TRecordSetModel(TRecordSet &set, codes::TCodeTables *codeTables, QObject *parent)
    : TGridModel(codeTables, parent), m_set(set)
{
    // Changed values keep the rows: the views are told of new data, not of a
    // new model, so an editor open in a cell (the grid's code box) stays the
    // view's own. A change of rows resets.
    m_rowCount = m_set.RowCount();
    m_set.Changed = [this] {
        if (m_set.RowCount() == m_rowCount) {
            if (m_rowCount > 0)
                emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
            return;
        }
        beginResetModel();
        m_rowCount = m_set.RowCount();
        endResetModel();
    };
}

TRecordSetModel::~TRecordSetModel()
{
    m_set.Changed = nullptr;
}

int TRecordSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_set.RowCount();
}

Qt::ItemFlags TRecordSetModel::flags(const QModelIndex &index) const
{
    return TGridModel::flags(index) | Qt::ItemIsEditable;
}

bool TRecordSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const TGridColumn &column = Columns()[size_t(index.column())];
    return m_set.SetValueAt(index.row(), m_set.ColumnIndex(column.fieldName), value);
}

QVariant TRecordSetModel::RawValue(int row, const QString &fieldName) const
{
    const int c = m_set.ColumnIndex(fieldName);
    return c < 0 ? QVariant() : m_set.ValueAt(row, c);
}

} // namespace records
