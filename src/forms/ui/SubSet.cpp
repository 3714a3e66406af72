/*
 * Shows the rows of one information set for one key in an editable grid with add, delete, save,
 * undo and close buttons. The record set m_set holds the rows; the grid reads it through a
 * TRecordSetModel, and the grid's current row is written back into the set. Model resets and data
 * changes re-enable Add and put the grid back on the set's current row. Saving, deleting, undoing
 * and the close question go through m_editor against the view table. Load must run before the
 * window is shown, and Open does both.
 */
#include "forms/ui/SubSet.h"

#include "metadata/CustomStructure.h"
#include "metadata/DBTable.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "forms/RecordSetModel.h"
#include "forms/ui/CodeItemBox.h"
#include "forms/ui/InformationList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFmSubSet::TFmSubSet(const TSheetContext &context, const meta::TCustomDBTable &viewTable, QWidget *parent)
    : QDialog(parent), m_context(context), m_viewTable(viewTable),
      m_set(*viewTable.Table, viewTable.Business()->KeyItem()),
      m_editor(context.connection, context.ui, context.hooks, records::TPostErrorTexts::SubSet)
{
    setObjectName(QStringLiteral("FmSubSet"));
    setWindowTitle(QStringLiteral("子集信息"));
    m_grid = new TInformationList(this);
    m_grid->setObjectName(QStringLiteral("Grid_") + viewTable.Table->Name.toUpper());
    m_grid->SetShowRowID(false);
    m_grid->SetOddEvenRowDifColor(false);
    m_grid->SetCodeTables(&context.codeTables);
    // Grid columns follow the view table's fields in the view's order.
    std::vector<const meta::TDBField *> fields;
    for (int i = 0; i < viewTable.FieldCount(); ++i)
        fields.push_back(viewTable.Field(i)->Field);
    auto *model = new records::TRecordSetModel(m_set, &context.codeTables, this);
    model->SetColumns(records::BuildGridColumns(fields, true));
    m_grid->SetGridModel(model);
    ConnectGridCodes(m_grid, m_context, m_set, viewTable, viewTable.Business()->BusinessType);
    connect(model, &QAbstractItemModel::modelReset, this, &TFmSubSet::updateButtons);
    connect(model, &QAbstractItemModel::dataChanged, this, &TFmSubSet::updateButtons);
    // An invalid index, with no row current, leaves the set's current row as it was.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        if (i.isValid())
            m_set.SetCurrentRow(i.row());
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Captures buttons by reference; it is only called inside the constructor, while that layout
    // pointer is still in scope.
    const auto add = [&](const QString &text, const QString &name, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    m_add = add(QStringLiteral("增  加"), QStringLiteral("DataSetInsert"), &TFmSubSet::Add);
    add(QStringLiteral("删  除"), QStringLiteral("DataSetDelete"), &TFmSubSet::Delete);
    add(QStringLiteral("保  存"), QStringLiteral("DataSetPost"), &TFmSubSet::Save);
    add(QStringLiteral("撤  销"), QStringLiteral("DataSetCancel"), &TFmSubSet::Undo);
    add(QStringLiteral("关  闭"), QStringLiteral("BtnClose"), &TFmSubSet::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(720, 360);
}

TFmSubSet::~TFmSubSet()
{
    // The set's Changed callback is cleared before the members are destroyed, so it no longer runs
    // during the rest of destruction.
    m_set.Changed = nullptr;
}

bool TFmSubSet::Load(const QString &key)
{
    try {
        // A TAppError is shown through the UI service and reported as false; other exceptions pass
        // through to the caller.
        m_set.Open(m_context.connection, key);
        return true;
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_context.ui, error);
        return false;
    }
}

int TFmSubSet::Open(const QString &key)
{
    // Returns 0 without showing the window when loading failed.
    return Load(key) ? m_context.ui.execWindow(*this) : 0;
}

bool TFmSubSet::Save()
{
    // An unmodified set is not posted and gives false without a message; only a post that succeeds
    // shows the success message.
    if (!m_set.IsModified() || !m_editor.Post(m_set, m_viewTable))
        return false;
    m_context.ui.information(QStringLiteral("保存成功！"));
    return true;
}

bool TFmSubSet::Delete()
{
    return m_editor.Delete(m_set);
}

bool TFmSubSet::Add()
{
    // A new row is inserted only when the set allows one and holds no unsaved change, so at most
    // one edit is pending at a time.
    if (!records::CanAddRow(m_set) || m_set.IsModified())
        return false;
    m_set.Insert();
    return true;
}

void TFmSubSet::Undo()
{
    m_editor.Cancel(m_set);
}

void TFmSubSet::updateButtons()
{
    // The grid's current cell follows the set's current row and keeps the current column; with no
    // current index the column is -1, so max gives 0.
    m_add->setEnabled(records::CanAddRow(m_set));
    if (m_set.CurrentRow() >= 0)
        m_grid->setCurrentIndex(m_grid->model()->index(m_set.CurrentRow(), std::max(0, m_grid->currentIndex().column())));
}

void TFmSubSet::reject()
{
    // Esc and the title bar's close both come here (QDialog's close event
    // rejects); the window stays open when the question refuses.
    if (m_editor.AskToSave(m_set, m_viewTable))
        QDialog::reject();
}
