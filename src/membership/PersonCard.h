// The person registration cards without their windows: the member card
// ("党员信息登记表") and the applicant card ("申请入党人信息登记表"). Each holds
// the person's joined card row (A01 with the latest A08 and A98 row, and C02
// and C03 or C01), the checks before a save in their order, the values the
// program fills in, and the save: one statement per set, the status
// derivation, pro_InsertPersonRecord and the log entry in one transaction.
//
// Messages and questions go through the UI service; the window only shows
// the values, passes edits on and focuses the item a refusal names.
#pragma once

#include "codes/PinyinDictionary.h"
#include "forms/CardRow.h"
#include "forms/RecordHooks.h"

#include <optional>
#include <vector>

class IUiService;
namespace meta {
class TOpenStructure;
}

namespace records {

enum class TPersonCardKind { Member, Applicant };

// An item the card shows, in the card's order: its caption and whether it
// is shown in the edit colour (the items the user must look at).
struct TPersonCardItem {
    QString item; // "A0101"
    QString caption;
    bool coloured = false;
};

class TPersonCard {
public:
    // The card's items, "SET.ITEM", in the card statement's order.
    static const QStringList &Items(TPersonCardKind kind);
    // The items the card shows and the user edits.
    static const std::vector<TPersonCardItem> &ShownItems(TPersonCardKind kind);
    // The sets the status derivation is told were saved.
    static QStringList DerivedSets(TPersonCardKind kind);
    // The items "复制输入" carries over to the next new person.
    static const QStringList &CopiedItems(TPersonCardKind kind);

    // rules: the records' rules (the date check, the rules of C01, C02, C03);
    // log may be null (no operation log).
    TPersonCard(TPersonCardKind kind, db::Connection &connection, const meta::TOpenStructure &structure,
        IUiService &ui, const IRecordRules &rules, IRecordLog *log = nullptr);

    // Mode "0": a new person of parameters.unitCode; mode "1": the person
    // parameters.key, who must be a member (status 4 to 7) on the member
    // card or an applicant (1 to 3) on the applicant card. Throws db::Error.
    void Open(const TCardParameters &parameters);

    TPersonCardKind Kind() const { return m_kind; }
    TCardMode Mode() const { return m_mode; }
    const QString &Unit() const { return m_unit; }
    // The person's key; empty before a new person is saved.
    const QString &Key() const { return m_key; }
    TCardRow &Row() { return m_row; }
    const TCardRow &Row() const { return m_row; }
    bool IsModified() const { return m_row.IsModified(); }

    // The checks before a save, first refusal wins; nothing when the card can
    // be saved. Fills an empty birth date from the identity number, as the
    // checks take it.
    std::optional<TCardRefusal> Check();

    // Checks, fills the program's values, stores, derives and logs, and tells
    // the user. False when refused or failed; the input stays.
    bool Save();
    // Mode "1": the stored values; mode "0": an empty new person.
    void Undo();
    // "复制输入": offers to save pending input ("是否保存修改？"), then starts a
    // new person carrying the copied items over. False when the save asked
    // for failed (the input stays).
    bool CopyInput();

    const TCardNotice &Notice() const { return m_notice; }
    // The refusal of the last save, for the window to focus its item.
    const std::optional<TCardRefusal> &LastRefusal() const { return m_lastRefusal; }

private:
    std::optional<TCardRefusal> checkMember() const;
    std::optional<TCardRefusal> checkApplicant() const;
    std::optional<TCardRefusal> checkCommon(bool member) const;
    void fillValues();
    void startNew();

    TPersonCardKind m_kind;
    db::Connection &m_connection;
    IUiService &m_ui;
    const IRecordRules &m_rules;
    IRecordLog *m_log;
    TCardRow m_row;
    std::optional<codes::TPinyinDictionary> m_dictionary;
    TCardMode m_mode = TCardMode::New;
    QString m_unit;
    QString m_key;
    QString m_business;
    TCardNotice m_notice;
    std::optional<TCardRefusal> m_lastRefusal;
};

} // namespace records
