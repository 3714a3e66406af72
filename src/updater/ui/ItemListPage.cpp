/*
 * Shows a list of TUpdateItem as an editable table with one column per Column entry: a column with
 * an empty Param holds the item's Kind, and every other column holds the item's parameter of that
 * name. setItems fills the table and items() reads it back row by row. The add and delete buttons
 * change rows in place, while save only emits saved and leaves reading the rows to the owner.
 */
#include "updater/ui/ItemListPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace updater {

TItemListPage::TItemListPage(const QString &name, const QString &kind, const QList<Column> &columns, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_columns(columns), m_table(new QTableWidget(this))
{
    setObjectName(name);
    m_table->setObjectName(name + QStringLiteral("List"));
    m_table->setColumnCount(columns.size());
    QStringList captions;
    for (const Column &column : columns)
        captions.append(column.Caption);
    m_table->setHorizontalHeaderLabels(captions);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Whole rows are selected, matching the delete button's use of the current row.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *add = new QPushButton(QStringLiteral("新增(&N)"), this);
    add->setObjectName(QStringLiteral("btnAdd"));
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto *remove = new QPushButton(QStringLiteral("删除(&D)"), this);
    remove->setObjectName(QStringLiteral("btnDelete"));
    // Appends a row at the end with the page's kind in kind columns and empty parameter cells,
    // then puts the cursor on its first cell.
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        for (int c = 0; c < m_columns.size(); ++c)
            m_table->setItem(row, c, new QTableWidgetItem(m_columns[c].Param.isEmpty() ? m_kind : QString()));
        m_table->setCurrentCell(row, 0);
    });
    // currentRow is -1 when there is no current cell, and then nothing is removed.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
    });
    connect(save, &QPushButton::clicked, this, &TItemListPage::saved);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(save);
    buttons->addWidget(remove);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
}

void TItemListPage::setItems(const QList<TUpdateItem> &items)
{
    // Clearing to zero rows first makes each call a replacement, never an append; an empty list
    // leaves an empty table.
    m_table->setRowCount(0);
    for (const TUpdateItem &item : items) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        for (int c = 0; c < m_columns.size(); ++c)
            m_table->setItem(row, c,
                new QTableWidgetItem(m_columns[c].Param.isEmpty() ? item.Kind : item.Param(m_columns[c].Param)));
    }
}

// Each row becomes one item whose Kind is the page's kind unless a kind column overrides it. Cells
// are trimmed and a missing cell reads as empty, so a blank row still yields an item with empty
// parameters.
QList<TUpdateItem> TItemListPage::items() const
{
    QList<TUpdateItem> result;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        TUpdateItem item;
        item.Kind = m_kind;
        for (int c = 0; c < m_columns.size(); ++c) {
            const QTableWidgetItem *cell = m_table->item(row, c);
            const QString text = cell ? cell->text().trimmed() : QString();
            if (m_columns[c].Param.isEmpty())
                item.Kind = text;
            else
                item.SetParam(m_columns[c].Param, text);
        }
        result.append(item);
    }
    return result;
}

} // namespace updater
