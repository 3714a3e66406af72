/*
 * Editor for roster templates of one kind, and starting point of their preview. The left list
 * holds the kind's stored templates and can be renamed in place. Picking one loads its columns
 * into the middle list, where at most one row is checked as the first sort column. A floating tree
 * offers the business's fields to add by double click. Changes go to TRosterTemplateStore on the
 * shared connection. Preview builds a TRosterWork from the listed rows and opens the preview
 * window, or hands the work to m_openPreview. m_filling is raised around programmatic list changes
 * so their change signals don't act as user edits.
 */
#include "rosters/ui/TFPt_main.h"

#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "platform/AppError.h"
#include "platform/UiService.h"
#include "rosters/RosterStatements.h"
#include "rosters/ui/TFPT_CellShow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rosters {

namespace {

// Tree nodes carry table, field and caption in these roles; table group nodes carry none, which is
// how AddItemsOf tells a field from a group.
enum ItemRole { TableRole = Qt::UserRole, FieldRole, CaptionRole };

// Example: "D01" and "Name" give "D01:Name".
QString nodeText(const QString &code, const QString &name) { return code + u':' + name; }

QTreeWidgetItem *itemNode(QTreeWidgetItem *parent, const QString &table, const QString &field, const QString &caption)
{
    // With a null parent the node is parentless, and fillTree must add it as a top-level item
    // itself.
    auto *node = new QTreeWidgetItem(parent, {nodeText(field, caption)});
    node->setData(0, TableRole, table);
    node->setData(0, FieldRole, field);
    node->setData(0, CaptionRole, caption);
    return node;
}

} // namespace

