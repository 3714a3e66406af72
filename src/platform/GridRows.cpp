/*
 * Two row sources for the exporters: one reads a Qt item model's display text row by row, the
 * other hands out the rows of a TGridTable. Each advances its own m_row cursor, and Next returns
 * false once the rows run out.
 */
#include "platform/GridRows.h"

namespace svc {

QStringList TModelGridRows::Titles() const
{
    QStringList titles;
    for (int column = 0; column < m_model.columnCount(); ++column)
        titles << m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}

bool TModelGridRows::Next(QVariantList &values)
{
    if (m_row >= m_model.rowCount())
        return false;
    values.clear();
    for (int column = 0; column < m_model.columnCount(); ++column)
        values << m_model.data(m_model.index(m_row, column), Qt::DisplayRole);
    ++m_row;
    return true;
}

bool TTableGridRows::Next(QVariantList &values)
{
    if (m_row >= m_table.Rows.size())
        return false;
    values = m_table.Rows.at(m_row++);
    return true;
}

} // namespace svc
