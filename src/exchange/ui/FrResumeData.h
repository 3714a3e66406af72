// "信息恢复": the user picks a backup file and replaces the database's
// contents with it; afterwards the user works on the restored top unit.
#pragma once

#include <QDialog>

class DatabaseDump;
class IUiService;
class QLineEdit;
class QPushButton;
struct TUser;
namespace db {
class Connection;
}

class TFrResumeData : public QDialog {
    Q_OBJECT
public:
    TFrResumeData(IUiService &ui, const DatabaseDump &dump, db::Connection &connection, TUser &user,
        const QString &programFolder, QWidget *parent = nullptr);

    // "浏 览": the open dialog in the backup folder; a chosen file enables "确  定".
    void browse();
    // "确  定": restores after the question and closes on success.
    void restore();

private:
    IUiService &m_ui;
    const DatabaseDump &m_dump;
    db::Connection &m_connection;
    TUser &m_user;
    QString m_folder;
    QLineEdit *m_path;
    QPushButton *m_ok;
};