TFPt_main::TFPt_main(
    db::Connection &connection, IUiService &ui, const TRosterKind &kind, query::TSQLBuilder base, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_kind(kind), m_base(std::move(base))
{
    setObjectName(QStringLiteral("TFPt_main"));
    setWindowTitle(kind.Caption);
    resize(760, 480);
    auto *layout = new QHBoxLayout(this);

    auto *left = new QGroupBox(QStringLiteral("选择模板"), this);
    auto *leftLayout = new QVBoxLayout(left);
    m_templates = new QListWidget(left);
    m_templates->setObjectName(QStringLiteral("lvModel"));
    // Edited names come back through itemChanged, which sends them to renameAt.
    m_templates->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    leftLayout->addWidget(m_templates);
    auto *addTemplate = new QPushButton(QStringLiteral("增加模板"), left);
    addTemplate->setObjectName(QStringLiteral("btnAddModel"));
    auto *deleteTemplate = new QPushButton(QStringLiteral("删除模板"), left);
    deleteTemplate->setObjectName(QStringLiteral("btnDelModel"));
    leftLayout->addWidget(addTemplate);
    leftLayout->addWidget(deleteTemplate);
    layout->addWidget(left, 1);

    auto *middle = new QGroupBox(QStringLiteral("选择信息项"), this);
    auto *middleLayout = new QVBoxLayout(middle);
    m_items = new QTreeWidget(middle);
    m_items->setObjectName(QStringLiteral("lvELE"));
    // These three columns match ListedColumns' text(0), text(1) and text(2), which make up a
    // TRosterColumn.
    m_items->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("信息集"), QStringLiteral("信息项")});
    m_items->setRootIsDecorated(false);
    m_items->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_items->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *deleteChosen = new QAction(QStringLiteral("删除选中项目"), m_items);
    deleteChosen->setObjectName(QStringLiteral("popDelete"));
    m_items->addAction(deleteChosen);
    connect(deleteChosen, &QAction::triggered, this, [this] { svc::Guarded(m_ui, [this] { DeleteItems(); }); });
    middleLayout->addWidget(m_items);
    auto *title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("名册标题"), middle));
    m_caption = new QLineEdit(middle);
    m_caption->setObjectName(QStringLiteral("edtCaption"));
    title->addWidget(m_caption);
    middleLayout->addLayout(title);
    layout->addWidget(middle, 2);

    auto *right = new QVBoxLayout;
    const auto button = [&](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        right->addWidget(b);
        return b;
    };
    QPushButton *addItems = button(QStringLiteral("增加项目"), QStringLiteral("btnAddItem"));
    QPushButton *up = button(QStringLiteral("上    移"), QStringLiteral("btnUp"));
    QPushButton *down = button(QStringLiteral("下    移"), QStringLiteral("btnDown"));
    QPushButton *remove = button(QStringLiteral("删除项目"), QStringLiteral("btnDelItem"));
    auto *direction = new QGroupBox(QStringLiteral("排序方式"), this);
    direction->setObjectName(QStringLiteral("rgUpOrDown"));
    auto *directionLayout = new QVBoxLayout(direction);
    m_ascending = new QRadioButton(QStringLiteral("升序排列"), direction);
    m_ascending->setObjectName(QStringLiteral("rbUp"));
    m_descending = new QRadioButton(QStringLiteral("降序排列"), direction);
    m_descending->setObjectName(QStringLiteral("rbDown"));
    m_ascending->setChecked(true);
    directionLayout->addWidget(m_ascending);
    directionLayout->addWidget(m_descending);
    right->addWidget(direction);
    m_oneSheet = new QCheckBox(QStringLiteral("分支部打 印"), this);
    m_oneSheet->setObjectName(QStringLiteral("chkOneSheet"));
    // Only kinds with PerBranch show the box, and Preview ignores it for the others.
    m_oneSheet->setVisible(kind.PerBranch);
    right->addWidget(m_oneSheet);
    right->addStretch();
    QPushButton *save = button(QStringLiteral("保存模板"), QStringLiteral("btnSave"));
    QPushButton *preview = button(QStringLiteral("打印预览"), QStringLiteral("btnPreview"));
    layout->addLayout(right);

    // The floating item tree.
    m_treePanel = new QDialog(this, Qt::Tool);
    m_treePanel->setObjectName(QStringLiteral("pnlTree"));
    m_treePanel->setWindowTitle(QStringLiteral("选择信息项"));
    m_treePanel->resize(200, 500);
    auto *treeLayout = new QVBoxLayout(m_treePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(m_treePanel);
    m_tree->setObjectName(QStringLiteral("tvwCol"));
    m_tree->setHeaderHidden(true);
    treeLayout->addWidget(m_tree);
    fillTree();

    // Wraps each button handler in svc::Guarded, like the other handlers in the dialog.
    const auto guarded = [this](auto work) { return [this, work] { svc::Guarded(m_ui, work); }; };
    connect(addTemplate, &QPushButton::clicked, this, guarded([this] { AddTemplate(); }));
    connect(deleteTemplate, &QPushButton::clicked, this, guarded([this] { DeleteTemplate(); }));
    connect(addItems, &QPushButton::clicked, this, guarded([this] {
        // The field tree opens only when a template is selected.
        if (needTemplate())
            m_treePanel->show();
    }));
    connect(up, &QPushButton::clicked, this, guarded([this] { MoveItem(-1); }));
    connect(down, &QPushButton::clicked, this, guarded([this] { MoveItem(1); }));
    connect(remove, &QPushButton::clicked, this, guarded([this] { DeleteItems(); }));
    connect(save, &QPushButton::clicked, this, guarded([this] { SaveTemplate(); }));
    connect(preview, &QPushButton::clicked, this, guarded([this] { Preview(); }));
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem *node) { svc::Guarded(m_ui, [&] { AddItemsOf(node); }); });
    connect(m_templates, &QListWidget::currentRowChanged, this,
        [this](int row) { svc::Guarded(m_ui, [&] { SelectTemplate(row); }); });
    connect(m_templates, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Text set by loadTemplates or renameAt's showName must not be taken as a rename.
        if (m_filling)
            return;
        svc::Guarded(m_ui, [&] { renameAt(m_templates->row(item), item->text()); });
    });
    connect(m_caption, &QLineEdit::editingFinished, this, [this] {
        svc::Guarded(m_ui, [&] {
            // Renames only when the caption differs from the stored name, so leaving the field
            // unchanged writes nothing.
            if (const TRosterTemplate *chosen = current(); chosen && chosen->Name != m_caption->text())
                renameAt(m_templates->currentRow(), m_caption->text());
        });
    });
    // Checking one row clears the others: one column sorts the roster first.
    connect(m_items, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *changed, int column) {
        // Only a row becoming checked triggers the loop; unchecking leaves no row checked.
        if (m_filling || column != 0 || changed->checkState(0) != Qt::Checked)
            return;
        // setCheckState emits itemChanged for each row it clears; m_filling stops those from
        // running this handler again.
        m_filling = true;
        for (int i = 0; i < m_items->topLevelItemCount(); ++i)
            if (m_items->topLevelItem(i) != changed)
                m_items->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        m_filling = false;
    });

    // Runs last, once every widget SelectTemplate touches exists.
    loadTemplates();
}

