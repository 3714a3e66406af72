/*
 * Builds the list-settings dialog from the business view's sets and their items, and keeps its
 * right-hand list as a mirror of the records::TListSettings it holds. Choosing a set in the combo
 * box runs ShowSet, which refills the item tree. Adding, removing and moving change the settings
 * first and only then redraw the selection through showSelection, so the settings, not the
 * widgets, hold the chosen columns. Confirm asks the settings for a builder, stores it through the
 * SQL manager and keeps it as the result that Execute returns; a cancelled or failed run leaves
 * that result empty.
 */
#include "forms/ui/SetInfoItem.h"

#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/OpenStructure.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "query/SQLManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Parents the button to the dialog, so Qt deletes it with the window; the object name is what the
// layout code and lookups by name see.
QPushButton *button(QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// m_structure is a reference bound to the object builder.Structure() points to, so that structure
// must outlive the dialog; m_settings starts from the builder's current columns.
TfmSetInfoItem::TfmSetInfoItem(const query::TSQLBuilder &builder, const QString &business,
                               query::ISQLManager &manager, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_business(business), m_structure(*builder.Structure()), m_manager(manager), m_ui(ui),
      m_settings(*builder.Structure(), business, builder)
{
    setObjectName(QStringLiteral("fmSetInfoItem"));
    setWindowTitle(QStringLiteral("列表设置"));

    m_sets = new QComboBox(this);
    m_sets->setObjectName(QStringLiteral("cbbTable"));
    m_items = new QTreeWidget(this);
    m_items->setObjectName(QStringLiteral("lvItem"));
    m_items->setRootIsDecorated(false);
    // Columns are caption, order number, table name and field name; AddCurrent reads the table and
    // field names back from columns 2 and 3.
    m_items->setColumnCount(4);
    m_items->setHeaderLabels({QStringLiteral("信息项"), QStringLiteral("序号"), QStringLiteral("表名"),
                              QStringLiteral("字段名")});
    m_selected = new QListWidget(this);
    m_selected->setObjectName(QStringLiteral("lbSelected"));

    // Each set of the view becomes one entry in view order, so ShowSet can take the combo index
    // straight as the view's table index; an unknown business leaves the combo box empty.
    if (const meta::TCustomBusiness *view = m_structure.FindBusiness(business))
        for (int i = 0; i < view->TableCount(); ++i)
            m_sets->addItem(view->Table(i)->Table->Caption, view->Table(i)->Table->Name.toUpper());

    auto *add = button(this, QStringLiteral(">"), QStringLiteral("btnAdd"));
    auto *remove = button(this, QStringLiteral("<"), QStringLiteral("btnRemove"));
    auto *up = button(this, QStringLiteral("上移"), QStringLiteral("btnUp"));
    auto *down = button(this, QStringLiteral("下移"), QStringLiteral("btnDown"));
    auto *ok = button(this, QStringLiteral("确定"), QStringLiteral("btnOk"));
    auto *cancel = button(this, QStringLiteral("取消"), QStringLiteral("btnCancel"));

    auto *left = new QVBoxLayout;
    left->addWidget(m_sets);
    left->addWidget(m_items);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *b : {add, remove, up, down})
        middle->addWidget(b);
    middle->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(middle);
    columns->addWidget(m_selected, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // The combo box got its first entry before this connection, so that first change never reached
    // ShowSet; the call below makes up for it.
    connect(m_sets, &QComboBox::currentIndexChanged, this, &TfmSetInfoItem::ShowSet);
    connect(m_items, &QTreeWidget::itemDoubleClicked, this, &TfmSetInfoItem::AddCurrent);
    connect(m_selected, &QListWidget::itemDoubleClicked, this, &TfmSetInfoItem::RemoveCurrent);
    connect(add, &QPushButton::clicked, this, &TfmSetInfoItem::AddCurrent);
    connect(remove, &QPushButton::clicked, this, &TfmSetInfoItem::RemoveCurrent);
    connect(up, &QPushButton::clicked, this, &TfmSetInfoItem::MoveUp);
    connect(down, &QPushButton::clicked, this, &TfmSetInfoItem::MoveDown);
    connect(ok, &QPushButton::clicked, this, &TfmSetInfoItem::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Lists the first set's items and shows the columns the builder already had, with the first of
    // them current.
    ShowSet(m_sets->currentIndex());
    showSelection(0);
    resize(640, 420);
}

std::optional<query::TSQLBuilder> TfmSetInfoItem::Execute()
{
    // Cleared first so a second Execute after a confirmed run can't return the old builder; only
    // Confirm sets it.
    m_result.reset();
    m_ui.execWindow(*this);
    return m_result;
}

void TfmSetInfoItem::ShowSet(int index)
{
    m_items->clear();
    const meta::TCustomBusiness *view = m_structure.FindBusiness(m_business);
    // An unknown view or an index out of range (-1 when the combo box is empty) leaves the tree
    // empty.
    if (!view || index < 0 || index >= view->TableCount())
        return;
    const meta::TCustomDBTable *table = view->Table(index);
    for (int i = 0; i < table->FieldCount(); ++i) {
        const meta::TCustomDBField *item = table->Field(i);
        const meta::TDBField *field = item->Field;
        // Fields without metadata, system-managed fields and the A0000 field are never offered.
        if (!field || field->IsSystemManaged || field->FieldName.compare(QLatin1String("A0000"), Qt::CaseInsensitive) == 0)
            continue;
        // The tree owns the row through its parent argument; table and field names are
        // upper-cased, the form Add receives.
        auto *row = new QTreeWidgetItem(m_items, {field->Caption, QString::number(item->GetOrderNum()),
                                                  table->Table->Name.toUpper(), field->FieldName.toUpper()});
        Q_UNUSED(row);
    }
    // The first item is current so ">" works without a click first.
    if (m_items->topLevelItemCount() > 0)
        m_items->setCurrentItem(m_items->topLevelItem(0));
}

void TfmSetInfoItem::AddCurrent()
{
    const QTreeWidgetItem *item = m_items->currentItem();
    if (!item)
        return;
    // A non-empty message means Add refused; it is shown and the selection list is not redrawn.
    const QString message = m_settings.Add(item->text(2), item->text(3));
    if (!message.isEmpty()) {
        m_ui.information(message);
        return;
    }
    // The accepted item is made current as the last row of the redrawn list.
    showSelection(int(m_settings.Selection().size()) - 1);
}

void TfmSetInfoItem::RemoveCurrent()
{
    // currentRow is -1 with nothing chosen; Remove, MoveUp and MoveDown decide whether a row
    // number is usable.
    const int row = m_selected->currentRow();
    // The current row stays on the same number, or moves to the new last row: with 3 rows,
    // removing row 2 gives min(2, 1) = 1; an emptied list gives -1 and no current row.
    if (m_settings.Remove(row))
        showSelection(std::min(row, int(m_settings.Selection().size()) - 1));
}

void TfmSetInfoItem::MoveUp()
{
    const int row = m_selected->currentRow();
    // The current row follows the moved column.
    if (m_settings.MoveUp(row))
        showSelection(row - 1);
}

void TfmSetInfoItem::MoveDown()
{
    const int row = m_selected->currentRow();
    if (m_settings.MoveDown(row))
        showSelection(row + 1);
}

void TfmSetInfoItem::Confirm()
{
    // The builder is taken before saving, so a failed save leaves the dialog open with the choice
    // intact and m_result empty.
    query::TSQLBuilder builder = m_settings.Builder();
    try {
        m_manager.SaveListItems(m_business, builder);
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
        return;
    }
    // Only a successful save reaches here, so a set result always means the builder was stored.
    m_result = std::move(builder);
    accept();
}

void TfmSetInfoItem::showSelection(int current)
{
    m_selected->clear();
    for (const QString &name : m_settings.Selection()) {
        // Each entry is "TABLE.FIELD", split at the first dot; the field's caption is shown, or
        // the raw name when the structure doesn't know the field, and the full name stays in the
        // user role.
        const meta::TDBField *field =
            m_structure.Structure->FindField(name.section(QLatin1Char('.'), 0, 0), name.section(QLatin1Char('.'), 1));
        auto *row = new QListWidgetItem(field ? field->Caption : name, m_selected);
        row->setData(Qt::UserRole, name);
    }
    // An out-of-range current, such as -1, leaves no row current.
    if (current >= 0 && current < m_selected->count())
        m_selected->setCurrentRow(current);
}
