/*
 * The restore window. browse lets the user pick a ".bf" file in the installation's backup folder,
 * shows its path and enables "确  定". restore hands the path, the dump, the connection and the user
 * to backup::restoreFrom, and the window closes only when that returns Done.
 */
#include "exchange/ui/FrResumeData.h"

#include "exchange/BackupRestore.h"
#include "platform/AppError.h"
#include "platform/UiService.h"
#include "platform/ui/ConfirmRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFrResumeData::TFrResumeData(IUiService &ui, const DatabaseDump &dump, db::Connection &connection, TUser &user,
    const QString &programFolder, QWidget *parent)
    : QDialog(parent), m_ui(ui), m_dump(dump), m_connection(connection), m_user(user),
      m_folder(backup::folder(programFolder))
{
    setObjectName(QStringLiteral("FrResumeData"));
    setWindowTitle(QStringLiteral("信息恢复"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edtPath"));
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(420);
    auto *browseButton = new QPushButton(QStringLiteral("浏 览"), this);
    browseButton->setObjectName(QStringLiteral("btnSave"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("选择文件:"), this));
    row->addWidget(m_path);
    row->addWidget(browseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    m_ok = AddConfirmRow(*this, *layout);
    // Stays disabled until browse has put a file in the path field.
    m_ok->setEnabled(false);

    connect(browseButton, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { browse(); }); });
    connect(m_ok, &QPushButton::clicked, this, [this] { svc::Guarded(m_ui, [this] { restore(); }); });
}

void TFrResumeData::browse()
{
    const auto file = m_ui.openFile(windowTitle(), m_folder, {QStringLiteral("(*.bf)")});
    if (!file)
        return;
    // The path from the dialog is used as it is.
    m_path->setText(*file);
    m_ok->setEnabled(true);
}

void TFrResumeData::restore()
{
    // The user is passed by reference, so restoreFrom works on the caller's user; any outcome
    // other than Done keeps the window open.
    if (backup::restoreFrom(m_ui, m_dump, m_connection, m_user, m_path->text()) == backup::Outcome::Done)
        accept();
}
