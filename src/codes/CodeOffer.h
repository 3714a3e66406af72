// Whether an item's code window would offer a code: the test every save path
// makes before it stores a coded value, so that a typed or scripted code
// cannot hold what the window never offers.
#pragma once

#include <QString>

namespace db { class Connection; }

namespace codes {

enum class TCodeOffer {
    Offered,
    Unknown,      // not in the table (no such code, no such unit)
    OutOfUse,     // INVALID other than '1': kept for old records only
    NotChoosable, // a grouping code, a unit type the item does not take, or outside the item's filter
};

// The code of the item (itemName as on the form, e.g. "C0301") against its
// lookup table: a code table, or an organisation table (units, compared
// trimmed). filter is the item's code filter for the current values (SQL on
// the code table, as the window applies it); a filter the server refuses is
// left out, as the window leaves it out. Person and B lookups list records,
// not codes, and are always offered. Throws db::Error for a bad table name
// or a table that cannot be read.
TCodeOffer CodeOffer(db::Connection &connection, const QString &table, const QString &itemName, const QString &code,
                     const QString &filter = {});

} // namespace codes
