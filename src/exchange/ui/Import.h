// The receive window ("信息接收", "信息集接收", "整建制转入--接收党组织信息",
// "信息恢复"): the user picks a package, sees what it holds, and receives it
// through the exchange core. Every message and the progress go through the
// UI service.
#pragma once

#include <QDialog>

class IUiService;
class QLineEdit;
class QPushButton;
class QTreeWidget;
struct TUser;
class TSystemInfo;
namespace db {
class Connection;
}

class TfrmImport : public QDialog {
    Q_OBJECT
public:
    // user: the run's user, who becomes the returned unit's after a return
    // is received; may be null.
    TfrmImport(db::Connection &connection, IUiService &ui, const TSystemInfo &info, TUser *user, QString programFolder,
        QWidget *parent = nullptr);

    // mode: "6", "8", "10", "11"; any other text receives as "6" with the
    // file preset to the receive folder and that text. newCode: the unit's
    // code in mode "10". A given package is opened at once. Shows the window
    // through the UI service; true when a receive was carried out.
    bool Open(const QString &mode, const QString &newCode = {}, const QString &packagePath = {});

    // "浏  览": the open dialog (or the preset path), then the package's row.
    void SelectFile();
    // "确  定": receives the listed package; the window closes at its end,
    // reporting a receive only when it was completed.
    void Receive();
    bool Received() const { return m_received; }

    // The folder the open dialog starts in for the mode.
    QString DefaultFolder() const;

private:
    void listPackage(const QString &path);

    db::Connection &m_connection;
    IUiService &m_ui;
    const TSystemInfo &m_info;
    TUser *m_user;
    QString m_programFolder;
    QString m_mode = QStringLiteral("6");
    QString m_newCode;
    QString m_preset;
    QString m_listed; // the package listed, ready to receive
    QString m_displayName;
    int m_tableCount = 0;
    bool m_received = false;

    QLineEdit *m_file;
    QPushButton *m_ok;
    QTreeWidget *m_list;
};
