// The record of a registration card: one row joined from several sets of one
// person or unit, as the card shows it on one page, and saved as one
// statement per set in one transaction.
//
// Each set is a TRecordSet of the key; its stored row (or, for a set the
// record has no row in yet, a new one) is the card's row of that set. A save
// inserts the new rows and updates the changed ones, each found by the
// values it was read with, so a row another user changed is refused.
#pragma once

#include "forms/RecordCheck.h"
#include "forms/RecordHooks.h"
#include "forms/RecordSet.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace meta {
class TOpenStructure;
}

namespace records {

// The card's parameters as the opener sets them. Mode "0" makes a new
// record under the unit; mode "1" edits the record of the key.
enum class TCardMode { New, Existing };
TCardMode CardModeOf(const QString &text); // "0" New, anything else Existing
QString CardModeText(TCardMode mode);

struct TCardParameters {
    QString unitCode; // the unit (the parent of a new organisation)
    TCardMode mode = TCardMode::Existing;
    QString key; // the record's key in mode "1"
    QString business; // PartyOrg, PartyMember, ApplyPartyMember: code filters, log
};

// A refused save: the message and the item whose control takes the focus
// (empty: none; the organisation card's CodeItem for its code edit).
struct TCardRefusal {
    QString message;
    QString item;
    bool operator==(const TCardRefusal &) const = default;
};

// What the card tells its opener when it closes.
struct TCardNotice {
    bool saved = false; // anything was stored
    bool nameOrTypeChanged = false; // the tree node needs its new text
    QString key; // the record's key now (the new code after a recode)
    QString oldKey; // the key it was opened with, empty for a new record
    QString name;
    QString type;
};

class TCardRow {
public:
    // items: "SET.ITEM" in the card's order; keyField A0000 or D0107.
    TCardRow(const meta::TOpenStructure &structure, const QString &keyField, const QStringList &items);

    const QStringList &Items() const { return m_items; }
    const QString &Key() const { return m_key; }

    // Reads the key's row of every set. Throws db::Error.
    void Open(db::Connection &connection, const QString &key);
    // An empty record: every set gets a new row (its key set at the save).
    void New();

    // A set of several rows per record shows its latest one: the row with the
    // greatest value of the item, where a real date beats an empty, NULL or
    // "<无>" value, and equal values are told apart by the whole row's text,
    // so the same row is chosen at every opening (and a save updates the row
    // shown instead of inserting a second). Applies from the next Open.
    void ShowLatestRow(const QString &setName, const QString &item);

    // The set's record set, null for a set not on the card.
    TRecordSet *Set(const QString &setName);
    const TRecordSet *Set(const QString &setName) const;

    bool IsNew(const QString &setName) const;
    bool IsModified() const;

    // "ITEM" or "SET.ITEM"; an item of no set of the card reads null.
    QVariant Value(const QString &item) const;
    QVariant OldValue(const QString &item) const;
    QString Text(const QString &item) const { return Value(item).toString().trimmed(); }
    bool SetValue(const QString &item, const QVariant &value);

    // The sets whose row a save writes (new or changed), in the card's order.
    QStringList PendingSets() const;

    // The save's own checks on what a save of the card writes, as the
    // information sheet's save makes them: trims the written values
    // (TrimWrittenValues), then refuses, in the card's item order, the first
    // value of the wrong type, too long for its column or coded with a code
    // its code window would not offer in the business (CheckWrittenItem).
    // Every card runs them, so no card stores what the sheet refuses.
    // Throws db::Error.
    TCheckFailure CheckWrittenValues(db::Connection &connection, const QString &business, const IRecordRules &rules);

    // The card's items as "SET.ITEM" → value, as stored and as edited (what
    // the operation log compares).
    QVariantMap OldValues() const;
    QVariantMap NewValues() const;

    // Gives every new row the key, writes each set's row that is new or
    // changed, then runs `inside` in the same transaction; any failure rolls
    // all back and keeps the edited values. Afterwards the card reads its
    // rows again under the key. Throws db::Error or TRowChangedError.
    void Post(db::Connection &connection, const QString &key, const std::function<void(db::Connection &)> &inside = {});
    // Undoes every pending change (a new record stays new and empty).
    void Cancel();

private:
    TRecordSet *setOf(const QString &item, QString *itemName) const;

    QString m_keyField;
    QStringList m_items;
    QHash<QString, QString> m_latestBy; // set → item
    QString m_key;
    std::vector<std::unique_ptr<TRecordSet>> m_sets;
};

} // namespace records

namespace db {
class Error;
}

namespace records {

// What a card shows when its post fails: "不能插入空值！" for a missing
// required value, "必填项不能为空或输入重复！" for a duplicate, the database's
// own message otherwise.
QString CardPostErrorMessage(const db::Error &error);

// An item of a card and the message that refuses its value.
struct TCardItemMessage {
    const char *item;
    const char *message;
};

// The first of the dates, in order, whose value `valid` refuses.
std::optional<TCardRefusal> FirstBadDate(const TCardRow &row, std::span<const TCardItemMessage> dates,
                                         const std::function<bool(const QString &item, const QString &value)> &valid);

// The card's values keyed by plain item name ("A0101" for "A01.A0101"), as
// the operation log takes them.
QVariantMap PlainItemNames(const QVariantMap &values);

// The operation log's change for a card's save: the row inserted or updated
// under keyField = key, its values by plain item name.
TRecordChange CardLogChange(const TCardRow &row, const QString &table, const QString &keyField, const QString &key,
                            bool isNew);

} // namespace records
