/*
 * Lists the packages that arrived over the network in a two-column grid, filtered by the three
 * radio buttons, and receives the selected one through the import window in mode "6". Execute
 * loads the rows before showing the window, and checking any filter reloads them. m_rows holds the
 * grid's rows in the same order, so ReceiveCurrent can turn the current grid row back into a
 * package. After a completed receive the package is marked received and the list is read again.
 */
#include "exchange/ui/DisplayDataReceiveInfoList.h"

#include "exchange/ui/Import.h"
#include "platform/AppError.h"
#include "platform/UiService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

TDisplayDataReceiveInfoList::TDisplayDataReceiveInfoList(db::Connection &connection, IUiService &ui,
    const TSystemInfo &info, TUser *user, QString programFolder, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_ui(ui), m_info(info), m_user(user),
      m_programFolder(std::move(programFolder))
{
    setObjectName(QStringLiteral("DisplayDataReceiveInfoList"));
    setWindowTitle(QStringLiteral("网络接收文件列表"));
    auto *layout = new QVBoxLayout(this);
    auto *filters = new QHBoxLayout;
    m_notReceived = new QRadioButton(QStringLiteral("显示未接收"), this);
    m_notReceived->setObjectName(QStringLiteral("rbNotReceived"));
    // "Not received" is the starting filter, so Execute's first Reload lists the packages still
    // waiting.
    m_notReceived->setChecked(true);
    m_received = new QRadioButton(QStringLiteral("显示已接收"), this);
    m_received->setObjectName(QStringLiteral("rbReceived"));
    auto *all = new QRadioButton(QStringLiteral("显示全部"), this);
    all->setObjectName(QStringLiteral("rbAll"));
    filters->addWidget(m_notReceived);
    filters->addWidget(m_received);
    filters->addWidget(all);
    filters->addStretch();
    layout->addLayout(filters);
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(QStringLiteral("dbgrdReceive"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("文件名称"), QStringLiteral("文件状态")});
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *receive = new QPushButton(QStringLiteral("接  收"), this);
    receive->setObjectName(QStringLiteral("BtnReceive"));
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    buttons->addWidget(receive);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(520, 360);

    // toggled fires for the button turning off as well as the one turning on; only the one turning
    // on reloads, so each switch reads the rows once.
    for (QRadioButton *button : {m_notReceived, m_received, all})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Reload();
        });
    connect(receive, &QPushButton::clicked, this, &TDisplayDataReceiveInfoList::ReceiveCurrent);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TDisplayDataReceiveInfoList::Execute()
{
    Reload();
    m_ui.execWindow(*this);
}

void TDisplayDataReceiveInfoList::Reload()
{
    // When neither of the first two buttons is checked, the third one ("显示全部") is, so the filter
    // falls to All.
    const exchange::TPackageShown shown = m_notReceived->isChecked() ? exchange::TPackageShown::NotReceived
        : m_received->isChecked()                                    ? exchange::TPackageShown::Received
                                                                     : exchange::TPackageShown::All;
    try {
        m_rows = exchange::ReceivedPackages(m_connection, shown);
    } catch (const svc::TAppError &error) {
        // After a failed read the grid is emptied as well, so no row points past m_rows.
        m_rows.clear();
        svc::ShowError(m_ui, error);
    }
    // Grid row i shows m_rows[i]; ReceiveCurrent depends on this index match.
    m_grid->setRowCount(int(m_rows.size()));
    for (int row = 0; row < int(m_rows.size()); ++row) {
        m_grid->setItem(row, 0, new QTableWidgetItem(m_rows[row].FullName));
        m_grid->setItem(row, 1, new QTableWidgetItem(m_rows[row].Status));
    }
    // Selecting row 0 gives "接  收" a current row without a click.
    if (!m_rows.empty())
        m_grid->selectRow(0);
}

void TDisplayDataReceiveInfoList::ReceiveCurrent()
{
    const int row = m_grid->currentRow();
    // With no current row (currentRow is -1) or an index outside m_rows, ReceiveRefusal gets a
    // null package.
    const exchange::TReceivedPackage *package = row >= 0 && row < int(m_rows.size()) ? &m_rows[row] : nullptr;
    if (const QString refusal = exchange::ReceiveRefusal(package, m_programFolder); !refusal.isEmpty()) {
        m_ui.information(refusal);
        return;
    }
    // The name is copied here because the Reload at the end replaces m_rows.
    const QString name = package->FullName;
    TfrmImport receive(m_connection, m_ui, m_info, m_user, m_programFolder, this);
    // Open returns false unless a receive completed; the package is then left unmarked and the
    // list is not reloaded.
    if (!receive.Open(QStringLiteral("6"), {}, exchange::ReceivedPackagePath(m_programFolder, name)))
        return;
    try {
        // The mark comes after the receive, so a failure here shows the error while the received
        // data stays in the database.
        exchange::MarkReceived(m_connection, name);
    } catch (const svc::TAppError &error) {
        svc::ShowError(m_ui, error);
    }
    Reload();
}
