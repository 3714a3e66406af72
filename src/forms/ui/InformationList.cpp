#include "forms/ui/InformationList.h"

#include "codes/ui/LookupComboBox.h"
#include "metadata/DBField.h"
#include "forms/GridModel.h"

#include <QHeaderView>
#include <QKeyEvent>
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
        QObject::connect(combo, &TCustomDBLookUpCombox::ButtonClick, m_list,
                         [list = m_list, combo, fieldName] { emit list->CodeWindowRequested(combo, fieldName); });
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<TCustomDBLookUpCombox *>(editor))
            combo->SetKeyValue(index.data(Qt::EditRole).toString().trimmed());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<TCustomDBLookUpCombox *>(editor))
            model->setData(index, combo->KeyValue(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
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
    m_model = model;
    setModel(model);
    const int charWidth = fontMetrics().averageCharWidth();
    for (int c = 0; c < model->columnCount(); ++c) {
        const auto &column = model->Columns()[size_t(c)];
        setColumnHidden(c, !column.visible);
        setColumnWidth(c, std::max(100, column.displayWidth * charWidth + 12));
    }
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