void TFPt_main::fillTree()
{
    const meta::TCustomBusiness *view = m_base.Structure()->FindBusiness(m_kind.Business);
    if (!view)
        return;
    for (int t = 0; t < view->TableCount(); ++t) {
        const meta::TCustomDBTable *table = view->Table(t);
        // Only the leader kind lists the table named D30, and every other kind lists all the
        // tables except it.
        const bool leaderSet = table->Table->Name == u"D30";
        if (leaderSet != m_kind.IsLeader())
            continue;
        QTreeWidgetItem *parent = nullptr;
        // Other kinds group fields under one node per table; the leader kind puts its fields at
        // the top level.
        if (!m_kind.IsLeader())
            parent = new QTreeWidgetItem(m_tree, {nodeText(table->Table->Name, table->Table->Caption)});
        for (int f = 0; f < table->FieldCount(); ++f) {
            const meta::TDBField *field = table->Field(f)->Field;
            // Fields named A0000 are never offered.
            if (field->FieldName == u"A0000")
                continue;
            const QString caption =
                m_kind.IsLeader() && field->FieldName == u"D0107" ? QStringLiteral("党组织名称") : field->Caption;
            QTreeWidgetItem *node = itemNode(parent, table->Table->Name, field->FieldName, caption);
            if (!parent)
                m_tree->addTopLevelItem(node);
        }
    }
}

void TFPt_main::loadTemplates(const QString &select)
{
    // The list is always reloaded from the store, so rows and m_list stay index-aligned.
    m_list = TRosterTemplateStore(m_connection).List(m_kind.Type);
    m_filling = true;
    // Clearing emits currentRowChanged while m_filling is set, so SelectTemplate ignores it.
    m_templates->clear();
    int chosen = m_list.empty() ? -1 : 0;
    for (size_t i = 0; i < m_list.size(); ++i) {
        auto *item = new QListWidgetItem(m_list[i].Name, m_templates);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Selects the template with the given id; without a match or id, the first row.
        if (m_list[i].Id == select)
            chosen = int(i);
    }
    m_filling = false;
    m_templates->setCurrentRow(chosen);
    // Called directly as well, since setCurrentRow(-1) on an already empty list emits nothing.
    // Caption and items would otherwise keep the old template.
    SelectTemplate(chosen);
}

void TFPt_main::renameAt(int row, const QString &name)
{
    if (row < 0 || row >= int(m_list.size()))
        return;
    TRosterTemplate &renamed = m_list[size_t(row)];
    // A refused name leaves the list and the caption showing the stored one.
    const auto showName = [&] {
        m_filling = true;
        m_templates->item(row)->setText(renamed.Name);
        if (row == m_templates->currentRow())
            m_caption->setText(renamed.Name);
        m_filling = false;
    };
    try {
        // A refused name restores the shown text, then rethrows so the caller's Guarded handler
        // gets the error.
        TRosterTemplateStore(m_connection).Rename(renamed.Id, name);
    } catch (const TRosterRefused &) {
        showName();
        throw;
    }
    // Trimmed here so the list and caption show the same name the store was given, minus
    // surrounding spaces.
    renamed.Name = name.trimmed();
    showName();
}

TRosterTemplate *TFPt_main::current()
{
    const int row = m_templates->currentRow();
    // Null when no row is current, including when the list is empty.
    return row >= 0 && row < int(m_list.size()) ? &m_list[size_t(row)] : nullptr;
}

bool TFPt_main::needTemplate()
{
    if (current())
        return true;
    m_ui.information(QStringLiteral("模板列表中没有模板，请先通过使用“增加模板”按钮增加"));
    return false;
}

void TFPt_main::SelectTemplate(int row)
{
    if (m_filling)
        return;
    // An empty list or cleared selection blanks the caption and columns.
    if (row < 0 || row >= int(m_list.size())) {
        m_caption->clear();
        showItems({});
        return;
    }
    const TRosterTemplate &chosen = m_list[size_t(row)];
    m_caption->setText(chosen.Name);
    m_oneSheet->setChecked(chosen.OneSheet);
    (chosen.Descending ? m_descending : m_ascending)->setChecked(true);
    // Columns come from the store each time a template is picked, so edits never saved are dropped
    // when switching.
    showItems(TRosterTemplateStore(m_connection).Columns(chosen.Id));
}

