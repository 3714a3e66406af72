// A code list as a table for combo boxes: code, name and spelling columns.
#pragma once

#include "codes/CodeTables.h"

#include <QAbstractTableModel>

namespace codes {

class TCodeListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // ColumnCount follows the last column, so it equals the number of columns, three.
    enum Column { CodeColumn, NameColumn, SpellingColumn, ColumnCount };

    explicit TCodeListModel(QObject *parent = nullptr);

    void SetList(TCodeListPtr list);
    // Always valid: the model holds a list at all times, empty by default.
    const TCodeList &List() const { return *m_list; }
    // Shares the held list, so the same entries can be handed on without a copy.
    TCodeListPtr SharedList() const { return m_list; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TCodeListPtr m_list;
};

} // namespace codes
