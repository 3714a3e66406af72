// The host form: the record list in the upper half, the information sheet
// of the chosen record in the lower half. The management and search-result
// screens derive from it.
#pragma once

#include "forms/ui/InforAggregateSheet.h"

#include <QDialog>

class QSplitter;
class QVBoxLayout;
class TInformationList;
namespace query { class TSQLBuilder; }
namespace records { class TRecordListModel; }

class TFmBasicInfoMain : public QDialog {
    Q_OBJECT
public:
    TFmBasicInfoMain(const TSheetContext &context, const meta::TCustomBusiness &business, QWidget *parent = nullptr);

    // The list's statement; reads the rows and shows the first record.
    virtual void SetSQLBuilder(const query::TSQLBuilder &builder);
    // After a save: the screens of the management module refresh their list.
    virtual void RefreshAfterSave() {}

    TInformationList *InformationList() const { return m_list; }
    records::TRecordListModel *QryInfoList() const { return m_rows; }
    TfmInforAggregateSheet *Sheet() const { return m_sheet; }
    // Chooses the list row; the sheet follows.
    void SelectRow(int row);
    // Deletes everything of the current record (Pro_DelInfo).
    bool DeleteAllInformation();
    // The list settings command: the user chooses the list columns
    // (TfmSetInfoItem); once confirmed the list is rebuilt with them.
    bool SetListItems();

    // Esc and closing: a pending change of the sheet is asked about first.
    void reject() override;

protected:
    const TSheetContext &Context() const { return m_context; }
    const meta::TCustomBusiness &Business() const { return m_business; }
    // The list above the sheet; screens place it beside their own controls.
    QSplitter *Body() const { return m_body; }
    QVBoxLayout *MainLayout() const { return m_layout; }
    // The key of the record the sheet shows.
    const QString &ShownKey() const { return m_shownKey; }
    // Forgets the shown record, so the next row change loads the sheet again.
    void ForgetShownKey() { m_shownKey.clear(); }
    void QryInfoListAfterScroll();

private:
    // Makes the list show the record the sheet shows again.
    void ShowEditedRow();
    void InformationListTitleClick(int column);

    TSheetContext m_context;
    const meta::TCustomBusiness &m_business;
    TInformationList *m_list;
    records::TRecordListModel *m_rows;
    TfmInforAggregateSheet *m_sheet;
    QString m_shownKey;
    QSplitter *m_body;
    QVBoxLayout *m_layout;
};
