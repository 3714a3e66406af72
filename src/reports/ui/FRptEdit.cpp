/*
 * Lists report classes on the left and the sub-tables of the current class on the right, each row
 * keeping its id under kIdRole so lookups do not depend on the shown text. Changing the current
 * class reloads the sub-table list, and Requery reloads both lists while trying to keep the class
 * that was current. The buttons open the class dialog, the sub-table dialog, the drawing window
 * for template type 0, or the report run. The report run asks for unit and period, then a target
 * file, then fills and exports the workbook. Button clicks and class changes run their work
 * through svc::Guarded.
 */
#include "reports/ui/FRptEdit.h"

#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/UiService.h"
#include "reports/ui/FAddNewRpt.h"
#include "reports/ReportRunner.h"
#include "reports/ui/FDrawCell.h"
#include "platform/ui/DialogVisibility.h"
#include "reports/ui/FReportRun.h"
#include "reports/ui/FrmAddRptModel.h"
#include "sheet/ui/WorkbookPdf.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {
// Ids sit in column 0 under this role, apart from the shown text columns.
constexpr int kIdRole = Qt::UserRole;
} // namespace

TFRptEdit::TFRptEdit(db::Connection &connection, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_store(connection)
{
    setObjectName(QStringLiteral("FRptEdit"));
    setWindowTitle(QStringLiteral("设计报表模板"));
    // Makes a two-column flat list whose last column stretches.
    auto list = [this](const char *name, const QString &first, const QString &second) {
        auto *tree = new QTreeWidget(this);
        tree->setObjectName(QString::fromLatin1(name));
        tree->setRootIsDecorated(false);
        tree->setHeaderLabels({first, second});
        tree->header()->setStretchLastSection(true);
        return tree;
    };
    m_classes = list("lvTemplateClass", QStringLiteral("报表编号"), QStringLiteral("报表名称"));
    m_subTables = list("lvTemplate", QStringLiteral("子表编号"), QStringLiteral("子表名称"));
    // The sub-table list gets a third column for the kind, so its header labels are set again with
    // three entries.
    m_subTables->setColumnCount(3);
    m_subTables->setHeaderLabels({QStringLiteral("子表编号"), QStringLiteral("子表名称"), QStringLiteral("类型")});

    // Takes a pointer to a member handler so each button calls its own slot on this dialog through
    // svc::Guarded.
    auto button = [this](QBoxLayout *row, const char *name, const QString &text, void (TFRptEdit::*handler)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, handler] { svc::Guarded(m_ui, [&] { (this->*handler)(); }); });
        row->addWidget(b);
    };
    auto *classButtons = new QHBoxLayout;
    button(classButtons, "BitBtn1", QStringLiteral("新  增"), &TFRptEdit::newClass);
    button(classButtons, "BitBtn3", QStringLiteral("编  辑"), &TFRptEdit::editClass);
    button(classButtons, "BitBtn2", QStringLiteral("删  除"), &TFRptEdit::deleteClass);
    auto *tableButtons = new QHBoxLayout;
    button(tableButtons, "btnAddSon", QStringLiteral("新增子表"), &TFRptEdit::newSubTable);
    button(tableButtons, "btnModiAttribute", QStringLiteral("修改名称"), &TFRptEdit::changeSubTable);
    button(tableButtons, "btnDelSon", QStringLiteral("删除子表"), &TFRptEdit::deleteSubTable);
    button(tableButtons, "btnEditSon", QStringLiteral("编辑子表"), &TFRptEdit::editSubTable);
    button(tableButtons, "btnRunReport", QStringLiteral("生成报表"), &TFRptEdit::runReport);
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Closing accepts the dialog rather than rejecting it.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    tableButtons->addWidget(close);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_classes, 0, 0);
    layout->addWidget(m_subTables, 0, 1);
    layout->addLayout(classButtons, 1, 0);
    layout->addLayout(tableButtons, 1, 1);
    layout->setColumnStretch(1, 2);
    connect(
        m_classes, &QTreeWidget::currentItemChanged, this, [this] { svc::Guarded(m_ui, [this] { showSubTables(); }); });
    resize(900, 520);
    // Fills both lists at once, so the dialog shows data as soon as it is built.
    Requery();
}

TFRptEdit::~TFRptEdit() = default;

void TFRptEdit::Execute() { m_ui.execWindow(*this); }

