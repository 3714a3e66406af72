// The values the program derives from others of the same person record
// before it is saved, and the closing of the previous work post after an A98
// save. Deriving comes before the required/format check and the save rules,
// so a birth date taken from the identity number satisfies them.
#pragma once

#include <QString>
#include <QStringList>

namespace db { class Connection; }

namespace records {

class TRecordSet;

// Completes the current row of the set, only items the set has:
//   A01  an empty A0107A from the identity number A0184; A0107 from A0107A;
//   A14  A1407 from A1407A;  C02  C0201 from C0201A, C0221 from a filled C0221A
//        (a year and month gets day 15);
//   A08  education "9" without entry date: A0804 "<无>";
//   A06  qualification "999": A0631 "<无>";
//   C09  an emptied C0921 is written as NULL.
void CompleteDerivedItems(TRecordSet &set);

// Closes the previous work post of the person: its A9804 becomes the start
// date of the latest post. Dates that are empty or "<无>" never count as the
// latest or the previous post. Runs inside the caller's transaction; throws
// db::Error.
void ClosePreviousPost(db::Connection &connection, const QString &personKey);

// The items that the save of a row of the set may change afterwards, in that
// row or in other rows of the same person (A98: A9804); the screen reads the
// set again after such a save. Empty for the other sets.
QStringList ItemsChangedAfterPost(const QString &setName);

} // namespace records
