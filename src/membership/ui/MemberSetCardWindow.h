// The small cards' windows: "流动党员" (TfrmComeInPartyMember, C09),
// "困难党员" (TfrmDifficultPartyMember, C62) and "出国出境"
// (TfrmAbroadCondition, C12). TMemberSetCard holds the row and its save; the
// window shows every item of the set ("DBEdit_<set>_<item>") with its
// caption wrapped onto two lines, and keeps the date items to digits.
#pragma once

#include "forms/ui/BasicRegCard.h"
#include "forms/ui/InforAggregateSheet.h"
#include "membership/MemberSetCard.h"

#include <map>

class QLineEdit;
class TCustomDBLookUpCombox;

class TFmMemberSetCard : public TFmBasicRegCard {
    Q_OBJECT
public:
    // Throws db::Error when the person cannot be read.
    TFmMemberSetCard(records::TMemberSetKind kind, const TSheetContext &context, const meta::TOpenStructure &structure,
        const QString &personKey, const QString &business, QWidget *parent = nullptr);

    records::TMemberSetCard &Card() { return m_card; }
    bool Save() override;
    void Undo() override;

protected:
    bool IsModified() const override { return m_card.IsModified(); }

private:
    void showRecord();

    records::TMemberSetCard m_card;
    std::map<QString, QLineEdit *> m_edits;
    std::map<QString, TCustomDBLookUpCombox *> m_combos;
    bool m_showing = false;
};

class TfrmComeInPartyMember : public TFmMemberSetCard {
    Q_OBJECT
public:
    TfrmComeInPartyMember(const TSheetContext &context, const meta::TOpenStructure &structure, const QString &personKey,
        QWidget *parent = nullptr);
};

class TfrmDifficultPartyMember : public TFmMemberSetCard {
    Q_OBJECT
public:
    TfrmDifficultPartyMember(const TSheetContext &context, const meta::TOpenStructure &structure,
        const QString &personKey, QWidget *parent = nullptr);
};

class TfrmAbroadCondition : public TFmMemberSetCard {
    Q_OBJECT
public:
    TfrmAbroadCondition(const TSheetContext &context, const meta::TOpenStructure &structure, const QString &personKey,
        QWidget *parent = nullptr);
};

// The caption of a small card's item on two lines, broken at the character
// position or at a bracket opening before it (captions of that length or
// shorter stay whole).
QString WrappedCaption(const QString &caption, int position = 8);
