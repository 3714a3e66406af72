// The template editor ("设计报表模板"): the report classes made here and the
// sub-tables of the chosen class, with the class and sub-table dialogs.
#pragma once

#include "reports/TemplateStore.h"

#include <QDialog>
#include <memory>

class IUiService;
class QTreeWidget;

namespace reports {

class TFDrawCell;

class TFRptEdit : public QDialog {
    Q_OBJECT
public:
    TFRptEdit(db::Connection &connection, IUiService &ui, QWidget *parent = nullptr);
    ~TFRptEdit() override;

    void Execute();
    void Requery();
    QString currentClass() const;
    QString currentSubTable() const;
    void selectClass(const QString &classId);
    void selectSubTable(const QString &rptId);

    void newClass(); // "新  增"
    void editClass(); // "编  辑"
    void deleteClass(); // "删  除"
    void newSubTable(); // "新增子表"
    void changeSubTable(); // "修改名称"
    void deleteSubTable(); // "删除子表"
    void editSubTable(); // "编辑子表"
    void runReport(); // "生成报表": the selected drawn sub-table filled and exported

    QTreeWidget *ClassList() const { return m_classes; }
    QTreeWidget *SubTableList() const { return m_subTables; }
    TFDrawCell *DrawWindow() const { return m_drawCell.get(); }

private:
    void showSubTables();

    db::Connection &m_connection;
    IUiService &m_ui;
    TTemplateStore m_store;
    QTreeWidget *m_classes;
    QTreeWidget *m_subTables;
    std::unique_ptr<TFDrawCell> m_drawCell; // made once, reused for every sub-table
};

} // namespace reports
