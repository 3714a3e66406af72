// The organisation card ("党组织信息登记表") without its window: the D01 row
// of one unit, its code section, the checks before a save in their order,
// and the save: a new unit with what it needs, or the changed values and,
// when the section changed, the recode of the unit's subtree.
//
// Messages and questions go through the UI service; the window only shows
// the values, passes edits on and focuses the item a refusal names.
#pragma once

#include "forms/CardRow.h"
#include "forms/RecordHooks.h"
#include "rules/RecordSetRules.h"

#include <optional>

class IUiService;
struct TUser;
namespace meta {
class TOpenStructure;
}

namespace records {

class TOrgCard {
public:
    static QString CodeItem() { return QStringLiteral("CODE"); }
    // The card's items, "D01.<item>", in the card statement's order.
    static const QStringList &Items();

    // log and user may be null (no operation log; no logged-in user to follow).
    TOrgCard(db::Connection &connection, const meta::TOpenStructure &structure, IUiService &ui,
        IRecordLog *log = nullptr, TUser *user = nullptr);

    // Mode "0": a new unit under parameters.unitCode (none: the first unit of
    // the database); mode "1": the unit parameters.key. Throws db::Error.
    void Open(const TCardParameters &parameters);

    TCardMode Mode() const { return m_mode; }
    bool HasParent() const { return !m_parent.isEmpty(); }
    const QString &Parent() const { return m_parent; }
    // The unit's code as stored; empty before a new unit is saved.
    const QString &Code() const { return m_code; }
    TCardRow &Row() { return m_row; }
    const TCardRow &Row() const { return m_row; }

    // The code edit: the last section below a parent (masked), else the whole code.
    const QString &CodeText() const { return m_codeText; }
    void SetCodeText(const QString &text);
    // The code a save would give the unit, or empty when the edit cannot make one.
    QString PendingCode() const;

    // D0181 and D0184 are edited only for branches (631, 632).
    bool EvaluationDatesEnabled() const;
    // Unsaved input on the card.
    bool IsModified() const;

    // The checks before a save, first refusal wins; nothing when the card can
    // be saved. Reads the database (persons of the unit, used codes). Last,
    // the save's checks on what it writes (TCardRow::CheckWrittenValues:
    // trimmed values, their type and length, and the codes the item's code
    // window would offer), so that what a script sets is held to what the
    // information sheet takes.
    std::optional<TCardRefusal> Check();

    // The condition narrowing a coded item's codes for the card's values
    // (the code filter of the unit records), without the leaf test.
    QString CodeFilter(const QString &item) const;

    // Checks, asks the recode question when the section changed, stores, and
    // tells the user. False when refused, cancelled or failed; the input
    // stays (a refused code shows the stored section again).
    bool Save();
    // Mode "1": the stored values and section; mode "0": an empty new unit.
    void Undo();

    // What the opener needs after the card closes.
    const TCardNotice &Notice() const { return m_notice; }
    // The number of code values the last successful recode changed.
    int RecodedValues() const { return m_recodedValues; }

private:
    bool saveNew(const QString &code);
    bool saveExisting(const QString &newCode);
    void prepareLog(bool isNew);
    void writeLog();
    void restoreSection();

    db::Connection &m_connection;
    IUiService &m_ui;
    IRecordLog *m_log;
    TUser *m_user;
    TRecordRules m_rules;
    TCardRow m_row;
    TCardMode m_mode = TCardMode::New;
    QString m_parent;
    QString m_code;
    QString m_codeText;
    TCardNotice m_notice;
    int m_recodedValues = 0;
};

} // namespace records
