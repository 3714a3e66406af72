// The required/format check of a row before it is saved, and the items the
// program fills in itself before saving.
#pragma once

#include "forms/PersonPostValues.h" // CompleteDerivedItems, run with the check before a save

#include <QString>

namespace db { class Connection; }
namespace meta { class TCustomDBTable; class TDBField; }
namespace codes { class TPinyinDictionary; }

namespace records {

class IRecordRules;
class TRecordSet;

struct TCheckFailure {
    QString fieldName; // empty when the row passed
    QString message;
    explicit operator bool() const { return !message.isEmpty(); }
};

// Whether a save writes the column of the current row: every column of a new
// row, the changed ones of a stored row.
bool IsWritten(const TRecordSet &set, int column);

// Trims the leading and trailing blanks of every value the save writes, so
// that what the checks read (trimmed) is what is stored.
void TrimWrittenValues(TRecordSet &set);

// The first failing item of the current row, in the view's item order: an
// empty required item, a bad date, an integer that is not a whole number
// from 0 to the column's maximum, an amount that is not a number the column
// holds (two decimals, ten digits before them), a text holding a NUL
// character (no text column can store one), a text longer than its column.
// Items the program manages are not checked.
TCheckFailure CheckRecord(const TRecordSet &set, const meta::TCustomDBTable &viewTable, const IRecordRules &rules);

// The first coded item the save writes whose code the item's code window
// would not offer: a code its table lacks, one out of use, a grouping code,
// a unit type the item does not take, or one outside the item's code filter
// (IRecordRules::CodeFilter in the view's business). A code kept from old
// records is not checked again. Throws db::Error when a code table cannot
// be read.
TCheckFailure CheckCodes(db::Connection &connection, const TRecordSet &set, const meta::TCustomDBTable &viewTable,
                         const IRecordRules &rules);

// The message refusing one code of a coded item that its code window under
// the filter would not offer; empty when it would. Throws db::Error.
QString CodeProblem(db::Connection &connection, const meta::TDBField &field, const QString &code,
                    const QString &filter);
// CheckCodes for one item of the set (a card's item), in the business.
TCheckFailure CheckItemCode(db::Connection &connection, const TRecordSet &set, const meta::TDBField &field,
                            const QString &business, const IRecordRules &rules);

// The save's check of one item of the current row that the save writes,
// with the information sheet's messages: a value of the wrong type or too
// long for its column (as CheckRecord), then a code the item's code window
// would not offer (CheckItemCode). Items the program manages and items the
// save leaves as they were pass. Throws db::Error.
TCheckFailure CheckWrittenItem(db::Connection &connection, const TRecordSet &set, const meta::TDBField &field,
    const QString &business, const IRecordRules &rules);

// The name initials of A01: AKKY follows A0101 (its surname read as a
// surname), in upper case as the name search compares it, cut to AKKY's
// column; true when it changed.
bool UpdateNameInitials(TRecordSet &set, const codes::TPinyinDictionary &dictionary);

} // namespace records
