/*
 * Edits a drawn sub-table template: a tree of row (主栏) and column (宾栏) items, a list of table
 * conditions, an optional measure catalogue, and a spreadsheet grid that renders the template.
 * Open loads a TDrawnSubTable into m_table and moves its workbook into the grid. From then on the
 * grid holds the live workbook, and m_table.Book is empty except while onBook or save hands it
 * back for a model call. Structural edits go through TItemTree on m_table and then changed(),
 * which marks the title, redraws the grid and rebuilds the tree. Drags become model edits, not row
 * moves.
 */
#include "reports/ui/FDrawCell.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/GridExport.h"
#include "platform/UiService.h"
#include "reports/MeasureCatalogue.h"
#include "reports/TableLayout.h"
#include "reports/TemplateStore.h"
#include "reports/ui/FDrawCellDefine.h"
#include "sheet/ui/Cell.h"
#include "sheet/ui/FontTextMeasure.h"
#include "sheet/ui/ExcelExportDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

const QString kCaption = QStringLiteral("子表编辑");
constexpr int kItemPanelWidth = 180;
constexpr int kCataloguePanelWidth = 250;
// These are the condition list heights when shown and when collapsed. toggleConditions tells the
// two states apart by comparing maximumHeight with kConditionsHidden.
constexpr int kConditionsShown = 100;
constexpr int kConditionsHidden = 2;

// SourceTree writes its objectName under this mime type, and DropTarget compares that name against
// its Sources list.
const QString kDragSourceFormat = QStringLiteral("application/x-tessaly-drag-source");

// A tree whose drags carry its name, so that a drop knows where the dragged
// row came from.
class SourceTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Empty data is created when the base returns none, so every drag from this tree still carries
    // its source name.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        QMimeData *data = QTreeWidget::mimeData(items);
        if (!data)
            data = new QMimeData;
        data->setData(kDragSourceFormat, objectName().toUtf8());
        return data;
    }
};

