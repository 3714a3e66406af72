// "文件生成": the installation's tables in a tree, a statement memo run with
// F5 or F6, the result in a grid, exported as a record-set file (what
// XmlData items load) or, for a blob cell, as the file of its bytes (what
// BlobData items load).
#pragma once

#include "updater/StatementResult.h"

#include <QDialog>

class IUiService;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class Connection;
}

namespace updater {

class TFmFileGenerate : public QDialog {
    Q_OBJECT
public:
    TFmFileGenerate(db::Connection &connection, IUiService &ui, QWidget *parent = nullptr);

    const TStatementResult &result() const { return m_result; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void listTables();
    void openTable(QTreeWidgetItem *item);
    void runSelected();
    void run(const QString &statement);
    void exportResult();
    void exportBlob();
    void updateBlobButton();

    db::Connection &m_connection;
    IUiService &m_ui;
    TStatementResult m_result;
    bool m_listed = false;
    QTreeWidget *m_tables;
    QPlainTextEdit *m_sql;
    QTableWidget *m_grid;
    QPushButton *m_export;
    QPushButton *m_blob;
};

} // namespace updater
