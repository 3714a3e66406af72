// The order of the rows of a unit's ordered sets (D30 leadership members, D16
// units): SORTID, changed by moving the current row up or down and by
// numbering the rows as they are listed.
//
// Rows have no key of their own; leaders may share a name or a post. A row is
// therefore found by the unit and all the values it was read with, exactly
// as a save finds it, and a row another user changed meanwhile is refused.
#pragma once

namespace db { class Connection; }

namespace records {

class TRecordSet;

// Moves the current row one place up (step -1) or down (+1): it swaps SORTID
// with its neighbour, or, when the set's SORTIDs are not all distinct, writes
// 1, 2, 3 ... over the rows in the new order. One transaction. The set is
// read again and the moved row stays current. Returns its new position, or -1
// when it did not move (first or last row, a pending change). Throws
// db::Error or TRowChangedError; the set is read again then too.
int MoveRow(db::Connection &connection, TRecordSet &set, int step);

// Writes SORTID 1, 2, 3 ... over all rows of the set in their list order; one
// transaction. False when the set has a pending change. Throws as MoveRow.
bool RenumberRows(db::Connection &connection, TRecordSet &set);

} // namespace records
