// One information set of one person or unit as a modal grid ("子集信息").
#pragma once

#include "forms/ui/InforAggregateSheet.h"

#include <QDialog>

class TInformationList;

class TFmSubSet : public QDialog {
    Q_OBJECT
public:
    // viewTable: the set in the business view named business.
    TFmSubSet(const TSheetContext &context, const meta::TCustomDBTable &viewTable, QWidget *parent = nullptr);
    ~TFmSubSet() override;

    // Reads the set's rows of the key and shows the window through the UI service.
    int Open(const QString &key);
    // Reads the rows without showing the window.
    bool Load(const QString &key);

    records::TRecordSet &Set() { return m_set; }
    TInformationList *Grid() const { return m_grid; }
    bool Save();
    bool Delete();
    bool Add();
    void Undo();

    void reject() override;

private:
    void updateButtons();

    TSheetContext m_context;
    const meta::TCustomDBTable &m_viewTable;
    records::TRecordSet m_set;
    records::TRecordEditor m_editor;
    TInformationList *m_grid;
    class QPushButton *m_add;
};
