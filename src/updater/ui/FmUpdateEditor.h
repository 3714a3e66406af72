// "升级包程序编辑器": edits update.xml with the fields of its pages
// ("新建文件", "读入文件", "保存文件") and opens the file generation window.
#pragma once

#include "updater/UpdateDescription.h"

#include <QDialog>

class IUiService;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace db {
class Connection;
}

namespace updater {

class TItemListPage;

class TFmUpdateEditor : public QDialog {
    Q_OBJECT
public:
    // folder: where "读入文件" and "保存文件" start (the updater's own).
    TFmUpdateEditor(db::Connection &connection, IUiService &ui, const QString &folder, QWidget *parent = nullptr);

    void load(const TUpdateDescription &description);
    // The fields and lists as a description.
    TUpdateDescription description() const;

    void newFile();
    void readFile();
    void saveFile();
    void openFileGeneration();

private:
    QWidget *basicPage();
    QWidget *registryPage();
    QLineEdit *field(const QString &name);

    db::Connection &m_connection;
    IUiService &m_ui;
    QString m_folder;
    TUpdateDescription m_description; // what was loaded, for the order of the items
    QLineEdit *m_title = nullptr;
    QLineEdit *m_version = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QLineEdit *m_ico = nullptr;
    QLineEdit *m_bmp = nullptr;
    QComboBox *m_root = nullptr;
    QLineEdit *m_regPath = nullptr;
    QLineEdit *m_regKey = nullptr;
    TItemListPage *m_copy = nullptr;
    QList<TItemListPage *> m_dataPages;
};

} // namespace updater
