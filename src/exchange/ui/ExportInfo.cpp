/*
 * The export window. Execute sets the kind, titles and default folder, then takes the unit: the
 * user's own unit for a report up or backup, or one picked in a chooser for a return or transfer
 * out. setUnit builds the package's base name. SelectPath can replace the folder and base name,
 * and PackagePath joins them with ".rar". Export runs TUnitExport with a progress report. m_done
 * is set only after a successful run, and it becomes Execute's result.
 */
#include "exchange/ui/ExportInfo.h"

#include "context/SystemInfo.h"
#include "platform/AppError.h"
#include "platform/UiService.h"
#include "units/ui/ChoosePartyOrg.h"
#include "platform/ui/DialogVisibility.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmExportInfo::TfmExportInfo(db::Connection &connection, IUiService &ui, const TSystemInfo &info,
    const meta::TCustomStructure &views, QString programFolder, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_info(info), m_views(views),
      m_programFolder(std::move(programFolder))
{
    setObjectName(QStringLiteral("fmExportInfo"));
    auto *grid = new QGridLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_orgName = new QLineEdit(this);
    m_orgName->setObjectName(QStringLiteral("edtOrgName"));
    m_orgName->setReadOnly(true);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edtSelectPath"));
    m_path->setReadOnly(true);
    auto *browse = new QPushButton(QStringLiteral("浏  览"), this);
    browse->setObjectName(QStringLiteral("btnSelectPath"));
    grid->addWidget(m_label, 0, 0);
    grid->addWidget(m_orgName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("保存位置"), this), 1, 0);
    grid->addWidget(m_path, 1, 1);
    grid->addWidget(browse, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("btnExport"));
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    resize(560, 150);

    connect(browse, &QPushButton::clicked, this, &TfmExportInfo::SelectPath);
    connect(ok, &QPushButton::clicked, this, &TfmExportInfo::Export);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// For example, folder F and base B give "F/B.rar"; the extension is always added here, never kept
// in m_base.
QString TfmExportInfo::PackagePath() const { return QDir(m_folder).filePath(m_base + QStringLiteral(".rar")); }

void TfmExportInfo::setUnit(const QString &code, const QString &name)
{
    m_code = code;
    m_name = name;
    // A unit named N with code 001 gives "N_001_<kind text>_" followed by today's date in
    // yyyy.MM.dd form.
    m_base = name + QLatin1Char('_') + code + QLatin1Char('_') + exchange::KindText(m_kind) + QLatin1Char('_')
        + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    // Choosing a unit throws away any folder picked earlier through SelectPath and goes back to
    // the default.
    m_folder = m_defaultFolder;
    m_orgName->setText(name);
    m_path->setText(QDir::toNativeSeparators(PackagePath()));
}

