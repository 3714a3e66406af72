#include "forms/ui/InformationList.h"

#include "codes/ui/LookupComboBox.h"
#include "metadata/DBField.h"
#include "forms/GridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Row colours, the required colour of titles and the code combo box as the
// editor of lookup columns.
class ListDelegate : public QStyledItemDelegate {
public:
    explicit ListDelegate(TInformationList *list) : QStyledItemDelegate(list), m_list(list) {}

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_list->OddEvenRowDifColor())
            option->backgroundBrush = (index.row() + 1) % 2 ? QColor(255, 255, 225) : QColor(214, 223, 247);
        option->palette.setColor(QPalette::Text, Qt::black);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &column = m_list->GridModel()->Columns()[size_t(index.column())];
        if (!column.lookup || !m_list->CodeTables())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *combo = new TCustomDBLookUpCombox(parent);
        combo->setObjectName(QStringLiteral("MaskEdit_") + column.fieldName);
        combo->setFrame(false);
        try {
            combo->Bind(*m_list->CodeTables(), column.field->LookupInfo->FromTable);
            combo->NarrowToChoosable(*m_list->CodeTables(),
                                     m_list->CodeFilter ? m_list->CodeFilter(column.fieldName) : QString());
        } catch (const std::exception &) {
            // Without its list the box still holds the code.
        }
        const QString fieldName = column.fieldName;
        const int row = index.row(), col = index.column();
        QObject::connect(combo, &TCustomDBLookUpCombox::ButtonClick, m_list, [list = m_list, combo, row, col, fieldName] {
            list->RequestCodeWindow(combo, row, col, fieldName);
        });
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<TCustomDBLookUpCombox *>(editor))
            combo->SetKeyValue(index.data(Qt::EditRole).toString().trimmed());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // Leaving a combo box with text that fits several codes opens the list
    // of those codes instead of ending the edit.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *combo = qobject_cast<TCustomDBLookUpCombox *>(object);
        if (combo && event->type() == QEvent::KeyPress && leavesEditor(static_cast<QKeyEvent *>(event)->key())) {
            const QString text = combo->lineEdit()->text();
            if (combo->SettleTyped() == TCodeComboBox::TTyped::Ambiguous) {
                combo->ShowMatches(text);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<TCustomDBLookUpCombox *>(editor)) {
            combo->SettleTyped(); // text that means no single code keeps the value
            model->setData(index, combo->KeyValue(), Qt::EditRole);
        }
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    static bool leavesEditor(int key)
    {
        return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter;
    }

    TInformationList *m_list;
};

} // namespace

TInformationList::TInformationList(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new ListDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setDefaultSectionSize(22);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
}

void TInformationList::SetShowRowID(bool show)
{
    m_showRowId = show;
    verticalHeader()->setVisible(show);
}

void TInformationList::SetGridModel(records::TGridModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    // New columns (the list settings) come with a reset: the hidden columns
    // and widths follow them, not the positions of the old ones.
    connect(model, &QAbstractItemModel::modelReset, this, &TInformationList::applyColumns);
    applyColumns();
}

void TInformationList::applyColumns()
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        setColumnHidden(c, !m_model->Columns()[size_t(c)].visible);
        // Beyond the limit the cell's tip shows the whole text.
        const int content = std::max(horizontalHeader()->sectionSizeHint(c), sizeHintForColumn(c));
        setColumnWidth(c, std::min(MaxColumnWidth, content + 12));
    }
}

void TInformationList::RequestCodeWindow(TCustomDBLookUpCombox *combo, int row, int column, const QString &fieldName)
{
    const QString current = combo->KeyValue();
    // A change written to the model resets it, which closes the editor already.
    commitData(combo);
    if (indexWidget(model()->index(row, column)) == combo)
        closeEditor(combo, QAbstractItemDelegate::NoHint);
    setCurrentIndex(model()->index(row, column));
    setFocus();
    emit CodeWindowRequested(row, column, fieldName, current);
}

int TInformationList::ColumnOf(const QString &name) const
{
    return m_model ? m_model->ColumnOf(name) : -1;
}

void TInformationList::keyPressEvent(QKeyEvent *event)
{
    // Enter moves to the next column as Tab does; in the last it leaves the grid.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        const QModelIndex current = currentIndex();
        for (int c = current.column() + 1; current.isValid() && c < model()->columnCount(); ++c)
            if (!isColumnHidden(c)) {
                setCurrentIndex(current.sibling(current.row(), c));
                return;
            }
        focusNextChild();
        return;
    }
    QTableView::keyPressEvent(event);
}
