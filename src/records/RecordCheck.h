// The required/format check of a row before it is saved, and the items the
// program fills in itself before saving.
#pragma once

#include <QString>

namespace meta { class TCustomDBTable; }
namespace codes { class TPinyinDictionary; }

namespace records {

class IRecordRules;
class TRecordSet;

struct TCheckFailure {
    QString fieldName; // empty when the row passed
    QString message;
    explicit operator bool() const { return !message.isEmpty(); }
};

// The first failing item of the current row, in the view's item order: an
// empty required item, a bad date, a negative integer. Items the program
// manages are not checked.
TCheckFailure CheckRecord(const TRecordSet &set, const meta::TCustomDBTable &viewTable, const IRecordRules &rules);

// Items derived from others of the same row before a save: A14's A1407 from
// A1407A (a year and month gets day 15, as everywhere A1407 is derived).
void CompleteDerivedItems(TRecordSet &set);

// The name initials of A01: AKKY follows A0101; true when it changed.
bool UpdateNameInitials(TRecordSet &set, const codes::TPinyinDictionary &dictionary);

} // namespace records
