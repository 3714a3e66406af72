// The information sheet: one tab per information set of a business view,
// a generated form of label/control pairs for a single-record set and a
// generated grid for any other, built when the tab is first shown.
#pragma once

#include "forms/InfoSheetData.h"
#include "forms/RecordEditor.h"

#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QTabWidget;
namespace codes { class TCodeTables; }
namespace records { class TRecordSetModel; }

// What a sheet works with.
struct TSheetContext {
    db::Connection &connection;
    IUiService &ui;
    codes::TCodeTables &codeTables;
    records::TRecordHooks hooks;
};

class TfmInforAggregateSheet : public QWidget {
    Q_OBJECT
public:
    TfmInforAggregateSheet(const TSheetContext &context, QWidget *parent = nullptr);
    ~TfmInforAggregateSheet() override;

    // Creates one tab per set of the view and builds the first.
    void SetBusiness(const meta::TCustomBusiness &business);
    records::TInfoSheetData *Data() const { return m_data.get(); }
    // Shows the sets of this person or unit (reloads the current tab).
    void LoadRecord(const QString &key);
    int CurrentTab() const;
    QString CurrentTableName() const;
    records::TRecordSet *CurrentSet() const;
    // The control "DBEdit_<FIELDNAME>" or the grid "Grid_<TABLE>" of an item.
    QWidget *FindControl(const QString &fieldName) const;

    // The buttons' work; each false when it did not happen.
    bool Save();
    void Undo();
    bool Add();
    bool Delete();
    // "是否保存修改？" for a pending change of the current tab.
    bool AskToSave();
    // Before the sheet shows another record or closes: "是否保存修改？" when
    // any tab holds a pending change; Yes saves them (false, on the tab of
    // the first that failed, when one fails), No drops them.
    bool LeaveRecord();
    // Whether the host's list has a row to save into.
    void SetListHasRows(bool has) { m_listHasRows = has; }

    // For screens that add work of their own: a button joins the button row
    // before the standard ones (the caller shows it on the tabs it serves,
    // following PgCtrlTableOnChange).
    void AddButton(QPushButton *button);
    // "增  加" does nothing on the set's tab: its rows are added another way.
    void DisableOwnAdd(const QString &tableName);

signals:
    void PgCtrlTableOnChange(int index);
    void FieldOnChange(const QString &fieldName);
    void Saved();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tabChanging(int index);
    void buildTab(int index);
    void buildForm(int index, QWidget *page);
    void buildGrid(int index, QWidget *page);
    void showValues(int index);
    void updateButtons();
    void showTab(int index);

    TSheetContext m_context;
    records::TRecordEditor m_editor;
    std::unique_ptr<records::TInfoSheetData> m_data;
    QTabWidget *m_tabs;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_save;
    QPushButton *m_undo;
    QHBoxLayout *m_buttonRow;
    QStringList m_noOwnAdd;
    std::vector<QWidget *> m_pages;
    std::vector<records::TRecordSetModel *> m_models;
    int m_shownTab = -1;
    bool m_listHasRows = true;
    bool m_showing = false;
};
