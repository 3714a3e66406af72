// The required/format check of a row before it is saved, and the items the
// program fills in itself before saving.
#pragma once

#include "forms/PersonPostValues.h" // CompleteDerivedItems, run with the check before a save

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

// The name initials of A01: AKKY follows A0101, in upper case (the name
// search compares it with the upper-cased text); true when it changed.
bool UpdateNameInitials(TRecordSet &set, const codes::TPinyinDictionary &dictionary);

} // namespace records
