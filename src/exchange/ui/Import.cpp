/*
 * The receive window for modes "6", "8", "10" and "11". Open settles the mode, sets the caption
 * and list columns, can list a preset package at once, and then shows the window. SelectFile takes
 * the preset path or asks for a file. listPackage reads the package's descriptor, shows one row,
 * checks the package's kind against the mode and, only when the kind fits, stores the path in
 * m_listed and enables "确  定". Receive opens the package with TStructureReceive for "8" or
 * TUnitReceive for the other modes, runs the receive with progress and reports the result;
 * m_received becomes Open's return value.
 */
#include "exchange/ui/Import.h"

#include "context/SystemInfo.h"
#include "exchange/ExchangeError.h"
#include "exchange/StructureReceive.h"
#include "exchange/StructureSend.h"
#include "exchange/UnitExport.h"
#include "exchange/UnitReceive.h"
#include "packages/PackageHelper.h"
#include "packages/PackageInfo.h"
#include "platform/AppError.h"
#include "platform/UiService.h"
#include "platform/ui/DialogVisibility.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Mode "8" is the only structure mode; every other mode goes to the unit receive.
bool IsStructureMode(const QString &mode) { return mode == QLatin1String("8"); }

QString CaptionOf(const QString &mode)
{
    if (mode == QLatin1String("8"))
        return QStringLiteral("信息集接收");
    if (mode == QLatin1String("10"))
        return QStringLiteral("整建制转入--接收党组织信息");
    if (mode == QLatin1String("11"))
        return QStringLiteral("信息恢复");
    return QStringLiteral("信息接收");
}

// The kind check of a listed package; empty when the mode takes it.
QString KindRefusal(const QString &mode, const QString &type)
{
    using namespace exchange;
    // Mode "8" takes only a structure package.
    if (mode == QLatin1String("8"))
        return type == StructureKindText() ? QString() : QStringLiteral("选择的不是信息体系结构信息包，请重新选择");
    // Mode "10" takes only a whole-unit transfer-out package.
    if (mode == QLatin1String("10"))
        return type == KindText(TExportKind::TransferOut) ? QString()
                                                          : QStringLiteral("您选择的不是整建制转出信息包，请重新选择");
    // Mode "11" takes only a backup package.
    if (mode == QLatin1String("11"))
        return type == KindText(TExportKind::Backup) ? QString() : QStringLiteral("您选择的不是信息备份包，请重新选择");
    // Every other mode, "6" included, takes a report-up or a return package.
    return type == KindText(TExportKind::ReportUp) || type == KindText(TExportKind::Return)
        ? QString()
        : QStringLiteral("【信息接收】功能只能接收信息上报包及信息返还包信息");
}

} // namespace

TfrmImport::TfrmImport(db::Connection &connection, IUiService &ui, const TSystemInfo &info, TUser *user,
    QString programFolder, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_info(info), m_user(user),
      m_programFolder(std::move(programFolder))
{
    setObjectName(QStringLiteral("frmImport"));
    auto *layout = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件包"), this));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtSelectFile"));
    m_file->setReadOnly(true);
    fileRow->addWidget(m_file, 1);
    auto *browse = new QPushButton(QStringLiteral("浏  览"), this);
    browse->setObjectName(QStringLiteral("btnSelectFile"));
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstShowPackageInfo"));
    m_list->setRootIsDecorated(false);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确  定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setEnabled(false);
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(640, 300);

    connect(browse, &QPushButton::clicked, this, &TfrmImport::SelectFile);
    connect(m_ok, &QPushButton::clicked, this, &TfrmImport::Receive);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmImport::DefaultFolder() const
{
    // Backups are looked for in 信息输入/备份信息, and all other packages in 信息输入/接收信息.
    return QDir(m_programFolder)
        .filePath(
            m_mode == QLatin1String("11") ? QStringLiteral("信息输入/备份信息") : QStringLiteral("信息输入/接收信息"));
}

bool TfrmImport::Open(const QString &mode, const QString &newCode, const QString &packagePath)
{
    static const QStringList modes = {
        QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("11")};
    // An unknown mode is treated as "6".
    m_mode = modes.contains(mode) ? mode : QStringLiteral("6");
    m_newCode = newCode;
    m_preset = packagePath;
    if (!modes.contains(mode) && packagePath.isEmpty())
        m_file->setText(QDir(DefaultFolder()).filePath(mode));
    setWindowTitle(CaptionOf(m_mode));
    // Structure packages list four columns, ending with the issue time; all other modes list five,
    // ending with the person count.
    const QStringList columns = IsStructureMode(m_mode)
        ? QStringList{QStringLiteral("党组织名称"), QStringLiteral("党组织代码"), QStringLiteral("文件包类型"),
            QStringLiteral("下发时间")}
        : QStringList{QStringLiteral("党组织名称"), QStringLiteral("党组织代码"), QStringLiteral("文件"),
            QStringLiteral("创建时间"), QStringLiteral("人数")};
    m_list->setHeaderLabels(columns);
    for (int i = 0; i < columns.size(); ++i)
        m_list->setColumnWidth(i, IsStructureMode(m_mode) ? 135 : 108);
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    // DefaultFolder depends on m_mode, so the folder is created only after the mode is set.
    QDir().mkpath(DefaultFolder());
    // A preset package is listed before the window appears.
    if (!packagePath.isEmpty())
        SelectFile();
    m_ui.execWindow(*this);
    return m_received;
}

