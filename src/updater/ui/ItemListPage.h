// One list page of the editor: the items of one kind as rows, a column per
// parameter, and the buttons "新增(&N)", "保存(&S)", "删除(&D)". Cells are
// edited in place; "保存" hands the rows to the editor.
#pragma once

#include "updater/UpdateDescription.h"

#include <QWidget>

class QTableWidget;

namespace updater {

class TItemListPage : public QWidget {
    Q_OBJECT
public:
    struct Column {
        QString Caption;
        QString Param; // empty: the item's kind (its first attribute)
    };

    TItemListPage(const QString &name, const QString &kind, const QList<Column> &columns, QWidget *parent = nullptr);

    QString kind() const { return m_kind; }
    void setItems(const QList<TUpdateItem> &items);
    QList<TUpdateItem> items() const;
    QTableWidget *table() const { return m_table; }

signals:
    void saved();

private:
    QString m_kind;
    QList<Column> m_columns;
    QTableWidget *m_table;
};

} // namespace updater
