// "网络接收文件列表": the packages that arrived over the network, filtered by
// status, and "接  收" of a report up through the receive window.
#pragma once

#include "exchange/ReceivedPackages.h"

#include <QDialog>

class IUiService;
class QRadioButton;
class QTableWidget;
struct TUser;
class TSystemInfo;
namespace db {
class Connection;
}

class TDisplayDataReceiveInfoList : public QDialog {
    Q_OBJECT
public:
    TDisplayDataReceiveInfoList(db::Connection &connection, IUiService &ui, const TSystemInfo &info, TUser *user,
        QString programFolder, QWidget *parent = nullptr);

    // Lists the packages and shows the window through the UI service.
    void Execute();
    // Reads the rows of the chosen status again.
    void Reload();
    // "接  收" on the current row.
    void ReceiveCurrent();

private:
    db::Connection &m_connection;
    IUiService &m_ui;
    const TSystemInfo &m_info;
    TUser *m_user;
    QString m_programFolder;
    std::vector<exchange::TReceivedPackage> m_rows;

    QRadioButton *m_notReceived;
    QRadioButton *m_received;
    QTableWidget *m_grid;
};