void TfrmImport::SelectFile()
{
    // Each selection starts from an empty list with "确  定" disabled, so a failed listing leaves
    // nothing to receive.
    m_list->clear();
    m_listed.clear();
    m_ok->setEnabled(false);
    // With a preset path the file dialog never opens, and "浏  览" lists the same package again.
    QString path = m_preset;
    if (path.isEmpty()) {
        const auto chosen = m_ui.openFile(CaptionOf(m_mode), DefaultFolder(), {QStringLiteral("rar (*.rar)")});
        if (!chosen)
            return;
        path = *chosen;
    }
    m_file->setText(path);
    if (path.isEmpty()) {
        m_ui.information(QStringLiteral("请先选择文件路径"));
        return;
    }
    listPackage(path);
}

void TfrmImport::listPackage(const QString &path)
{
    packages::TPackageInfo info;
    QString why;
    if (!QFileInfo::exists(path)) {
        m_ui.information(QStringLiteral("没有找到文件包\"%1\"").arg(path));
        return;
    }
    if (!packages::TPackageHelper::ReadDescriptor(path, info, &why)) {
        m_ui.information(QStringLiteral("无效的数据包！\n") + why);
        return;
    }
    using packages::TPackageValue;
    const QString type = info.Value(TPackageValue::DataType);
    // In structure mode a wrong kind is refused before any row is shown; in other modes the row is
    // shown first, and the refusal below follows it.
    if (IsStructureMode(m_mode) && type != exchange::StructureKindText()) {
        m_ui.information(KindRefusal(m_mode, type));
        return;
    }
    // The values follow the column order set in Open; ItemCount fills the "人数" column.
    QStringList row = {info.Value(TPackageValue::OrgName), info.Value(TPackageValue::OrgCode), type,
        info.Value(TPackageValue::SendDate)};
    if (!IsStructureMode(m_mode))
        row << info.Value(TPackageValue::ItemCount);
    auto *item = new QTreeWidgetItem(m_list, row);
    for (int i = 0; i < row.size(); ++i)
        item->setTextAlignment(i, Qt::AlignCenter);
    // Only the last three characters of the unit code are used, so code 001002003 contributes
    // "003" to the progress caption.
    m_displayName = info.Value(TPackageValue::OrgName) + QLatin1Char('_') + info.Value(TPackageValue::OrgCode).right(3)
        + QLatin1Char('_') + type + QLatin1Char('_') + info.Value(TPackageValue::SendDate);
    // The table count sizes the progress range below as tables plus 2.
    m_tableCount = int(info.TableList().size());
    if (const QString refusal = KindRefusal(m_mode, type); !refusal.isEmpty()) {
        m_ui.information(refusal);
        return;
    }
    // m_listed is set only after the kind check passes; Receive returns at once without it.
    m_listed = path;
    m_ok->setEnabled(true);
}

void TfrmImport::Receive()
{
    if (m_listed.isEmpty())
        return;
    // A user passed to the window supplies the unit; otherwise the current user in the system info
    // does.
    const QString userOrg = m_user ? m_user->PartyOrgID : m_info.CurrentUser.PartyOrgID;
    // Refusals of the package's checks leave the window open.
    exchange::TUnitReceive units(m_connection, userOrg);
    // Both receivers are built, but only the one that matches the mode is opened and run.
    exchange::TStructureReceive structure(m_connection, userOrg);
    try {
        if (IsStructureMode(m_mode))
            structure.Open(m_listed);
        else
            units.Open(m_listed, exchange::ReceiveModeOf(m_mode), m_newCode);
    } catch (const svc::TAppError &error) {
        m_ui.information(error.message());
        return;
    }

    THiddenDialog hidden(*this);
    QString done;
    bool ok = false;
    {
        // The progress range runs from 0 to the package's table count plus 2.
        const std::unique_ptr<IProgress> progress = m_ui.progress(
            QStringLiteral("正在解压缩的文件是: ") + m_displayName + QStringLiteral("..."), 0, m_tableCount + 2);
        const auto step = [&progress](const QString &text, int position, int total) {
            progress->report(text, position, total);
        };
        try {
            if (IsStructureMode(m_mode)) {
                structure.Receive(nullptr, step);
                done = QStringLiteral("接收成功,请您重新启动本系统！");
            } else {
                const exchange::TReceiveResult result =
                    units.Receive(m_info.InitRecordCount, m_info.ChangeDegree, step);
                // After receiving a return, the user passed to the window moves to the package's
                // unit and loses its parent code; with no such user, nothing changes.
                if (m_user && result.DataType == exchange::KindText(exchange::TExportKind::Return)) {
                    m_user->PartyOrgID = result.OrgCode;
                    m_user->OrgName = result.OrgName;
                    m_user->ParentOrgCode.clear();
                }
                // Mode "11" reports a restore; the other unit modes report a receive.
                done = m_mode == QLatin1String("11") ? QStringLiteral("恢复成功！") : QStringLiteral("接收成功！");
            }
            ok = true;
        } catch (const svc::TAppError &error) {
            // The error message replaces the success text, and ok stays false.
            done = error.message();
        }
    }
    m_ui.information(done);
    // The window closes once a receive started; only a completed one counts.
    m_received = ok;
    // Finish is called on failure too, with the Accepted result.
    hidden.Finish(QDialog::Accepted);
}
