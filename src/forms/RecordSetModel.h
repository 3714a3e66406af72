// The grid model of a multi-record set: one row per row of the set, edits
// go into the set's current row.
#pragma once

#include "forms/GridModel.h"
#include "forms/RecordSet.h"

namespace records {

class TRecordSetModel : public TGridModel {
    Q_OBJECT
public:
    TRecordSetModel(TRecordSet &set, codes::TCodeTables *codeTables, QObject *parent = nullptr);
    ~TRecordSetModel() override;

    TRecordSet &Set() const { return m_set; }
    int rowCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

protected:
    QVariant RawValue(int row, const QString &fieldName) const override;

private:
    TRecordSet &m_set;
    int m_rowCount = 0; // the rows the views know of
};

} // namespace records
