// The statements that store one row of a record set, values always bound.
//
// Rows of the sets have no key of their own (a person has many A08 rows), so
// a stored row is found by its key and all the values it was read with: the
// statement touches the first row that still holds exactly those values. Two
// rows with equal values cannot be told apart, and it does not matter which
// of them changes. A row that another user changed or deleted meanwhile
// matches nothing, which the writer reports as such.
#pragma once

#include <QString>
#include <QVariantMap>

namespace records {

class TRecordSet;

struct TRecordStatement {
    QString sql;
    QVariantMap params;
};

// For the current row of the set.
TRecordStatement InsertStatement(const TRecordSet &set);
TRecordStatement UpdateStatement(const TRecordSet &set);
TRecordStatement DeleteStatement(const TRecordSet &set);

} // namespace records