bool TfmExportInfo::Execute(int kind)
{
    // kind 1 is a return, kind 2 a transfer out, and any other value a report up, which on a
    // network client becomes a backup.
    const bool client = m_info.VersionType == TVersionType::vtNetWorkClient;
    QString chooserCaption;
    switch (kind) {
    case 1:
        m_kind = exchange::TExportKind::Return;
        setWindowTitle(QStringLiteral("信息返还--保存返还党组织信息"));
        m_label->setText(QStringLiteral("返还单位"));
        chooserCaption = QStringLiteral("信息返还--选择返还党组织");
        break;
    case 2:
        m_kind = exchange::TExportKind::TransferOut;
        setWindowTitle(QStringLiteral("整建制转出--保存转出党组织信息"));
        m_label->setText(QStringLiteral("转出党组织"));
        chooserCaption = QStringLiteral("整建制转出--选择转出党组织");
        break;
    default:
        m_kind = client ? exchange::TExportKind::Backup : exchange::TExportKind::ReportUp;
        setWindowTitle(client ? QStringLiteral("信息备份") : QStringLiteral("信息上报--保存上报党组织信息"));
        m_label->setText(client ? QStringLiteral("文件名称") : QStringLiteral("上报单位"));
        break;
    }
    // Transfer-out packages go to 信息输出/整建制转出 under the program folder, and every other kind to
    // 信息输出/发送信息; mkpath creates the folder when it is missing.
    m_defaultFolder = QDir(m_programFolder)
                          .filePath(m_kind == exchange::TExportKind::TransferOut ? QStringLiteral("信息输出/整建制转出")
                                                                                 : QStringLiteral("信息输出/发送信息"));
    QDir().mkpath(m_defaultFolder);
    const TUser &user = m_info.CurrentUser;

    // Only a report up or backup has no chooser caption, and it exports the user's own unit; an
    // empty trimmed unit code means the database holds no unit, so nothing can be exported.
    if (chooserCaption.isEmpty()) {
        if (user.PartyOrgID.trimmed().isEmpty()) {
            m_ui.information(QStringLiteral("库中没有任何组织信息，无法进行信息上报"));
            return false;
        }
        setUnit(user.PartyOrgID.trimmed(), user.OrgName);
    } else {
        // The loop runs until the user cancels (an empty pick returns false) or picks an allowed
        // unit; only the first picked node is used.
        for (;;) {
            const std::vector<records::TOrgNode> picked =
                TfrmChoosePartyOrg::Choose(m_connection, m_ui, user.PartyOrgID, chooserCaption, false, false);
            if (picked.empty())
                return false;
            const records::TOrgNode &unit = picked.front();
            // A pick is refused in only one case: a user who is not the system user tries to
            // transfer out their own top unit. They are told why and the chooser opens again.
            if (user.isSystemUser() || unit.code != user.PartyOrgID.trimmed()
                || m_kind != exchange::TExportKind::TransferOut) {
                setUnit(unit.code, unit.name);
                break;
            }
            m_ui.information(QStringLiteral("非管理员不能转出根机构"));
        }
    }
    m_ui.execWindow(*this);
    return m_done;
}

void TfmExportInfo::SelectPath()
{
    // Until a unit is set there is no base name to propose.
    if (m_code.isEmpty()) {
        m_ui.information(QStringLiteral("请先选择一个单位组织！"));
        return;
    }
    const auto chosen = m_ui.saveFile(windowTitle(), QDir(m_defaultFolder).filePath(m_base + QStringLiteral(".rar")),
        {QStringLiteral("rar (*.rar)"), QStringLiteral("all (*.*)")});
    if (!chosen)
        return;
    const QFileInfo file(chosen->FileName);
    m_folder = file.absolutePath();
    // A name typed without ".rar" keeps all its characters.
    m_base = file.fileName();
    // The suffix is matched in any case, so "pkg.RAR" leaves "pkg", and PackagePath adds ".rar"
    // back.
    if (m_base.endsWith(QStringLiteral(".rar"), Qt::CaseInsensitive))
        m_base.chop(4);
    m_path->setText(QDir::toNativeSeparators(PackagePath()));
}

void TfmExportInfo::Export()
{
    if (m_code.isEmpty()) {
        m_ui.information(QStringLiteral("请先选择一个单位组织！"));
        return;
    }
    if (m_path->text().isEmpty()) {
        m_ui.information(QStringLiteral("请先选择一个存储路径！"));
        return;
    }
    THiddenDialog hidden(*this);
    QString message;
    {
        // The progress object is scoped to this block, so it is destroyed before the result
        // message appears.
        const std::unique_ptr<IProgress> progress =
            m_ui.progress(QStringLiteral("正在压缩的文件是: ") + m_base + QStringLiteral("..."), 0, 1);
        const auto step = [&progress](const QString &text, int position, int total) {
            progress->report(text, position, total);
        };
        try {
            // Any TAppError from the export becomes the failure message and leaves m_done false.
            exchange::TUnitExport(m_connection, m_views).Run(m_kind, m_code, PackagePath(), step);
            message = QStringLiteral("执行成功，文件包已保存在【%1】文件夹下").arg(QDir::toNativeSeparators(m_folder));
            m_done = true;
        } catch (const svc::TAppError &error) {
            message = QStringLiteral("出现异常，执行失败！\n") + error.message();
        }
    }
    m_ui.information(message);
    // Finish runs only after a success.
    if (m_done)
        hidden.Finish(QDialog::Accepted);
    // else shown again to choose another path
}
