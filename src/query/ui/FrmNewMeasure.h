// The measure editor: name, remarks and the condition list of a measure,
// with the bracket, link, move and function buttons, the SQL test and the
// save. The rules live in TMeasureDraft; the window shows them.
#pragma once

#include "query/FunctionDictionary.h"
#include "query/MeasureDraft.h"

#include <QDialog>
#include <memory>

class IUiService;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class TCustomDBLookUpCombox;
namespace codes {
class TCodeTables;
}
namespace meta {
class TCustomDBTable;
}

namespace query {

class TFrmNewMeasure : public QDialog {
    Q_OBJECT
public:
    TFrmNewMeasure(db::Connection &connection, IUiService &ui, meta::TCustomStructure &views,
        const IOperatorTexts &texts, QWidget *parent = nullptr);
    ~TFrmNewMeasure() override;

    // isNew: id is the category of the new measure; else the measure to
    // change. Returns true when the measure was saved.
    bool Execute(bool isNew, const QString &id);

    TMeasureDraft &Draft() { return *m_draft; }
    // The screen's actions, for the buttons and the tests.
    void chooseTable(int index);
    void chooseItem(int index);
    void chooseOperator(int index);
    void addCondition();
    void addFunction();
    void testSql();
    void save();
    // Runs a step on the selected row and shows the list again.
    void onSelected(void (TMeasureDraft::*step)(int));
    void setLink(TConditionLink link);
    void moveSelected(int by);
    void deleteSelected();
    void clearAll();
    int selectedRow() const;
    void selectRow(int row);

private:
    void showConditions();
    meta::TDBField *currentItem() const;

    db::Connection &m_connection;
    IUiService &m_ui;
    meta::TCustomStructure &m_views;
    const IOperatorTexts &m_texts;
    std::unique_ptr<TMeasureDraft> m_draft;
    std::unique_ptr<codes::TCodeTables> m_codeTables;
    std::unique_ptr<TFunctionDictionary> m_functions;
    std::vector<meta::TCustomDBTable *> m_tables;
    QLineEdit *m_name;
    QPlainTextEdit *m_remarks;
    QComboBox *m_tableBox;
    QComboBox *m_itemBox;
    QComboBox *m_operatorBox;
    QStackedWidget *m_valueStack;
    QLineEdit *m_valueText;
    TCustomDBLookUpCombox *m_valueCode;
    QTableWidget *m_grid;
    QListWidget *m_readable;
    bool m_saved = false;
};

} // namespace query
