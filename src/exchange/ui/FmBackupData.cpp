/*
 * The backup window. The constructor prepares the installation's backup folder, proposes a file
 * name from the unit name and the current time, and fills in the name and the full path. browse
 * replaces both with the file the save dialog returns, as backup::chosen splits it. save writes
 * the database through backup::backupTo and closes the window only when that returns Done. Every
 * button action, and the constructor's setup, runs inside svc::Guarded with the UI service.
 */
#include "exchange/ui/FmBackupData.h"

#include "exchange/BackupRestore.h"
#include "platform/AppError.h"
#include "platform/UiService.h"
#include "platform/ui/ConfirmRow.h"

#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The fields are read-only because only the constructor and browse fill them.
QLineEdit *ReadOnlyEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMinimumWidth(420);
    return edit;
}

} // namespace

TFmBackupData::TFmBackupData(
    IUiService &ui, const DatabaseDump &dump, const QString &programFolder, const QString &orgName, QWidget *parent)
    : QDialog(parent), m_ui(ui), m_dump(dump), m_folder(backup::folder(programFolder))
{
    setObjectName(QStringLiteral("FmBackupData"));
    setWindowTitle(QStringLiteral("信息备份"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    m_fileName = ReadOnlyEdit(QStringLiteral("edtFileName"), this);
    m_path = ReadOnlyEdit(QStringLiteral("edtPath"), this);
    auto *browseButton = new QPushButton(QStringLiteral("浏 览"), this);
    browseButton->setObjectName(QStringLiteral("btnSave"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path);
    pathRow->addWidget(browseButton);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("文件名称"), m_fileName);
    fields->addRow(QStringLiteral("保存位置"), pathRow);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    QPushButton *ok = AddConfirmRow(*this, *layout);

    // Nothing to write to until a place is known (the folder may not have been made).
    ok->setEnabled(false);
    // This connection is made before the constructor sets the path below, so filling in the
    // proposed path is what enables "确  定".
    connect(m_path, &QLineEdit::textChanged, ok, [ok](const QString &path) { ok->setEnabled(!path.isEmpty()); });
    connect(browseButton, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { browse(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { save(); }); });

    // A throwing step stops the steps after it, so the path can stay empty and "确  定" disabled.
    svc::Guarded(m_ui, [&] {
        backup::prepareFolder(programFolder);
        const QString name = backup::proposedName(orgName, QDateTime::currentDateTime());
        m_fileName->setText(name);
        m_path->setText(QDir(m_folder).filePath(name + QLatin1String(backup::Extension)));
    });
}

void TFmBackupData::browse()
{
    // The dialog starts at the current name plus backup::Extension inside the backup folder.
    const auto file = m_ui.saveFile(windowTitle(),
        QDir(m_folder).filePath(m_fileName->text() + QLatin1String(backup::Extension)), {QStringLiteral("(*.bf)")});
    if (!file)
        return;
    const backup::TChosenBackup chosen = backup::chosen(file->FileName);
    m_path->setText(chosen.path);
    m_fileName->setText(chosen.name);
}

void TFmBackupData::save()
{
    // Any other outcome leaves the window open with the same path.
    if (backup::backupTo(m_ui, m_dump, m_path->text()) == backup::Outcome::Done)
        accept();
}
