// A table model over rows of item values with generated columns: lookup
// columns show the name of the code the row holds. Subclasses say where the
// rows come from.
#pragma once

#include "codes/CodeTables.h"
#include "forms/GridColumns.h"

#include <QAbstractTableModel>
#include <QHash>

namespace records {

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The role under which the header gives a column's name.
    static constexpr int ColumnNameRole = Qt::UserRole + 1;
    // The role under which a cell gives the stored value (the code).
    static constexpr int ValueRole = Qt::UserRole + 2;

    explicit TGridModel(codes::TCodeTables *codeTables, QObject *parent = nullptr);

    void SetColumns(std::vector<TGridColumn> columns);
    const std::vector<TGridColumn> &Columns() const { return m_columns; }
    int ColumnOf(const QString &name) const;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // What a cell of the column shows for a stored value: a lookup column
    // the code's name.
    QString DisplayText(const TGridColumn &column, const QString &value) const;

    // The code list of a lookup column (read once per model).
    codes::TCodeListPtr CodeListOf(const TGridColumn &column) const;

protected:
    // New columns inside a reset the subclass has begun (its rows change with them).
    void ReplaceColumns(std::vector<TGridColumn> columns) { m_columns = std::move(columns); }
    virtual QVariant RawValue(int row, const QString &fieldName) const = 0;

private:
    codes::TCodeTables *m_codeTables;
    std::vector<TGridColumn> m_columns;
    mutable QHash<QString, codes::TCodeListPtr> m_lists;
};

} // namespace records
