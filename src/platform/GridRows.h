// A grid's rows one at a time, for exports that write each row as it comes
// instead of holding the whole grid.
#pragma once

#include "platform/GridTable.h"

#include <QAbstractItemModel>
#include <functional>

namespace svc {

class IGridRows {
public:
    virtual ~IGridRows() = default;
    virtual QStringList Titles() const = 0;
    // The display values of the next row; false after the last.
    virtual bool Next(QVariantList &values) = 0;
};

// Told the rows written so far; false stops the export.
using TGridRowsWritten = std::function<bool(qint64 rows)>;

// The rows of a model's top level, as its view shows them.
class TModelGridRows : public IGridRows {
public:
    explicit TModelGridRows(const QAbstractItemModel &model) : m_model(model) {}
    QStringList Titles() const override;
    bool Next(QVariantList &values) override;

private:
    const QAbstractItemModel &m_model;
    int m_row = 0;
};

// The rows of a table held whole.
class TTableGridRows : public IGridRows {
public:
    explicit TTableGridRows(const TGridTable &table) : m_table(table) {}
    QStringList Titles() const override { return m_table.Titles; }
    bool Next(QVariantList &values) override;

private:
    const TGridTable &m_table;
    qsizetype m_row = 0;
};

} // namespace svc
