// The structure send window ("信息集下发"): the sets this installation
// defined itself, by business view, ticked and written through the
// exchange core. Dialogs, messages and progress go through the UI service.
#pragma once

#include <QDialog>

class IUiService;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TSystemInfo;
namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}

class TfrmSendArchitect : public QDialog {
    Q_OBJECT
public:
    TfrmSendArchitect(db::Connection &connection, IUiService &ui, const TSystemInfo &info,
        const meta::TCustomStructure &views, QString programFolder, QWidget *parent = nullptr);

    // Shows the window through the UI service; true after a package was written.
    bool Execute();

    // "浏  览": the save dialog; its folder and name become the package's.
    void Browse();
    // "确  定": writes the ticked sets.
    void ExportArchitect();

    QString PackagePath() const;

private:
    void tickChildren(QTreeWidgetItem *item);

    db::Connection &m_connection;
    IUiService &m_ui;
    const TSystemInfo &m_info;
    QString m_folder;
    QString m_fileName;
    bool m_done = false;

    QTreeWidget *m_tables;
    QLineEdit *m_name;
    QLineEdit *m_path;
};
