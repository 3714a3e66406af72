/*
 * Turns a run's numeric grid into display texts: each value becomes a short number text, and for
 * the tables listed by ratioColumns the quotient columns are overwritten with percentages computed
 * from the raw values rather than from the texts. Titles come from the layout and cells from the
 * values, so both must describe the same grid.
 */
#include "statistics/StatResult.h"

#include <cmath>

namespace stats {

namespace {

// Grid columns of a quotient and of its dividend and divisor.
struct TRatioColumn {
    int Quotient, Dividend, Divisor;
};

// Grid column numbers count the row-header column as 1; every other table id gets no ratio
// columns.
std::vector<TRatioColumn> ratioColumns(int id)
{
    if (id == kYoungMembersStat)
        return {{4, 3, 2}, {7, 6, 5}};
    if (id == kYoungApplicantsStat)
        return {{4, 3, 2}};
    return {};
}

} // namespace

QString StatNumberText(double value)
{
    // Rounds half away from zero to hundredths first, so 12.345 gives 1235 and prints "12.35",
    // while 2.999 gives 300 and takes the whole-number branch as "3".
    const double hundredths = std::round(value * 100);
    if (std::fmod(hundredths, 100) == 0)
        return QString::number(qint64(hundredths / 100));
    QString text = QString::number(hundredths / 100, 'f', 2);
    // Only values with nonzero hundredths reach here, so chopping stays inside the decimals:
    // "12.50" becomes "12.5".
    while (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

QString StatPercentText(double dividend, double divisor)
{
    if (divisor == 0)
        return {};
    // Example: 1 / 3 gives 3333.33, rounded to 3333, then 33.33; 'g' with 15 digits drops trailing
    // zeros, so 1 / 2 prints "50%".
    return QString::number(std::round(dividend / divisor * 10000) / 100, 'g', 15) + u'%';
}

TStatResult MakeStatResult(const TStatLayout &layout, const TStatValues &values)
{
    TStatResult result;
    result.Id = layout.Id;
    result.Title = layout.Title;
    for (const TStatHeader &header : layout.Columns)
        result.ColumnTitles << header.Title;
    for (const TStatHeader &header : layout.Rows)
        result.RowTitles << header.Title;
    for (const auto &row : values) {
        QStringList texts;
        for (double value : row)
            texts << StatNumberText(value);
        result.Cells.push_back(texts);
    }
    for (const TRatioColumn &ratio : ratioColumns(layout.Id)) {
        // Grid column 2 is the first data column.
        const size_t quotient = size_t(ratio.Quotient - 2), dividend = size_t(ratio.Dividend - 2),
                     divisor = size_t(ratio.Divisor - 2);
        // A layout with fewer columns than the quotient needs keeps its cells unchanged.
        if (quotient >= layout.Columns.size())
            continue;
        for (size_t row = 0; row < values.size(); ++row)
            if (const QString percent = StatPercentText(values[row][dividend], values[row][divisor]);
                !percent.isEmpty())
                result.Cells[row][int(quotient)] = percent;
    }
    return result;
}

} // namespace stats
