// What a grid export writes: the column titles and the display values of
// every row, read once from the grid's model.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <QVariant>

namespace svc {

struct TGridTable {
    QStringList Titles;
    QList<QVariantList> Rows;

    // The horizontal header texts and the display data of all rows of the
    // model's top level.
    static TGridTable FromModel(const QAbstractItemModel &model);
};

// True for values a spreadsheet should hold as numbers.
bool IsNumeric(const QVariant &value);
// A value as its cell text; null reads as empty.
QString CellText(const QVariant &value);

} // namespace svc
