// A grid held whole: the column titles and the display values of every row.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace svc {

struct TGridTable {
    QStringList Titles;
    QList<QVariantList> Rows;
};

// True for values a spreadsheet should hold as numbers.
bool IsNumeric(const QVariant &value);
// A value as its cell text; null reads as empty.
QString CellText(const QVariant &value);

} // namespace svc