// A tree or list that hands drops from the named sources to the window
// instead of moving its own rows: the window changes the model and shows it
// again.
template <class Base>
class DropTarget : public Base {
public:
    using Base::Base;
    // Called with the source name and the drop point for accepted drops. While it is unset, every
    // drop is ignored.
    std::function<void(const QString &source, const QPoint &at)> OnDrop;
    // These are the object names whose drags are accepted. The list is empty until the window
    // fills it, so nothing is accepted before then.
    QStringList Sources;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { accept(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { accept(event); }
    void dropEvent(QDropEvent *event) override
    {
        const QString source = sourceOf(event);
        if (!Sources.contains(source) || !OnDrop) {
            event->ignore();
            return;
        }
        // IgnoreAction tells the drag source not to move or delete its rows. The window changes
        // m_table and rebuilds the views itself.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        OnDrop(source, event->position().toPoint());
    }

private:
    static QString sourceOf(const QDropEvent *event)
    {
        // A drag that did not start in a SourceTree has no such data and yields an empty name,
        // which matches none of the object names placed in Sources.
        return QString::fromUtf8(event->mimeData()->data(kDragSourceFormat));
    }
    void accept(QDropEvent *event)
    {
        if (Sources.contains(sourceOf(event)))
            event->acceptProposedAction();
        else
            event->ignore();
    }
};

// The prompt of the sheet tab's rename.
std::optional<QString> askSheetLabel(IUiService &ui, QWidget *parent, const QString &current)
{
    // Cancel gives nullopt. An empty text is still returned, and the caller rejects it.
    QDialog prompt(parent);
    prompt.setObjectName(QStringLiteral("SheetLabelPrompt"));
    prompt.setWindowTitle(QStringLiteral("设置页签"));
    auto *edit = new QLineEdit(current, &prompt);
    edit->setObjectName(QStringLiteral("edtLabel"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &prompt);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &prompt, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &prompt, &QDialog::reject);
    auto *layout = new QVBoxLayout(&prompt);
    layout->addWidget(new QLabel(QStringLiteral("设置当前页签"), &prompt));
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (ui.execWindow(prompt) != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

// Busy cursor while a save runs.
struct BusyCursor {
    // Scope-bound override cursor, so the cursor is restored even when the save throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Runs work while m_table.Book and the grid's workbook are exchanged, so model functions that take
// m_table act on the grid's live book. The destructor swaps the books back even if work throws,
// and the grid keeps whatever work changed.
template <class Work>
void TFDrawCell::onBook(Work &&work)
{
    struct Swap {
        sheet::Workbook &a, &b;
        Swap(sheet::Workbook &x, sheet::Workbook &y) : a(x), b(y) { std::swap(a, b); }
        ~Swap() { std::swap(a, b); }
    } swap(m_table.Book, m_grid->workbook());
    work();
}

// Lays out three splitter panes (the items with their conditions, a hidden catalogue, and the
// grid). Most handlers are wrapped in svc::Guarded, so errors are reported through m_ui instead of
// leaving a Qt slot.
TFDrawCell::TFDrawCell(db::Connection &connection, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_store(connection),
      m_measure(std::make_unique<sheet::FontTextMeasure>())
{
    setObjectName(QStringLiteral("FDrawCell"));
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // The item tree is both a drag source, for moving items, and a drop target.
    auto *items = new DropTarget<SourceTree>(this);
    m_items = items;
    m_items->setObjectName(QStringLiteral("tvCond"));
    m_items->setHeaderHidden(true);
    m_items->setDragEnabled(true);
    m_items->setAcceptDrops(true);
    m_items->setDragDropMode(QAbstractItemView::DragDrop);
    m_items->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_items->setContextMenuPolicy(Qt::CustomContextMenu);

    auto *conditions = new DropTarget<QListWidget>(this);
    m_conditions = conditions;
    m_conditions->setObjectName(QStringLiteral("lvMainCondition"));
    m_conditions->setAcceptDrops(true);
    m_conditions->setContextMenuPolicy(Qt::CustomContextMenu);
    m_conditions->setFixedHeight(kConditionsHidden);

    m_catalogue = new SourceTree(this);
    m_catalogue->setObjectName(QStringLiteral("tvZhibiao"));
    m_catalogue->setHeaderHidden(true);
    m_catalogue->setDragEnabled(true);
    m_catalogue->setDragDropMode(QAbstractItemView::DragOnly);
    // The item tree accepts its own rows (moves) and catalogue measures; the condition list
    // accepts only catalogue measures.
    items->Sources = {m_items->objectName(), m_catalogue->objectName()};
    conditions->Sources = {m_catalogue->objectName()};
    items->OnDrop = [this](const QString &source, const QPoint &at) { dropOnTree(source, at); };
    // The drop point is ignored: the catalogue's current item is the measure turned into a
    // condition.
    conditions->OnDrop = [this](const QString &, const QPoint &) {
        svc::Guarded(m_ui, [&] { dropCondition(m_catalogue->currentItem()); });
    };

    auto *conditionPanel = new QPushButton(QStringLiteral("表条件"), this);
    conditionPanel->setObjectName(QStringLiteral("pnlCondition"));
    conditionPanel->setFlat(true);
    connect(conditionPanel, &QPushButton::clicked, this, [this] { toggleConditions(); });

    m_itemPanel = new QWidget(this);
    m_itemPanel->setObjectName(QStringLiteral("pnlItems"));
    auto *itemLayout = new QVBoxLayout(m_itemPanel);
    itemLayout->setContentsMargins(0, 0, 0, 0);
    itemLayout->addWidget(m_items, 1);
    itemLayout->addWidget(conditionPanel);
    itemLayout->addWidget(m_conditions);

    m_cataloguePanel = new QWidget(this);
    m_cataloguePanel->setObjectName(QStringLiteral("pnlZhibiao"));
    auto *catalogueLayout = new QVBoxLayout(m_cataloguePanel);
    catalogueLayout->setContentsMargins(0, 0, 0, 0);
    catalogueLayout->addWidget(new QLabel(QStringLiteral("统计指标"), m_cataloguePanel));
    catalogueLayout->addWidget(m_catalogue);
    // The catalogue pane stays hidden until showCatalogue.
    m_cataloguePanel->hide();

    m_grid = new sheet::TCell(ui, this);
    m_grid->setObjectName(QStringLiteral("CellDraw"));
    m_grid->SetAllowCopy(false);
    m_grid->SetAllowCut(false);

    auto *preview = new QPushButton(QStringLiteral("预览"), this);
    preview->setObjectName(QStringLiteral("btnPreview"));
    connect(preview, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { this->preview(); }); });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_itemPanel);
    splitter->addWidget(m_cataloguePanel);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(2, 1);
    // These are the initial pane widths; only the grid, at index 2, stretches when the window
    // resizes.
    splitter->setSizes({kItemPanelWidth, kCataloguePanelWidth, 800});

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mmDrawCell"));
    layout->setMenuBar(bar);
    layout->addWidget(splitter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(preview);
    layout->addLayout(buttons);
    buildMenus();

    connect(m_items, &QTreeWidget::currentItemChanged, this, [this] { updateEntries(); });
    connect(m_items, &QTreeWidget::itemChanged, this,
        [this](QTreeWidgetItem *item) { svc::Guarded(m_ui, [&] { itemRenamed(item); }); });
    connect(m_items, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { m_itemPopup->popup(m_items->viewport()->mapToGlobal(at)); });
    connect(m_conditions, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu;
        menu.addAction(
            QStringLiteral("删除所选的表条件"), this, [this] { svc::Guarded(m_ui, [this] { deleteCondition(); }); });
        menu.exec(m_conditions->viewport()->mapToGlobal(at));
    });
    // If cellTyped throws, approve is forced to false so the grid refuses the typed text.
    connect(m_grid, &sheet::TCell::OnEditFinish, this, [this](QString &text, bool &approve) {
        if (!svc::Guarded(m_ui, [&] { cellTyped(text, approve); }))
            approve = false;
    });
    connect(m_grid, &sheet::TCell::OnSelChanged, this, [this] { svc::Guarded(m_ui, [this] { cellSelected(); }); });
    connect(m_grid, &sheet::TCell::OnMenuStart, this,
        [this](int col, int row, int section) { svc::Guarded(m_ui, [&] { cellMenuStart(col, row, section); }); });
    connect(m_grid, &sheet::TCell::OnMenuCommand, this,
        [this](int col, int row, int id) { svc::Guarded(m_ui, [&] { cellMenuCommand(col, row, id); }); });
    resize(1200, 760);
}

TFDrawCell::~TFDrawCell() = default;

// Adds an action whose handler runs under svc::Guarded. m_entries keeps the first action for each
// text, so entry("设置表格生成参数") finds the 模板编辑 copy, not the one under 定义指标.
QAction *TFDrawCell::action(QMenu *menu, const QString &text, void (TFDrawCell::*handler)())
{
    QAction *a = menu->addAction(text);
    connect(a, &QAction::triggered, this, [this, handler] { svc::Guarded(m_ui, [&] { (this->*handler)(); }); });
    if (!m_entries.contains(text))
        m_entries.insert(text, a);
    return a;
}

// Each item entry is paired in m_itemEntries with the TItemMenuState flag that enables it. The
// popup reuses the same QAction objects as 模板编辑, so updateEntries enables or disables both at
// once.
void TFDrawCell::buildMenus()
{
    QMenuBar *bar = findChild<QMenuBar *>(QStringLiteral("mmDrawCell"));
    // Placeholder entries that only report the feature as not yet available. Unlike action(),
    // later overwrites any earlier entry of the same text.
    auto later = [this](QMenu *menu, const QString &text) {
        QAction *a = menu->addAction(text);
        connect(a, &QAction::triggered, this,
            [this, text] { m_ui.information(QStringLiteral("“%1”将在后续版本中提供。").arg(text)); });
        m_entries.insert(text, a);
    };
    using S = TItemMenuState;
    QMenu *edit = bar->addMenu(QStringLiteral("模板编辑"));
    m_itemPopup = new QMenu(this);
    const struct {
        const char *text;
        void (TFDrawCell::*handler)();
        bool S::*state;
    } itemEntries[] = {
        {"增加项目", &TFDrawCell::addItem, &S::Add},
        {"修改项目名", &TFDrawCell::renameItem, &S::Rename},
        {"删除项目", &TFDrawCell::deleteItem, &S::Delete},
        {"上移项目", &TFDrawCell::moveItemUp, &S::MoveUp},
        {"下移项目", &TFDrawCell::moveItemDown, &S::MoveDown},
        {"显示为通栏", &TFDrawCell::toggleGroup, &S::Group},
        {"项目分栏", &TFDrawCell::toggleBlock, &S::Block},
    };
    for (const auto &e : itemEntries) {
        QAction *a = action(edit, QString::fromUtf8(e.text), e.handler);
        m_itemPopup->addAction(a);
        m_itemEntries.append({a, e.state});
    }
    action(edit, QStringLiteral("设置表格生成参数"), &TFDrawCell::defineParameters);
    action(edit, QStringLiteral("保存模板"), &TFDrawCell::save);
    QAction *quit = edit->addAction(QStringLiteral("退出"));
    m_entries.insert(quit->text(), quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    m_measureMenu = bar->addMenu(QStringLiteral("定义指标"));
    action(m_measureMenu, QStringLiteral("显示树形框"), &TFDrawCell::showItemPanel);
    action(m_measureMenu, QStringLiteral("调用固定指标"), &TFDrawCell::showCatalogue);
    action(m_measureMenu, QStringLiteral("设置表格生成参数"), &TFDrawCell::defineParameters);
    // These four entries share handlers and flags with the 模板编辑 entries, so they join
    // m_itemEntries too and follow the same enablement.
    m_itemEntries.append({action(m_measureMenu, QStringLiteral("选中项目下增加项目"), &TFDrawCell::addItem), &S::Add});
    m_itemEntries.append({action(m_measureMenu, QStringLiteral("删除选中项目"), &TFDrawCell::deleteItem), &S::Delete});
    m_itemEntries.append(
        {action(m_measureMenu, QStringLiteral("选中项目不占一行(列)"), &TFDrawCell::toggleGroup), &S::Group});
    m_itemEntries.append(
        {action(m_measureMenu, QStringLiteral("从选中项目开始新列"), &TFDrawCell::toggleBlock), &S::Block});
    action(m_measureMenu, QStringLiteral("显示表条件"), &TFDrawCell::toggleConditions);
    action(m_measureMenu, QStringLiteral("删除所选表条件"), &TFDrawCell::deleteCondition);

    m_formulaMenu = bar->addMenu(QStringLiteral("定义公式"));
    later(m_formulaMenu, QStringLiteral("添加公式"));
    later(m_formulaMenu, QStringLiteral("编辑公式"));

    QMenu *print = bar->addMenu(QStringLiteral("打印/导出"));
    action(print, QStringLiteral("页面设置"), &TFDrawCell::pageSetup);
    action(print, QStringLiteral("打印预览"), &TFDrawCell::preview);
    action(print, QStringLiteral("导出Excel"), &TFDrawCell::exportExcel);
}

// Returns null for an unknown text.
QAction *TFDrawCell::entry(const QString &text) const { return m_entries.value(text); }

void TFDrawCell::Open(const QString &rptId, int dataSource)
{
    TDrawnSubTable loaded = m_store.Load(rptId);
    // The caller's data source replaces whatever was stored.
    loaded.DataSource = TDataSource(dataSource);
    m_table = std::move(loaded);
    // Ends any pending cell edit before the grid's workbook is replaced.
    m_grid->finishEditing(false);
    std::swap(m_table.Book, m_grid->workbook());
    // The swap leaves the grid's previous workbook in m_table.Book; resetting it drops that old
    // book and restores the empty-Book rule.
    m_table.Book = sheet::Workbook();
    // OpenForDrawing reaches the grid's workbook through m_table while onBook swaps them.
    onBook([this] { OpenForDrawing(m_table); });
    const bool roster = m_table.isRosterMode();
    m_grid->MoveTo(1, 1);
    m_grid->Redraw();

    // Roster mode hides the measure and formula menus and disables the conditions; fillCatalogue
    // also leaves the catalogue empty in that mode.
    m_measureMenu->menuAction()->setVisible(!roster);
    m_formulaMenu->menuAction()->setVisible(!roster);
    m_conditions->setEnabled(!roster);
    m_cataloguePanel->hide();
    m_itemPanel->show();
    fillCatalogue();
    showConditions();
    // An empty path selects the 主栏 root.
    showTree(TItemPath{});
    m_modified = false;
    setWindowTitle(kCaption);
}

void TFDrawCell::Execute() { m_ui.execWindow(*this); }

// m_measureOf holds pointers into m_measures, so it is cleared before m_measures is replaced.
// Those pointers stay valid only until the next fill.
void TFDrawCell::fillCatalogue()
{
    m_catalogue->clear();
    m_measureOf.clear();
    m_measures = m_table.isRosterMode() ? std::vector<TMeasureNode>() : ReadMeasureCatalogue(m_connection);
    std::function<void(const TMeasureNode &, QTreeWidgetItem *)> add = [&](const TMeasureNode &n,
                                                                           QTreeWidgetItem *parent) {
        auto *item =
            parent ? new QTreeWidgetItem(parent, {n.MEASURENAME}) : new QTreeWidgetItem(m_catalogue, {n.MEASURENAME});
        item->setToolTip(0, n.REMARKS);
        m_measureOf.insert(item, &n);
        for (const TMeasureNode &child : n.Children)
            add(child, item);
    };
    for (const TMeasureNode &root : m_measures)
        add(root, nullptr);
    // Only the first root is expanded, and its children start collapsed.
    if (QTreeWidgetItem *first = m_catalogue->topLevelItem(0)) {
        m_catalogue->setCurrentItem(first);
        first->setExpanded(true);
        for (int i = 0; i < first->childCount(); ++i)
            first->child(i)->setExpanded(false);
    }
}

// m_filling makes itemRenamed ignore the itemChanged signals that setFlags and setIcon emit while
// the rebuild runs.
void TFDrawCell::showTree(const std::optional<TItemPath> &select)
{
    m_filling = true;
    m_items->clear();
    const QIcon blockIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    std::function<void(const std::vector<TDrawItem> &, QTreeWidgetItem *)> add =
        [&](const std::vector<TDrawItem> &items, QTreeWidgetItem *parent) {
            for (const TDrawItem &i : items) {
                auto *node = new QTreeWidgetItem(parent, {i.NEWNAME});
                node->setFlags(node->flags() | Qt::ItemIsEditable);
                if (i.startsBlock())
                    node->setIcon(0, blockIcon);
                add(i.Children, node);
            }
        };
    // Top-level item 0 is 主栏 (RowItems) and item 1 is 宾栏 (ColumnItems); treeItem and pathOf depend
    // on this order.
    for (const auto &[caption, items] : {std::pair{QStringLiteral("主栏"), &m_table.RowItems},
             std::pair{QStringLiteral("宾栏"), &m_table.ColumnItems}}) {
        auto *root = new QTreeWidgetItem(m_items, {caption});
        add(*items, root);
    }
    m_items->expandAll();
    m_filling = false;
    // A path that no longer exists gives null, which leaves no current item.
    m_items->setCurrentItem(treeItem(select.value_or(TItemPath{})));
    updateEntries();
}

void TFDrawCell::showConditions()
{
    m_conditions->clear();
    for (const TTableCondition &c : m_table.Conditions) {
        auto *row = new QListWidgetItem(c.Caption, m_conditions);
        row->setToolTip(c.NOTE);
    }
}

// Walks child indices down from the root. For example, Root Columns with Indices {2, 0} is the
// first child of the third child of 宾栏. An index past the end gives null.
QTreeWidgetItem *TFDrawCell::treeItem(const TItemPath &path) const
{
    QTreeWidgetItem *item = m_items->topLevelItem(path.Root == TItemRoot::Rows ? 0 : 1);
    for (int index : path.Indices) {
        if (!item || index >= item->childCount())
            return nullptr;
        item = item->child(index);
    }
    return item;
}

// Prepends each child index while climbing toward the top. The top-level item then sets the root,
// and any item not at index 1, null included, counts as Rows.
TItemPath TFDrawCell::pathOf(const QTreeWidgetItem *item) const
{
    TItemPath path;
    while (item && item->parent()) {
        path.Indices.insert(path.Indices.begin(), item->parent()->indexOfChild(const_cast<QTreeWidgetItem *>(item)));
        item = item->parent();
    }
    path.Root =
        m_items->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) == 1 ? TItemRoot::Columns : TItemRoot::Rows;
    return path;
}

std::optional<TItemPath> TFDrawCell::selectedPath() const
{
    if (!m_items->currentItem())
        return std::nullopt;
    return pathOf(m_items->currentItem());
}

void TFDrawCell::updateEntries()
{
    const auto path = selectedPath();
    // Each action is enabled by reading, through a member pointer, the flag it was paired with in
    // buildMenus.
    const TItemMenuState state = path ? TItemTree(m_table).MenuState(*path) : TItemMenuState{};
    for (const auto &[action, flag] : m_itemEntries)
        action->setEnabled(state.*flag);
}

void TFDrawCell::markModified()
{
    m_modified = true;
    setWindowTitle(kCaption + u'*');
}

// Rebuilds the grid's workbook from m_table through DrawSubTable, then returns to sheet 0 at cell
// (1, 1).
void TFDrawCell::redraw()
{
    m_grid->finishEditing(false);
    onBook([this] { DrawSubTable(m_table, *m_measure); });
    m_grid->workbook().SetCurrentSheet(0);
    m_grid->MoveTo(1, 1);
    m_grid->Redraw();
}

// This is the common tail of model edits: mark unsaved, redraw from m_table, then rebuild the tree
// with select as the current item so the menu state matches the new model.
void TFDrawCell::changed(const std::optional<TItemPath> &select)
{
    markModified();
    redraw();
    showTree(select);
}

void TFDrawCell::addItem()
{
    const auto path = selectedPath();
    if (!path)
        return;
    // A nullopt result means nothing was added, so nothing is redrawn.
    if (const auto added = TItemTree(m_table).AddItem(*path))
        changed(added);
}

void TFDrawCell::renameItem()
{
    const auto path = selectedPath();
    // Roots cannot be renamed. The edit commits through itemChanged into itemRenamed.
    if (path && !path->isRoot())
        m_items->editItem(m_items->currentItem());
}

// Runs on every itemChanged, so it skips rebuilds and unchanged captions. A refused rename
// rebuilds the tree to bring back the old caption and rethrows so svc::Guarded reports it. A
// successful rename rewrites only the item's cell text instead of redrawing the grid.
void TFDrawCell::itemRenamed(QTreeWidgetItem *item)
{
    if (m_filling)
        return;
    const TItemPath path = pathOf(item);
    TItemTree tree(m_table);
    const TDrawItem *drawn = tree.At(path);
    if (!drawn || drawn->NEWNAME == item->text(0))
        return;
    try {
        tree.Rename(path, item->text(0));
    } catch (const TTemplateRefusal &) {
        showTree(path); // the old caption again
        throw;
    }
    // WriteItemText needs the live workbook, so it runs inside onBook.
    onBook([&] { WriteItemText(m_table.Book, drawn->CONID, drawn->NEWNAME); });
    m_grid->Redraw();
    markModified();
}

void TFDrawCell::deleteItem()
{
    const auto path = selectedPath();
    if (!path || path->isRoot())
        return;
    TItemTree(m_table).Delete(*path);
    // After a deletion the parent of the removed item is selected.
    changed(path->parent());
}

void TFDrawCell::moveItemUp()
{
    const auto path = selectedPath();
    if (const auto moved = path ? TItemTree(m_table).MoveUp(*path) : std::nullopt)
        changed(moved);
}

void TFDrawCell::moveItemDown()
{
    const auto path = selectedPath();
    if (const auto moved = path ? TItemTree(m_table).MoveDown(*path) : std::nullopt)
        changed(moved);
}

void TFDrawCell::toggleGroup()
{
    const auto path = selectedPath();
    // The Group flag is checked here as well, so the toggle is refused for an item whose menu
    // state disallows it even when the action fires.
    if (!path || !TItemTree(m_table).MenuState(*path).Group)
        return;
    TItemTree(m_table).ToggleGroup(*path);
    changed(path);
}

void TFDrawCell::toggleBlock()
{
    const auto path = selectedPath();
    // The same guard applies for Block.
    if (!path || !TItemTree(m_table).MenuState(*path).Block)
        return;
    TItemTree(m_table).ToggleBlock(*path);
    changed(path);
}

void TFDrawCell::dropMeasure(QTreeWidgetItem *measure, QTreeWidgetItem *target)
{
    const TMeasureNode *node = m_measureOf.value(measure);
    if (!node || !target)
        return;
    // The target path decides where the measure goes; a nullopt result means the tree refused it.
    if (const auto added = TItemTree(m_table).AddMeasure(pathOf(target), *node))
        changed(added);
}

void TFDrawCell::dropItem(QTreeWidgetItem *from, QTreeWidgetItem *target)
{
    if (!from || !target)
        return;
    if (const auto moved = TItemTree(m_table).MoveItem(pathOf(from), pathOf(target)))
        changed(moved);
}

// The dragged row is taken to be the source widget's current item, and the target is the tree item
// under the drop point. dropMeasure and dropItem ignore a null target.
void TFDrawCell::dropOnTree(const QString &source, const QPoint &at)
{
    const bool measure = source == m_catalogue->objectName();
    QTreeWidgetItem *target = m_items->itemAt(at);
    QTreeWidgetItem *dragged = measure ? m_catalogue->currentItem() : m_items->currentItem();
    svc::Guarded(m_ui, [&] {
        if (measure)
            dropMeasure(dragged, target);
        else
            dropItem(dragged, target);
    });
}

void TFDrawCell::dropCondition(QTreeWidgetItem *measure)
{
    const TMeasureNode *node = m_measureOf.value(measure);
    // A null node or a false result from AddTableCondition leaves the views untouched.
    if (!node || !TItemTree(m_table).AddTableCondition(*node))
        return;
    showConditions();
    changed(selectedPath());
}

void TFDrawCell::deleteCondition()
{
    const int row = m_conditions->currentRow();
    if (row < 0)
        return;
    // The list row equals the index in m_table.Conditions because showConditions adds the
    // conditions in order.
    TItemTree(m_table).DeleteTableCondition(row);
    showConditions();
    changed(selectedPath());
}

void TFDrawCell::toggleConditions()
{
    m_conditions->setFixedHeight(
        m_conditions->maximumHeight() > kConditionsHidden ? kConditionsHidden : kConditionsShown);
}

bool TFDrawCell::formulasMayBeEdited()
{
    // Asks only when the sub-table already has check rules; without them, editing proceeds at
    // once.
    return !TSubTableStore(m_connection).HasCheckRules(m_table.RptId)
        || m_ui.askYesNo(QStringLiteral("此表已经定义了一些计算公式及校核公式,如果重新编辑表结构,"
                                        "可能会造成已设置公式不再正确(需要重新设置), 是否要编辑？"));
}

void TFDrawCell::showItemPanel()
{
    if (!formulasMayBeEdited())
        return;
    m_itemPanel->show();
    // The fixed width keeps the splitter from resizing the pane.
    m_itemPanel->setFixedWidth(kItemPanelWidth);
}

void TFDrawCell::showCatalogue()
{
    if (!formulasMayBeEdited())
        return;
    m_itemPanel->show();
    m_itemPanel->setFixedWidth(kItemPanelWidth);
    m_cataloguePanel->show();
    m_cataloguePanel->setFixedWidth(kCataloguePanelWidth);
}

void TFDrawCell::defineParameters()
{
    TFDrawCellDefine dialog(this);
    dialog.setParams(m_table.Params);
    if (m_ui.execWindow(dialog) != QDialog::Accepted)
        return;
    // The result is written back and the grid redrawn only when the dialog is accepted.
    m_table.Params = dialog.params(m_table.Params);
    changed(selectedPath());
}

// Copies the grid's workbook into m_table only for the store call. Drop empties it again even if
// Save throws, so the grid keeps the only live book. The modified flags clear only after Save
// returns normally.
void TFDrawCell::save()
{
    // Ends any pending cell edit before the workbook is copied.
    m_grid->finishEditing(true);
    {
        BusyCursor busy;
        m_table.Book = m_grid->workbook();
        struct Drop {
            sheet::Workbook &book;
            ~Drop() { book = sheet::Workbook(); }
        } drop{m_table.Book};
        m_store.Save(m_table);
    }
    m_grid->workbook().ClearModified();
    m_modified = false;
    setWindowTitle(kCaption);
}

void TFDrawCell::pageSetup() { m_grid->PageSetupDialog(); }

void TFDrawCell::preview()
{
    m_grid->SetCurrentSheet(0);
    m_grid->SetPrintScope(1);
    m_grid->PrintPreview();
}

void TFDrawCell::exportExcel()
{
    // The default file name is the template title plus .xlsx in the home directory. The last two
    // texts are the success and failure messages; the failure one has a %1 placeholder.
    sheet::ExportExcelAsked(m_ui,
        {QStringLiteral("导出Excel"), QDir::home().filePath(m_table.Params.Title + QStringLiteral(".xlsx")),
            QStringLiteral("Excel电子表格(*.xlsx)"), QStringLiteral("导出EXCEL文件成功！"),
            QStringLiteral("导出EXCEL文件失败！%1")},
        [this](const QString &fileName) { m_grid->ExportExcel(fileName); });
}

// Only sheet 0 holds the drawn template; typing on other sheets leaves approve untouched. On sheet
// 0, TypeOver updates the model and the live book inside onBook, and the tree is rebuilt to match.
void TFDrawCell::cellTyped(QString &text, bool &approve)
{
    if (m_grid->CurrentSheet() != 0)
        return;
    const int col = m_grid->CurrentColumn();
    const int row = m_grid->CurrentRow();
    onBook([&] { TItemTree(m_table).TypeOver(col, row, text); });
    approve = true;
    markModified();
    showTree(selectedPath());
}

void TFDrawCell::cellSelected()
{
    if (m_grid->CurrentSheet() != 0)
        return;
    // Sheet 0 cell notes hold the CONID of the item drawn there. A note with no matching item
    // leaves the tree selection unchanged.
    const QString note = m_grid->workbook().CellNote(m_grid->CurrentColumn(), m_grid->CurrentRow(), 0);
    if (const auto path = TItemTree(m_table).FindConid(note))
        m_items->setCurrentItem(treeItem(*path));
}

// Builds the grid's context menu for each section and sheet: a rename entry for the sheet tab,
// formatting entries on sheet 1, and on sheet 0 either period choices or group and block toggles
// for an item cell. Other sheets get no entries.
void TFDrawCell::cellMenuStart(int col, int row, int section)
{
    using sheet::TCell;
    if (section == TCell::MenuSheetTab) {
        m_grid->AddMenuItem(RenameSheet, QStringLiteral("重命名(&R)..."), TCell::ItemNormal);
        return;
    }
    const sheet::Workbook &book = m_grid->workbook();
    const int sheet = m_grid->CurrentSheet();
    if (sheet == 1) {
        m_grid->AddMenuItem(CellFormat, QStringLiteral("单元格格式(&D)..."), TCell::ItemNormal);
        m_grid->AddMenuItem(MergeSelection, QStringLiteral("组合单元格(&Z)"), TCell::ItemNormal);
        m_grid->AddMenuItem(UnmergeSelection, QStringLiteral("拆分单元格(&C)"), TCell::ItemNormal);
        return;
    }
    if (sheet != 0)
        return;
    // A click anywhere in a merged heading means the heading.
    const sheet::CellRange merged = book.MergedRange(col, row, 0);
    const QString note = book.CellNote(merged.Col1, merged.Row1, 0);
    // The cell whose note is "&D" holds the reporting period, and its entries tick the current
    // choice.
    if (note == QLatin1String("&D")) {
        auto tick = [this](TPeriodChoice c) { return m_table.Period == c ? TCell::ItemTicked : TCell::ItemNormal; };
        m_grid->AddMenuItem(NoPeriod, QStringLiteral("无报告期显示"), tick(TPeriodChoice::None));
        m_grid->AddMenuItem(PeriodEnd, QStringLiteral("显示报告期截至日期"), tick(TPeriodChoice::End));
        m_grid->AddMenuItem(PeriodBeginEnd, QStringLiteral("显示报告期起止日期"), tick(TPeriodChoice::BeginEnd));
        return;
    }
    TItemTree tree(m_table);
    const auto path = tree.FindConid(note);
    if (!path)
        return;
    const TDrawItem *item = tree.At(*path);
    const TItemMenuState state = tree.MenuState(*path);
    m_grid->AddMenuItem(CellGroup, QStringLiteral("显示为通栏"),
        !state.Group          ? TCell::ItemDisabled
            : item->isGroup() ? TCell::ItemTicked
                              : TCell::ItemNormal);
    // Block applies only to row items, so column item cells get no 项目分栏 entry.
    if (path->Root == TItemRoot::Rows)
        m_grid->AddMenuItem(CellBlock, QStringLiteral("项目分栏"),
            !state.Block              ? TCell::ItemDisabled
                : item->startsBlock() ? TCell::ItemTicked
                                      : TCell::ItemNormal);
}

// On sheet 0 the clicked cell is moved to the top-left of its merged range, where the notes and
// text live. Cases that break end with a redraw and markModified. Group and block go through
// changed instead, and cancelled or unknown commands return without marking.
void TFDrawCell::cellMenuCommand(int col, int row, int id)
{
    sheet::Workbook &book = m_grid->workbook();
    if (book.CurrentSheet() == 0) {
        const sheet::CellRange merged = book.MergedRange(col, row, 0);
        col = merged.Col1;
        row = merged.Row1;
    }
    switch (id) {
    case RenameSheet: {
        const auto label = askSheetLabel(m_ui, this, book.SheetLabel(book.CurrentSheet()));
        if (!label)
            return;
        if (label->isEmpty()) {
            m_ui.information(QStringLiteral("页签不可以为空，请输入"));
            return;
        }
        m_grid->SetSheetLabel(book.CurrentSheet(), *label);
        break;
    }
    case NoPeriod:
    case PeriodEnd:
    case PeriodBeginEnd: {
        const TPeriodChoice choice = id == NoPeriod ? TPeriodChoice::None
            : id == PeriodEnd                       ? TPeriodChoice::End
                                                    : TPeriodChoice::BeginEnd;
        book.SetCellText(col, row, 0, PeriodText(choice));
        m_table.Period = choice;
        // The period cell's column is stored with the choice.
        m_table.PeriodColumn = col;
        break;
    }
    case CellGroup:
    case CellBlock: {
        const auto path = TItemTree(m_table).FindConid(book.CellNote(col, row, 0));
        if (!path)
            return;
        if (id == CellGroup)
            TItemTree(m_table).ToggleGroup(*path);
        else
            TItemTree(m_table).ToggleBlock(*path);
        changed(path);
        return;
    }
    case CellFormat:
        m_grid->CellFormatDialog();
        break;
    case MergeSelection: {
        const sheet::CellRange r = m_grid->SelectedRange();
        book.MergeCells(r.Col1, r.Row1, r.Col2, r.Row2, book.CurrentSheet());
        break;
    }
    case UnmergeSelection: {
        const sheet::CellRange r = m_grid->SelectedRange();
        book.UnmergeCells(r.Col1, r.Row1, r.Col2, r.Row2, book.CurrentSheet());
        break;
    }
    default:
        return;
    }
    m_grid->Redraw();
    markModified();
}

bool TFDrawCell::confirmClose()
{
    // Returns true when the window may close. With nothing modified, it closes without asking.
    if (!m_modified)
        return true;
    // Answering no closes the window without saving.
    if (!m_ui.askYesNo(QStringLiteral("是否要对模板进行保存？")))
        return true;
    // A failed save keeps the window open with its changes.
    return svc::Guarded(m_ui, [this] { save(); });
}

void TFDrawCell::reject()
{
    // Closing the window, Escape and "退出" all come here.
    if (!confirmClose())
        return;
    // Resets the state so a later Open starts with the catalogue hidden and a plain title.
    m_cataloguePanel->hide();
    m_modified = false;
    setWindowTitle(kCaption);
    QDialog::reject();
}

} // namespace reports