void TFRptEdit::Requery()
{
    // The current class id is remembered before the clear so the same class can be selected again
    // after the reload; if it is gone, the first class is taken.
    const QString keep = currentClass();
    m_classes->clear();
    for (const TTemplateClass &c : m_store.Classes()) {
        auto *item = new QTreeWidgetItem(m_classes, {c.ClassId, c.Name});
        item->setData(0, kIdRole, c.ClassId);
    }
    if (!keep.isEmpty())
        selectClass(keep);
    if (!m_classes->currentItem() && m_classes->topLevelItemCount() > 0)
        m_classes->setCurrentItem(m_classes->topLevelItem(0));
    // Called explicitly so the sub-table list matches the class list even when no current-item
    // change is signalled, such as when the class list is empty.
    showSubTables();
}

void TFRptEdit::showSubTables()
{
    m_subTables->clear();
    // With no current class, the sub-table list stays empty.
    if (currentClass().isEmpty())
        return;
    for (const TSubTable &t : m_store.SubTables(currentClass())) {
        auto *item = new QTreeWidgetItem(m_subTables, {t.Number, t.Name, t.KindText()});
        item->setData(0, kIdRole, t.RptId);
    }
    // The first sub-table becomes current, so the sub-table buttons have a target without a click.
    if (m_subTables->topLevelItemCount() > 0)
        m_subTables->setCurrentItem(m_subTables->topLevelItem(0));
}

QString TFRptEdit::currentClass() const
{
    return m_classes->currentItem() ? m_classes->currentItem()->data(0, kIdRole).toString() : QString();
}

QString TFRptEdit::currentSubTable() const
{
    return m_subTables->currentItem() ? m_subTables->currentItem()->data(0, kIdRole).toString() : QString();
}

void TFRptEdit::selectClass(const QString &classId)
{
    // Every row is checked. When several share the id, the last one becomes current; when none
    // matches, the current row stays as it was.
    for (int i = 0; i < m_classes->topLevelItemCount(); ++i)
        if (m_classes->topLevelItem(i)->data(0, kIdRole).toString() == classId)
            m_classes->setCurrentItem(m_classes->topLevelItem(i));
}

void TFRptEdit::selectSubTable(const QString &rptId)
{
    for (int i = 0; i < m_subTables->topLevelItemCount(); ++i)
        if (m_subTables->topLevelItem(i)->data(0, kIdRole).toString() == rptId)
            m_subTables->setCurrentItem(m_subTables->topLevelItem(i));
}

void TFRptEdit::newClass()
{
    TFrmAddRptModel dialog(m_connection, m_ui, {}, this);
    if (dialog.Execute()) {
        Requery();
        // The class number comes from the dialog's saved class, so the new class is selected after
        // the reload.
        selectClass(dialog.Saved().ClassId);
    }
}

void TFRptEdit::editClass()
{
    if (currentClass().isEmpty()) {
        m_ui.information(QStringLiteral("请选择要编辑的套表！"));
        return;
    }
    TFrmAddRptModel dialog(m_connection, m_ui, currentClass(), this);
    if (dialog.Execute())
        Requery();
}

void TFRptEdit::deleteClass()
{
    if (m_classes->topLevelItemCount() == 0) {
        m_ui.information(QStringLiteral("没有套表可删除！请先增加套表！"));
        return;
    }
    if (currentClass().isEmpty()) {
        m_ui.information(QStringLiteral("请选择要删除的套表！再进行删除操作！"));
        return;
    }
    // Column 1 holds the class name, which the confirmation shows.
    const QString name = m_classes->currentItem()->text(1);
    if (!m_ui.askOkCancel(QStringLiteral("确定要删除套表：[ %1 ]吗？").arg(name)))
        return;
    try {
        // On success the store's returned message is shown; a refusal shows its own message and
        // leaves the lists untouched.
        m_ui.information(m_store.DeleteClass(currentClass()));
    } catch (const TTemplateRefusal &refusal) {
        m_ui.information(refusal.message());
        return;
    }
    // Clearing the current row first makes Requery find no kept id, so it selects the first
    // remaining class instead of looking for the deleted one.
    m_classes->setCurrentItem(nullptr);
    Requery();
}

void TFRptEdit::newSubTable()
{
    if (currentClass().isEmpty()) {
        m_ui.information(QStringLiteral("请选择新增的子表所在的套表！"));
        return;
    }
    TFAddNewRpt dialog(m_connection, m_ui, currentClass(), {}, this);
    if (dialog.Execute()) {
        showSubTables();
        selectSubTable(dialog.SavedId());
    }
}

