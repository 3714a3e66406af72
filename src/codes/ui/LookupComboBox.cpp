/*
 * Builds the lookup box on TCodeComboBox, with a table drop-down of code and name columns and a
 * trailing list button. The button and a left double-click in the edit both emit ButtonClick, and
 * Bind or NarrowToChoosable load its list from TCodeTables by the bound table name.
 */
#include "codes/ui/LookupComboBox.h"

#include "codes/CodeSource.h"
#include "codes/CodeTables.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

TCustomDBLookUpCombox::TCustomDBLookUpCombox(QWidget *parent) : TCodeComboBox(parent)
{
    auto *view = new QTableView(this);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    setView(view);
    view->setColumnWidth(codes::TCodeListModel::CodeColumn, 100);
    view->setColumnWidth(codes::TCodeListModel::NameColumn, 200);
    view->setColumnHidden(codes::TCodeListModel::SpellingColumn, true);
    view->setMinimumWidth(320);

    QAction *button = lineEdit()->addAction(style()->standardIcon(QStyle::SP_FileDialogListView),
                                            QLineEdit::TrailingPosition);
    button->setObjectName(QStringLiteral("CodeWindowButton"));
    button->setToolTip(QStringLiteral("代码选择"));
    connect(button, &QAction::triggered, this, &TCustomDBLookUpCombox::ButtonClick);
    lineEdit()->installEventFilter(this);
}

void TCustomDBLookUpCombox::Bind(codes::TCodeTables &tables, const QString &codeTable)
{
    SetCodeList(tables.GetCodeDataSource(codeTable));
    // The table name is stored only after the list has loaded, so a thrown db::Error leaves the
    // old binding.
    m_codeTable = codeTable;
}

void TCustomDBLookUpCombox::NarrowToChoosable(codes::TCodeTables &tables, const QString &codeFilter)
{
    // Nothing happens before Bind has named a table.
    if (m_codeTable.isEmpty() || codes::IsOrganisationSource(m_codeTable))
        return;
    SetCodeList(tables.GetCodeDataSource(m_codeTable, codes::ChoosableFilter(codeFilter)));
}

void TCustomDBLookUpCombox::keyPressEvent(QKeyEvent *event)
{
    TCodeComboBox::keyPressEvent(event);
    emit KeyPressed(event->key());
}

bool TCustomDBLookUpCombox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        emit ButtonClick();
        // The double-click is consumed, so the edit does not also act on it.
        return true;
    }
    return TCodeComboBox::eventFilter(watched, event);
}
