/*
 * Browses the measure catalog: a category tree on the left, with the selected category's measures
 * and the selected measure's details on the right. Only the User set can be edited; for other sets
 * the toolbar is hidden and its actions disabled. Requery rebuilds the tree and keeps the current
 * category. showMeasures reloads m_rows and the list, and showMeasure fills the read-only details
 * from m_rows. The edit handlers open TFrmCategory or TFrmNewMeasure, then refresh through these.
 */
#include "query/ui/FrmMainMeasure.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "query/ui/FrmCategory.h"
#include "query/ui/FrmNewMeasure.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace query {

namespace {
// Tree nodes carry the category's MeasureId under this role.
constexpr int kIdRole = Qt::UserRole;
} // namespace

TFrmMainMeasure::TFrmMainMeasure(db::Connection &connection, IUiService &ui, meta::TCustomStructure &views,
    const IOperatorTexts &texts, TMeasureSet set, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_views(views), m_texts(texts), m_set(set),
      m_catalog(connection)
{
    const bool editing = set == TMeasureSet::User;
    setObjectName(QStringLiteral("FrmMainMeasure"));
    setWindowTitle(editing ? QStringLiteral("设定指标") : QStringLiteral("查看固定指标"));
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbMeasure"));
    // Every toolbar action runs its handler through svc::Guarded with m_ui. The handler pointer is
    // captured by value, so it outlives this constructor.
    auto action = [&](const char *name, const QString &text, void (TFrmMainMeasure::*handler)()) {
        QAction *a = m_toolBar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(editing);
        connect(a, &QAction::triggered, this, [this, handler] { svc::Guarded(m_ui, [&] { (this->*handler)(); }); });
    };
    action("actNewCategory", QStringLiteral("新建指标集"), &TFrmMainMeasure::newCategory);
    action("actEditCategory", QStringLiteral("修改指标集"), &TFrmMainMeasure::editCategory);
    action("actDeleteCategory", QStringLiteral("删除指标集"), &TFrmMainMeasure::deleteCategory);
    m_toolBar->addSeparator();
    action("actNewMeasure", QStringLiteral("新建指标"), &TFrmMainMeasure::newMeasure);
    action("actEditMeasure", QStringLiteral("修改指标"), &TFrmMainMeasure::editMeasure);
    action("actDeleteMeasure", QStringLiteral("删除指标"), &TFrmMainMeasure::deleteMeasure);
    m_toolBar->setVisible(editing);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvCategory"));
    m_tree->setHeaderLabel(QStringLiteral("指标集"));
    m_measures = new QListWidget(this);
    m_measures->setObjectName(QStringLiteral("lvMeasure"));
    auto readOnly = [this](const char *name) {
        auto *edit = new QPlainTextEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        return edit;
    };
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtMeasureName"));
    m_name->setReadOnly(true);
    m_remarks = readOnly("memRemarks");
    m_condition = readOnly("memSQL");
    m_description = readOnly("memChinese");
    auto *details = new QWidget(this);
    auto *form = new QFormLayout(details);
    form->addRow(QStringLiteral("指标名称"), m_name);
    form->addRow(QStringLiteral("指标说明"), m_remarks);
    form->addRow(QStringLiteral("SQL条件"), m_condition);
    form->addRow(QStringLiteral("中文条件"), m_description);
    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(m_measures);
    right->addWidget(details);
    auto *split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(right);
    split->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_toolBar);
    layout->addWidget(split, 1);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { svc::Guarded(m_ui, [this] { showMeasures(); }); });
    connect(m_measures, &QListWidget::currentRowChanged, this, [this] { showMeasure(); });
    // Double-click editing is connected only for the editable set.
    if (editing)
        connect(m_measures, &QListWidget::itemDoubleClicked, this,
            [this] { svc::Guarded(m_ui, [this] { editMeasure(); }); });
    resize(860, 560);
    // Fills the tree before the dialog opens, so the first category and its measures are shown.
    Requery();
}

void TFrmMainMeasure::Execute() { m_ui.execWindow(*this); }

void TFrmMainMeasure::Requery()
{
    // The current category's id is read before the tree is cleared, so the same category can be
    // selected again after the rebuild.
    const QString keep = currentCategory();
    m_tree->clear();
    std::map<QString, QTreeWidgetItem *> nodes;
    const std::vector<TMeasureRow> categories = m_catalog.Categories(m_set);
    // Parents may come after their children in SORTID order: place in passes.
    std::vector<const TMeasureRow *> waiting;
    for (const TMeasureRow &row : categories)
        waiting.push_back(&row);
    // Each pass places every waiting row whose parent is already a node; rows with an empty
    // ParentId become top-level. Example: with rows B (parent A) then A, pass one skips B and
    // places A, and pass two places B. A row whose parent never appears stays out of the tree,
    // since the loop stops after a pass that places nothing.
    for (bool placed = true; placed && !waiting.empty();) {
        placed = false;
        for (auto it = waiting.begin(); it != waiting.end();) {
            const TMeasureRow &row = **it;
            auto parent = nodes.find(row.ParentId);
            if (!row.ParentId.isEmpty() && parent == nodes.end()) {
                ++it;
                continue;
            }
            auto *node = parent == nodes.end() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parent->second);
            node->setText(0, row.MeasureName);
            node->setToolTip(0, row.Remarks);
            node->setData(0, kIdRole, row.MeasureId);
            nodes[row.MeasureId] = node;
            it = waiting.erase(it);
            placed = true;
        }
    }
    m_tree->expandAll();
    // With no remembered category, the first top-level node is selected.
    if (!keep.isEmpty())
        selectCategory(keep);
    else if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    // Called explicitly so the measure list is refreshed even when the selection did not change,
    // for example when the tree is empty.
    showMeasures();
}