void TFRptEdit::changeSubTable()
{
    if (currentSubTable().isEmpty()) {
        m_ui.information(QStringLiteral("请选择要修改的子表！"));
        return;
    }
    // Passing the current sub-table id opens the dialog on that sub-table rather than on a new
    // one.
    TFAddNewRpt dialog(m_connection, m_ui, currentClass(), currentSubTable(), this);
    if (dialog.Execute()) {
        showSubTables();
        selectSubTable(dialog.SavedId());
    }
}

void TFRptEdit::deleteSubTable()
{
    const QString id = currentSubTable();
    if (id.isEmpty()) {
        m_ui.information(QStringLiteral("请选择要删除的子表！"));
        return;
    }
    // The confirmation names the sub-table by its id, not its name.
    if (!m_ui.askOkCancel(QStringLiteral("确定要删除子表模板:[ %1 ]吗？").arg(id)))
        return;
    m_store.DeleteSubTable(id);
    showSubTables();
}

void TFRptEdit::editSubTable()
{
    // An empty id, as with no current row, is handled like a sub-table that is not found.
    const auto table = m_store.FindSubTable(currentSubTable());
    if (!table) {
        m_ui.information(QStringLiteral("请选择要编辑的子表！"));
        return;
    }
    // Only template type 0 reaches the drawing window: type 2 is refused outright, and any other
    // type is announced as coming later.
    if (table->TempType == 2) {
        m_ui.information(QStringLiteral("“其他表”不能编辑！"));
        return;
    }
    if (table->TempType != 0) {
        m_ui.information(QStringLiteral("“%1”将在后续版本中提供。").arg(QStringLiteral("子表编辑（指标绑定）")));
        return;
    }
    // The window is made on first use; for each later sub-table it is reopened through Open, which
    // reloads its content.
    if (!m_drawCell)
        m_drawCell = std::make_unique<TFDrawCell>(m_connection, m_ui, this);
    m_drawCell->Open(table->RptId, table->DataSource);
    // The editor stays hidden while the drawing window is open.
    const THiddenDialog hidden(*this);
    // The hiding object lives until the function returns, so the editor reappears once Execute
    // returns.
    m_drawCell->Execute();
}

void TFRptEdit::runReport()
{
    const std::optional<TSubTable> table = m_store.FindSubTable(currentSubTable());
    if (!table) {
        m_ui.information(QStringLiteral("请选择要生成报表的子表！"));
        return;
    }
    // Only type-0 sub-tables for which IsStatistics holds can be run.
    if (table->TempType != 0 || !table->IsStatistics()) {
        m_ui.information(QStringLiteral("只有手添表的主表可以生成报表！"));
        return;
    }
    // The unit field starts with the value of TopReportUnit.
    TFReportRun ask(TopReportUnit(m_connection), this);
    if (m_ui.execWindow(ask) != QDialog::Accepted)
        return;
    const TReportRequest request{table->RptId, ask.Unit(), ask.Begin(), ask.End()};
    TReportRunner runner(m_connection);
    runner.Check(request); // a unit that does not exist is said before a file is asked for
    const std::optional<svc::TChosenFile> chosen = m_ui.saveFile(QStringLiteral("生成报表"), table->Name,
        {QStringLiteral("Excel工作簿(*.xlsx)"), QStringLiteral("PDF文件(*.pdf)")});
    if (!chosen)
        return;
    QString fileName = chosen->FileName;
    // Filter index 1 is the PDF entry; any other index means the workbook format. An extension is
    // appended only when the name ends in neither. Example: "report" with the PDF filter becomes
    // "report.pdf", while "a.xlsx" keeps its name even with the PDF filter chosen.
    const QString extension = chosen->FilterIndex == 1 ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
    if (!fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
        && !fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        fileName += extension;

    // The progress object is held until the function ends and is handed to Run as a raw pointer.
    const std::unique_ptr<IProgress> progress = m_ui.progress(QStringLiteral("正在生成报表……"), 0, 0, true);
    const sheet::Workbook book = runner.Run(request, progress.get());
    // The chosen file name, extension included, goes to ExportReport together with
    // sheet::PrintWorkbookPdf.
    ExportReport(book, fileName, sheet::PrintWorkbookPdf);
    m_ui.information(QStringLiteral("报表已生成：") + fileName);
}

} // namespace reports
