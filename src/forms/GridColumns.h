// The columns a generated grid shows for a list of items: a data column per
// item and, for a coded item, a "LookUp_<FIELDNAME>" column showing the
// code's name in place of the hidden code column.
#pragma once

#include <QString>
#include <vector>

namespace meta { class TDBField; }

namespace records {

struct TGridColumn {
    QString name;      // FIELDNAME, or "LookUp_" FIELDNAME
    QString fieldName; // the item the column reads and writes
    QString title;
    int displayWidth = 0; // characters
    bool visible = true;
    bool lookup = false;
    bool required = false; // shown in the required colour
    const meta::TDBField *field = nullptr;
};

inline constexpr int MinDisplayWidth = 11;

// editing: the grid edits a set; lookup titles get " ▼", and a
// system-managed item is hidden unless it is computed and gets no lookup
// column. A list (not editing) shows every item chosen for it, a coded
// system-managed one (the person's status) by its name.
std::vector<TGridColumn> BuildGridColumns(const std::vector<const meta::TDBField *> &fields, bool editing);

} // namespace records
