#include "platform/GridTable.h"

namespace svc {

TGridTable TGridTable::FromModel(const QAbstractItemModel &model)
{
    TGridTable table;
    const int columns = model.columnCount();
    for (int column = 0; column < columns; ++column)
        table.Titles << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int rows = model.rowCount();
    table.Rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QVariantList values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values << model.data(model.index(row, column), Qt::DisplayRole);
        table.Rows << values;
    }
    return table;
}

bool IsNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return !value.isNull();
    default:
        return false;
    }
}

QString CellText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace svc
