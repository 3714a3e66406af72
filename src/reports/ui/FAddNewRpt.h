// The sub-table dialog ("新增子表" / "修改名称"): the class number, the
// 4-digit sub-table number, the name and the statistics kind.
#pragma once

#include "reports/TemplateStore.h"

#include <QDialog>

class IUiService;
class QButtonGroup;
class QLineEdit;

namespace reports {

class TFAddNewRpt : public QDialog {
    Q_OBJECT
public:
    // rptId empty: a new sub-table of the class; else the one to change.
    TFAddNewRpt(db::Connection &connection, IUiService &ui, const QString &classId, const QString &rptId,
        QWidget *parent = nullptr);

    bool Execute();
    // The sub-table's number after the save.
    QString SavedId() const;

    QLineEdit *NumberEdit() const { return m_number; }
    QLineEdit *NameEdit() const { return m_name; }
    void setKind(int kind);
    // "确  定".
    void save();

private:
    TTemplateStore m_store;
    IUiService &m_ui;
    QString m_classId;
    QString m_rptId;
    QLineEdit *m_number;
    QLineEdit *m_name;
    QButtonGroup *m_kinds;
};

} // namespace reports
