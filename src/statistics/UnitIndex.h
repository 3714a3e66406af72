// The chosen unit row a record counts under most deeply, as one small
// integer per record: a binary search over the code ranges of the chosen
// units in byte order (a code begins with u exactly when it lies from u up
// to, not including, u with its last character raised by one). Grouping by
// it is far cheaper than grouping by the code's text.
#pragma once

#include <QStringList>

#include <vector>

namespace stats {

class TUnitIndex {
public:
    // The chosen units' codes, one per unit row.
    explicit TUnitIndex(const QStringList &codes);

    // False when a code is not plain printable ASCII (or ends in "~"); the
    // run groups by the code's text then.
    bool Usable() const { return m_usable; }
    // SQL giving the unit row of the deepest chosen code that the non-NULL
    // code expression begins with, or -1.
    QString Expression(const QString &code) const;

private:
    QString search(const QString &code, int first, int last) const;

    bool m_usable = true;
    // Sorted range bounds; piece i lies below m_bounds[i], the last piece
    // from the last bound up.
    QStringList m_bounds;
    std::vector<int> m_rows; // per piece: its unit row, or -1
};

} // namespace stats
