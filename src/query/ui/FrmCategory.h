// The category editor: name ("指标集名称") and remarks ("指标集说明"), for a
// new category ("新建指标集") or one being changed ("修改指标集").
#pragma once

#include <QDialog>

class IUiService;
class QLineEdit;
class QPlainTextEdit;
namespace db {
class Connection;
}

namespace query {

class TFrmCategory : public QDialog {
    Q_OBJECT
public:
    // id empty: a new category under parentId; else the category to change.
    TFrmCategory(db::Connection &connection, IUiService &ui, const QString &id, const QString &parentId,
        QWidget *parent = nullptr);

    // Shows the editor; true when it saved. The saved category's id is Id().
    bool Execute();
    const QString &Id() const { return m_id; }
    // "确  定": saves, and closes when the save succeeded.
    void save();

private:
    db::Connection &m_connection;
    IUiService &m_ui;
    QString m_id;
    QString m_parentId;
    QLineEdit *m_name;
    QPlainTextEdit *m_remarks;
};

} // namespace query
