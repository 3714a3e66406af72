// "系统维护": the administrators' hub. Its menu is function group 24 as the
// installation kind shows it; every entry goes to one dispatcher that does
// the tidying, initialisation, backup and restore here and opens the
// windows of the other parts of the program.
#pragma once

#include "context/SystemInfo.h"
#include "exchange/DatabaseDump.h"

#include <QDialog>

namespace meta {
class TCustomStructure;
}

class IUiService;
class QLabel;
class QMenuBar;
namespace db {
class Connection;
}
namespace maintenance {
class IReportProgramState;
}

class TFmSysAdmin : public QDialog {
    Q_OBJECT
public:
    TFmSysAdmin(db::Connection &connection, const TConfiguration &configuration, const QString &programFolder,
        IUiService &ui, TSystemInfo &info, const maintenance::IReportProgramState &reportProgram,
        QWidget *parent = nullptr);

    // What the entry of that function number does; errors are shown.
    void dispatch(int number);
    // Closing waits until the help window is closed.
    void reject() override;

private:
    void buildMenu();
    void run(int number);
    // The support and about windows: fixed texts.
    // The run's business views, which the exchange windows take.
    const meta::TCustomStructure &views();
    void showInformation(const QString &name, const QString &caption, const QString &text);
    void showUser();

    db::Connection &m_connection;
    DatabaseDump m_dump;
    QString m_folder;
    IUiService &m_ui;
    TSystemInfo &m_info;
    const maintenance::IReportProgramState &m_reportProgram;
    QMenuBar *m_menuBar;
    QLabel *m_userPanel;
    QLabel *m_unitPanel;
};
