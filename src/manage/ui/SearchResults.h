// The search-result screens: the list of a search with the information
// sheet below it, and buttons instead of the management screens' tree and
// menus. A search that finds nothing does not open its screen.
#pragma once

#include "manage/ui/ManageScreen.h"

class TfmSearchResult : public TFmBasicInfoMain {
    Q_OBJECT
public:
    TfmSearchResult(const TManageContext &context, records::TManageKind kind, QWidget *parent = nullptr);

    // Reads the search's list; false after "没有查到符合条件的信息！" when it is empty.
    bool Prepare(const query::TSQLBuilder &builder);
    // Prepare, then shows the screen modally through the UI service.
    int Open(const query::TSQLBuilder &builder);
    // "另存为": the whole list, every row, to a file the user names.
    void SaveList();
    // "修改党员": the person card of the current row, moving through the list.
    void ModifyPerson();
    void ShowCount(qint64 count);

private:
    QPushButton *AddButton(const QString &objectName, const QString &caption);
    void ComesLater(const QString &feature);

    TManageContext m_manage;
    records::TManageKind m_kind;
    QLabel *m_count;
};

// The search-result screen of one business.
template <records::TManageKind Kind>
class TSearchResultOf : public TfmSearchResult {
public:
    explicit TSearchResultOf(const TManageContext &context, QWidget *parent = nullptr)
        : TfmSearchResult(context, Kind, parent)
    {
    }
};

using TfmOrgSearchResult = TSearchResultOf<records::TManageKind::Org>;
using TfmPMSearchResult = TSearchResultOf<records::TManageKind::Member>;
using TfmAppPMSearchResult = TSearchResultOf<records::TManageKind::Applicant>;
using TfmHisPMSearchResult = TSearchResultOf<records::TManageKind::History>;
