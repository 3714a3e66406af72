/*
 * Builds the structure send window: a checkable tree of the installation's own sets grouped by
 * business, a package name made from the current user's unit and today's date, and a save folder
 * under the program folder. Ticking a business ticks its sets through tickChildren. Browse
 * replaces the folder and the name together. ExportArchitect gathers the ticked sets and passes
 * them, with the user's unit and PackagePath, to TStructureSend while a progress window reports
 * each step. Execute creates the default folder, shows the window and reports whether a package
 * was written.
 */
#include "exchange/ui/SendArchitect.h"

#include "context/SystemInfo.h"
#include "exchange/StructureSend.h"
#include "platform/AppError.h"
#include "platform/UiService.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Item data roles: BusinessRole holds the business code on both business and set nodes, and
// TableRole holds the table name on set nodes only.
constexpr int BusinessRole = Qt::UserRole;
constexpr int TableRole = Qt::UserRole + 1;

} // namespace

TfrmSendArchitect::TfrmSendArchitect(db::Connection &connection, IUiService &ui, const TSystemInfo &info,
    const meta::TCustomStructure &views, QString programFolder, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_info(info),
      m_folder(QDir(programFolder).filePath(QStringLiteral("信息输出/发送信息")))
{
    setObjectName(QStringLiteral("frmSendArchitect"));
    setWindowTitle(QStringLiteral("信息集下发"));
    auto *grid = new QGridLayout(this);
    m_tables = new QTreeWidget(this);
    m_tables->setObjectName(QStringLiteral("tvwTables"));
    m_tables->setHeaderHidden(true);
    grid->addWidget(m_tables, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("文件名称"), this), 1, 0);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtfilename"));
    m_name->setReadOnly(true);
    grid->addWidget(m_name, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("保存位置"), this), 2, 0);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edtSavePath"));
    m_path->setReadOnly(true);
    grid->addWidget(m_path, 2, 1);
    auto *browse = new QPushButton(QStringLiteral("浏  览"), this);
    browse->setObjectName(QStringLiteral("btnBrowser"));
    grid->addWidget(browse, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("btnExportArchitect"));
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 3);
    resize(520, 420);

    // Top-level nodes are businesses and their children are sets; a set without a caption shows
    // its table name, and ExportArchitect passes that shown text on as the caption.
    for (const exchange::TOwnBusiness &business : exchange::OwnSets(views)) {
        auto *node = new QTreeWidgetItem(m_tables, {business.Caption});
        node->setData(0, BusinessRole, business.Business);
        node->setCheckState(0, Qt::Unchecked);
        for (const exchange::TOwnSet &set : business.Sets) {
            auto *child = new QTreeWidgetItem(node, {set.Caption.isEmpty() ? set.Table : set.Caption});
            child->setData(0, BusinessRole, set.Business);
            child->setData(0, TableRole, set.Table);
            child->setCheckState(0, Qt::Unchecked);
        }
    }
    m_tables->expandAll();
    const TUser &user = m_info.CurrentUser;
    // The default name is the core's base name for the unit and today's date plus .rar;
    // PackagePath joins it to m_folder, so both edits describe the same package.
    m_fileName =
        exchange::StructureBaseName(user.OrgName, user.PartyOrgID, QDate::currentDate()) + QStringLiteral(".rar");
    m_name->setText(m_fileName);
    m_path->setText(QDir::toNativeSeparators(PackagePath()));

    // Setting a business node's state rewrites its children's states, which fires itemChanged for
    // each child; tickChildren returns at once for those, so the cascade stops after one level.
    connect(m_tables, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { tickChildren(item); });
    connect(m_tables, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem *item, int) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    connect(browse, &QPushButton::clicked, this, &TfrmSendArchitect::Browse);
    connect(ok, &QPushButton::clicked, this, &TfrmSendArchitect::ExportArchitect);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmSendArchitect::PackagePath() const { return QDir(m_folder).filePath(m_fileName); }

void TfrmSendArchitect::tickChildren(QTreeWidgetItem *item)
{
    // Ticking a business ticks its sets.
    if (item->parent())
        return;
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, item->checkState(0));
}

bool TfrmSendArchitect::Execute()
{
    // The folder is created first, so the default package path and the save dialog's start path
    // point at an existing folder.
    QDir().mkpath(m_folder);
    m_ui.execWindow(*this);
    return m_done;
}

void TfrmSendArchitect::Browse()
{
    // A cancelled dialog leaves things as they were; otherwise the chosen file's absolute folder
    // and its name replace both fields.
    const auto chosen = m_ui.saveFile(windowTitle(), PackagePath(), {QStringLiteral("rar (*.rar)")});
    if (!chosen)
        return;
    const QFileInfo file(chosen->FileName);
    m_folder = file.absolutePath();
    m_fileName = file.fileName();
    m_name->setText(m_fileName);
    m_path->setText(QDir::toNativeSeparators(PackagePath()));
}

void TfrmSendArchitect::ExportArchitect()
{
    QList<exchange::TOwnSet> sets;
    // Only set nodes are read, so a ticked business counts only through the children tickChildren
    // ticked with it.
    for (int b = 0; b < m_tables->topLevelItemCount(); ++b) {
        const QTreeWidgetItem *business = m_tables->topLevelItem(b);
        for (int t = 0; t < business->childCount(); ++t)
            if (const QTreeWidgetItem *set = business->child(t); set->checkState(0) == Qt::Checked)
                sets.append({set->data(0, BusinessRole).toString(), set->data(0, TableRole).toString(), set->text(0)});
    }
    if (sets.isEmpty()) {
        m_ui.information(QStringLiteral("请先选择要下放信息集！"));
        return;
    }
    if (m_path->text().isEmpty()) {
        m_ui.information(QStringLiteral("请先选择保存位置！"));
        return;
    }
    QString message;
    {
        // The progress window lives only in this block, so it is gone before the result message
        // shows; the core's step callback rewrites its text, position and total.
        const std::unique_ptr<IProgress> progress =
            m_ui.progress(QStringLiteral("正在压缩的文件是: ") + m_fileName + QStringLiteral("..."), 0, 1);
        const auto step = [&progress](const QString &text, int position, int total) {
            progress->report(text, position, total);
        };
        try {
            const TUser &user = m_info.CurrentUser;
            exchange::TStructureSend(m_connection).Run(user.PartyOrgID, user.OrgName, sets, PackagePath(), step);
            message = QStringLiteral("执行成功，文件包已保存在【%1】文件夹下").arg(QDir::toNativeSeparators(m_folder));
            m_done = true;
        } catch (const svc::TAppError &error) {
            message = QStringLiteral("错误：") + error.message();
        }
    }
    m_ui.information(message);
    if (m_done)
        accept();
}
