// The person registration cards' windows: the member card "党员信息登记表"
// (TFmPMRegCard) and the applicant card "申请入党人信息登记表"
// (TFmApplyPMRegCard). TPersonCard holds the record, checks and saves; the
// window shows its items ("DBEdit_<set>_<item>", "ComboBoxUnit" for A0162),
// passes edits and buttons on, focuses the item a refusal names and moves
// through the opener's list.
#pragma once

#include "forms/CardList.h"
#include "forms/ui/BasicRegCard.h"
#include "forms/ui/InforAggregateSheet.h"
#include "membership/MemberSetCard.h"
#include "membership/PersonCard.h"

#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCustomDBLookUpCombox;
namespace meta {
class TCustomBusiness;
}

class TFmPersonRegCard : public TFmBasicRegCard {
    Q_OBJECT
public:
    // view: the business view of the card (PartyMember or ApplyPartyMember),
    // whose sets the sub-set buttons open; list: the opener's list, may be null.
    TFmPersonRegCard(records::TPersonCardKind kind, const TSheetContext &context, const meta::TOpenStructure &structure,
        const meta::TCustomBusiness *view, const records::TCardParameters &parameters, records::ICardList *list,
        QWidget *parent = nullptr);

    records::TPersonCard &Card() { return m_card; }
    // What the opener refreshes: whether anything was saved while the card
    // was open, and the person shown last.
    records::TCardNotice Notice() const;
    // The control of an item ("A0101", "C0201A").
    QWidget *Control(const QString &item) const;

    // The buttons' work, also for tests.
    bool Save() override;
    void Undo() override;
    bool CopyInput();
    // "上一个" (-1) / "下一个" (1); false when the card stayed (no row there,
    // or the save the user asked for failed).
    bool Move(int step);
    void NewPerson();
    // A set of the view in the sub-set grid, or a small card.
    void OpenSubSet(const QString &setName, const QString &caption);
    void OpenMemberSet(records::TMemberSetKind kind);

protected:
    bool IsModified() const override { return m_card.IsModified(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeControl(const QString &setItem);
    void itemEdited(const QString &item, const QString &value);
    void showRecord();
    void showPlace();
    void focusItem(const QString &item);
    bool mayLeave();
    bool personSaved();

    records::TPersonCardKind m_kind;
    TSheetContext m_context;
    const meta::TOpenStructure &m_structure;
    const meta::TCustomBusiness *m_view;
    records::TCardParameters m_parameters;
    records::ICardList *m_list;
    records::TPersonCard m_card;
    std::map<QString, QLineEdit *> m_edits;
    std::map<QString, TCustomDBLookUpCombox *> m_combos;
    QComboBox *m_unitBox = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_new = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_count = nullptr;
    bool m_showing = false;
    bool m_savedAny = false;
};

class TFmPMRegCard : public TFmPersonRegCard {
    Q_OBJECT
public:
    TFmPMRegCard(const TSheetContext &context, const meta::TOpenStructure &structure, const meta::TCustomBusiness *view,
        const records::TCardParameters &parameters, records::ICardList *list, QWidget *parent = nullptr);
};

class TFmApplyPMRegCard : public TFmPersonRegCard {
    Q_OBJECT
public:
    TFmApplyPMRegCard(const TSheetContext &context, const meta::TOpenStructure &structure,
        const meta::TCustomBusiness *view, const records::TCardParameters &parameters, records::ICardList *list,
        QWidget *parent = nullptr);
};

// Opens the card of the kind modally; what the opener refreshes afterwards.
// Throws db::Error when the person cannot be opened.
records::TCardNotice RunPersonRegCard(records::TPersonCardKind kind, const TSheetContext &context,
    const meta::TOpenStructure &structure, const meta::TCustomBusiness *view,
    const records::TCardParameters &parameters, records::ICardList *list, QWidget *parent);