void TFPt_main::showItems(const std::vector<TRosterColumn> &columns)
{
    // m_filling keeps the check-state handler from clearing rows while the saved SortFirst flags
    // are restored.
    m_filling = true;
    m_items->clear();
    for (const TRosterColumn &column : columns) {
        auto *row = new QTreeWidgetItem(m_items, {column.Caption, column.Table, column.Field});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, column.SortFirst ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

std::vector<TRosterColumn> TFPt_main::ListedColumns() const
{
    std::vector<TRosterColumn> columns;
    for (int i = 0; i < m_items->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = m_items->topLevelItem(i);
        // Rows are read in displayed order, so moving a row changes the column order of the saved
        // template and of the roster.
        columns.push_back({row->text(0), row->text(1), row->text(2), row->checkState(0) == Qt::Checked});
    }
    return columns;
}

void TFPt_main::AddTemplate()
{
    const TRosterTemplate added = TRosterTemplateStore(m_connection).Add(m_kind.Type);
    loadTemplates(added.Id);
    // Opens the new template's name for editing at once; the edit is stored through renameAt.
    m_templates->editItem(m_templates->currentItem());
}

void TFPt_main::DeleteTemplate()
{
    const TRosterTemplate *chosen = current();
    if (!chosen || !m_ui.askYesNo(QStringLiteral("确定删除此选中模板？")))
        return;
    TRosterTemplateStore(m_connection).Delete(chosen->Id);
    // After deletion the first remaining template is selected.
    loadTemplates();
}

void TFPt_main::SaveTemplate()
{
    TRosterTemplate *chosen = current();
    if (!chosen)
        return;
    // The form's values are written into the m_list entry before the store is asked. They stay
    // there even when the save is refused.
    chosen->Title = m_caption->text();
    chosen->OneSheet = m_oneSheet->isChecked();
    chosen->Descending = m_descending->isChecked();
    bool saved = false;
    try {
        saved = TRosterTemplateStore(m_connection).Save(*chosen, ListedColumns());
    } catch (const TRosterRefused &refused) {
        m_ui.information(refused.message());
        return;
    }
    // A false result means the template no longer exists in the store, so the list is reloaded
    // from it.
    if (!saved) {
        m_ui.warning(QStringLiteral("模板已被删除，不能保存！"));
        loadTemplates();
        return;
    }
    chosen->Name = chosen->Title.trimmed();
    m_filling = true;
    // The list shows the trimmed title as the name.
    m_templates->currentItem()->setText(chosen->Name);
    m_filling = false;
    m_ui.information(QStringLiteral("保存成功"));
}

void TFPt_main::AddItemsOf(QTreeWidgetItem *node)
{
    if (!node || !needTemplate())
        return;
    std::vector<QTreeWidgetItem *> leaves;
    // A field node adds itself; a table group adds all its fields. Group nodes have children,
    // field nodes have none.
    if (node->data(0, FieldRole).isValid())
        leaves.push_back(node);
    for (int i = 0; i < node->childCount(); ++i)
        leaves.push_back(node->child(i));
    const std::vector<TRosterColumn> listed = ListedColumns();
    m_filling = true;
    for (QTreeWidgetItem *leaf : leaves) {
        const QString table = leaf->data(0, TableRole).toString();
        const QString field = leaf->data(0, FieldRole).toString();
        // Fields already listed are skipped. Example: a group of 5 fields, 2 already listed,
        // appends 3 rows.
        if (std::any_of(listed.begin(), listed.end(),
                [&](const TRosterColumn &c) { return c.Table == table && c.Field == field; }))
            continue;
        auto *row = new QTreeWidgetItem(m_items, {leaf->data(0, CaptionRole).toString(), table, field});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
    }
    m_filling = false;
}

void TFPt_main::MoveItem(int by)
{
    const QList<QTreeWidgetItem *> selected = m_items->selectedItems();
    // A move needs exactly one selected row.
    if (selected.size() != 1) {
        m_ui.information(QStringLiteral("只有选择单行数据才可以移动"));
        return;
    }
    const int from = m_items->indexOfTopLevelItem(selected.first());
    const int to = from + by;
    // Moving the first row up or the last row down does nothing.
    if (to < 0 || to >= m_items->topLevelItemCount())
        return;
    m_filling = true;
    // Taking the item out and reinserting it keeps its check state.
    QTreeWidgetItem *row = m_items->takeTopLevelItem(from);
    m_items->insertTopLevelItem(to, row);
    m_filling = false;
    m_items->clearSelection();
    row->setSelected(true);
    m_items->setCurrentItem(row);
}

void TFPt_main::DeleteItems()
{
    // Deleting a tree item removes it from m_items.
    for (QTreeWidgetItem *row : m_items->selectedItems())
        delete row;
}

void TFPt_main::Preview()
{
    const std::vector<TRosterColumn> columns = ListedColumns();
    if (columns.empty()) {
        m_ui.information(kNoRosterColumns);
        return;
    }
    TRosterRequest request;
    request.Title = m_caption->text();
    request.Columns = columns;
    request.Descending = m_descending->isChecked();
    // The per-branch box counts only for kinds that show it.
    request.OneSheet = m_kind.PerBranch && m_oneSheet->isChecked();
    TRosterWork work;
    try {
        work = BuildRosterWork(m_connection, m_kind, m_base, request);
    } catch (const TRosterRefused &refused) {
        m_ui.information(refused.message());
        return;
    }
    // When set, m_openPreview receives the work in place of the modal preview window.
    if (m_openPreview) {
        m_openPreview(work);
        return;
    }
    // The preview's worker gets only the connection settings, and opens a connection of its own
    // from them.
    TFPT_CellShow preview(m_connection.settings(), m_ui, std::move(work), {}, this);
    m_ui.execWindow(preview);
}

} // namespace rosters
