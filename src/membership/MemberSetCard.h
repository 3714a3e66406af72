// The small cards of a member: one further set of the person on its own
// card — the flow record ("流动党员", C09), the needy member ("困难党员", C62)
// and the stay abroad ("出国出境", C12). Each edits the person's latest row
// of its set (a new one when there is none), keyed by the person's own key,
// checks it, and saves it with the status derivation for the set and the log
// entry in one transaction.
#pragma once

#include "forms/CardRow.h"
#include "forms/RecordHooks.h"

#include <optional>

class IUiService;
namespace meta {
class TOpenStructure;
}

namespace records {

enum class TMemberSetKind { Floating, Needy, Abroad };

class TMemberSetCard {
public:
    static QString SetName(TMemberSetKind kind); // "C09", "C62", "C12"
    static QString Caption(TMemberSetKind kind); // "流动党员" ...
    // The date items that take digits only.
    static QStringList DigitItems(TMemberSetKind kind);

    TMemberSetCard(TMemberSetKind kind, db::Connection &connection, const meta::TOpenStructure &structure,
        IUiService &ui, const IRecordRules &rules, IRecordLog *log = nullptr);

    // Reads the person's row of the set. The person must exist. Throws db::Error.
    void Open(const QString &personKey);

    TMemberSetKind Kind() const { return m_kind; }
    const QString &Key() const { return m_key; }
    // The set's items the card edits ("C09.C0921" ...), A0000 left out.
    const QStringList &EditedItems() const { return m_edited; }
    TCardRow &Row() { return m_row; }
    const TCardRow &Row() const { return m_row; }
    bool IsModified() const { return m_row.IsModified(); }

    // The card's own checks, then the save's checks on what it writes
    // (trimming the written values), then the save rules of the set.
    std::optional<TCardRefusal> Check();
    // Checks, stores, derives and logs, and tells the user; false when
    // refused or failed (the input stays).
    bool Save();
    void Undo() { m_row.Cancel(); }
    const std::optional<TCardRefusal> &LastRefusal() const { return m_lastRefusal; }
    bool Saved() const { return m_saved; }

private:
    TMemberSetKind m_kind;
    db::Connection &m_connection;
    IUiService &m_ui;
    const IRecordRules &m_rules;
    IRecordLog *m_log;
    QStringList m_edited;
    TCardRow m_row;
    QString m_key;
    std::optional<TCardRefusal> m_lastRefusal;
    bool m_saved = false;
};

} // namespace records