QString TFrmMainMeasure::currentCategory() const
{
    return m_tree->currentItem() ? m_tree->currentItem()->data(0, kIdRole).toString() : QString();
}

QString TFrmMainMeasure::currentMeasure() const
{
    const int row = m_measures->currentRow();
    // m_rows and the list widget are filled in the same order, so the row number indexes m_rows.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].MeasureId : QString();
}

void TFrmMainMeasure::selectCategory(const QString &id)
{
    // With no match the selection stays as it was.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kIdRole).toString() == id)
            m_tree->setCurrentItem(*it);
}

void TFrmMainMeasure::selectMeasure(const QString &id)
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].MeasureId == id)
            m_measures->setCurrentRow(int(i));
}

void TFrmMainMeasure::showMeasures()
{
    m_rows = currentCategory().isEmpty() ? std::vector<TMeasureRow>{} : m_catalog.Measures(currentCategory());
    m_measures->clear();
    for (const TMeasureRow &row : m_rows)
        m_measures->addItem(row.MeasureName);
    // Selecting the first row fills the details through currentRowChanged. The explicit
    // showMeasure also clears them when the category has no measures.
    if (!m_rows.empty())
        m_measures->setCurrentRow(0);
    showMeasure();
}

void TFrmMainMeasure::showMeasure()
{
    const int row = m_measures->currentRow();
    // An out-of-range row shows an empty TMeasureRow, blanking every field.
    const TMeasureRow shown = row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : TMeasureRow{};
    m_name->setText(shown.MeasureName);
    m_remarks->setPlainText(shown.Remarks);
    m_condition->setPlainText(shown.Condition);
    m_description->setPlainText(shown.Description);
}

void TFrmMainMeasure::newCategory()
{
    // The new category goes under the current one, or gets an empty parent when none is selected.
    TFrmCategory editor(m_connection, m_ui, {}, currentCategory(), this);
    if (editor.Execute()) {
        Requery();
        // Requery keeps the old selection, so the new category is then selected by the id the
        // editor stored.
        selectCategory(editor.Id());
    }
}

void TFrmMainMeasure::editCategory()
{
    const TMeasureRow row = m_catalog.Find(currentCategory());
    // Refuses when nothing is selected, and for a root category, one with an empty ParentId.
    if (row.MeasureId.isEmpty() || row.ParentId.isEmpty()) {
        m_ui.information(QStringLiteral("请选择要修改的指标集！注：根结点[统计指标]不能修改！"));
        return;
    }
    TFrmCategory editor(m_connection, m_ui, row.MeasureId, row.ParentId, this);
    if (editor.Execute())
        Requery();
}

void TFrmMainMeasure::deleteCategory()
{
    const TMeasureRow row = m_catalog.Find(currentCategory());
    if (row.MeasureId.isEmpty()) {
        m_ui.information(QStringLiteral("请选择要删除的指标集！"));
        return;
    }
    // This check runs before the question, so if it throws the user is never asked.
    m_catalog.CheckCategoryDeletable(row.MeasureId);
    if (!m_ui.askOkCancel(QStringLiteral("确定要删除指标集：[%1] 吗？").arg(row.MeasureName)))
        return;
    try {
        m_catalog.DeleteCategory(row.MeasureId);
    } catch (const db::Error &error) {
        m_ui.information(QStringLiteral("删除失败，请检查数据库连接情况！\n") + error.message());
        return;
    }
    // Clearing the selection makes Requery select the first top-level node instead of looking for
    // the deleted id.
    m_tree->setCurrentItem(nullptr);
    Requery();
}

void TFrmMainMeasure::newMeasure()
{
    const QString category = currentCategory();
    // Checked on the current category, which may be empty, before the editor opens.
    m_catalog.CheckMeasurePlace(category);
    TFrmNewMeasure editor(m_connection, m_ui, m_views, m_texts, this);
    // true with the category means a new measure there; the draft's id selects it after the list
    // is reloaded.
    if (editor.Execute(true, category)) {
        showMeasures();
        selectMeasure(editor.Draft().MeasureId);
    }
}

void TFrmMainMeasure::editMeasure()
{
    const QString id = currentMeasure();
    if (id.isEmpty()) {
        m_ui.information(QStringLiteral("请选择要修改的指标！"));
        return;
    }
    TFrmNewMeasure editor(m_connection, m_ui, m_views, m_texts, this);
    if (editor.Execute(false, id)) {
        showMeasures();
        selectMeasure(id);
    }
}

void TFrmMainMeasure::deleteMeasure()
{
    const QString id = currentMeasure();
    if (id.isEmpty()) {
        m_ui.information(QStringLiteral("请选择要删除的指标！"));
        return;
    }
    // The name is read before deletion, for the question and the success message.
    const QString name = m_catalog.Find(id).MeasureName;
    if (!m_ui.askOkCancel(QStringLiteral("确定要删除指标：%1 吗？").arg(name)))
        return;
    try {
        m_catalog.DeleteMeasure(id);
    } catch (const db::Error &error) {
        m_ui.information(QStringLiteral("删除失败，请检查数据库连接情况！\n") + error.message());
        return;
    }
    m_ui.information(QStringLiteral("指标：%1 删除成功！").arg(name));
    showMeasures();
}

} // namespace query
