// "信息备份": proposes a file in the installation's backup folder, lets the
// user choose another, and writes the whole database into it. The window
// stays open when the user keeps an existing file or the backup fails.
#pragma once

#include <QDialog>

class DatabaseDump;
class IUiService;
class QLineEdit;

class TFmBackupData : public QDialog {
    Q_OBJECT
public:
    TFmBackupData(IUiService &ui, const DatabaseDump &dump, const QString &programFolder, const QString &orgName,
        QWidget *parent = nullptr);

    // "浏 览": the save dialog in the backup folder; the chosen file becomes
    // the target, its name ending in ".bf".
    void browse();
    // "确  定": writes the backup and closes on success.
    void save();

private:
    IUiService &m_ui;
    const DatabaseDump &m_dump;
    QString m_folder;
    QLineEdit *m_fileName;
    QLineEdit *m_path;
};
