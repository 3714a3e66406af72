// "党组织信息登记表": the organisation card's window. TOrgCard holds the
// record, checks and saves; TUnitInformation the unit list. The window shows
// them, passes edits and buttons on, and focuses the item a refusal names.
#pragma once

#include "forms/ui/BasicRegCard.h"
#include "forms/ui/InforAggregateSheet.h"
#include "units/OrgCard.h"
#include "units/UnitInformation.h"

#include <map>

class QLineEdit;
class QTableWidget;
class TCustomDBLookUpCombox;
struct TUser;
namespace meta {
class TCustomBusiness;
}

class TFmOrgRegCard : public TFmBasicRegCard {
    Q_OBJECT
public:
    // orgView: the business view PartyOrg (its D30 and D05 open in the subset
    // grid); user: the logged-in user, who follows a first unit or a recode.
    TFmOrgRegCard(const TSheetContext &context, const meta::TOpenStructure &structure,
        const meta::TCustomBusiness *orgView, const records::TCardParameters &parameters, TUser *user = nullptr,
        QWidget *parent = nullptr);

    records::TOrgCard &Card() { return m_card; }
    records::TUnitInformation &Units() { return m_units; }
    const records::TCardNotice &Notice() const { return m_card.Notice(); }

    // The buttons' work, also for tests.
    bool Save() override;
    void Undo() override;
    void NewUnit();
    void EditUnit(int row);
    void DeleteUnit();
    void MoveUnit(int step);

protected:
    bool IsModified() const override { return m_card.IsModified(); }

private:
    QWidget *makeControl(const QString &item);
    void showRecord();
    void showUnits();
    void itemEdited(const QString &item, const QString &value);
    void openSubSet(const QString &setName, const QString &caption);
    void focusItem(const QString &item);

    TSheetContext m_context;
    const meta::TOpenStructure &m_structure;
    const meta::TCustomBusiness *m_orgView;
    records::TOrgCard m_card;
    records::TUnitInformation m_units;
    QLineEdit *m_code = nullptr;
    std::map<QString, QLineEdit *> m_edits;
    std::map<QString, TCustomDBLookUpCombox *> m_combos;
    QTableWidget *m_unitList = nullptr;
    class QPushButton *m_newUnit = nullptr;
    bool m_showing = false;
};

// Opens the card modally; what the opener needs to refresh afterwards.
records::TCardNotice RunOrgRegCard(const TSheetContext &context, const meta::TOpenStructure &structure,
    const meta::TCustomBusiness *orgView, const records::TCardParameters &parameters, TUser *user, QWidget *parent);
