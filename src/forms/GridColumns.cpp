/*
 * Turns a list of item definitions into grid columns. Each item yields a data column named by its
 * upper-cased field name. An item with lookup info may also yield a copy named "LookUp_" plus that
 * name, which reads the same fieldName but shows the code's name. The data column of a lookup item
 * is hidden, and so is a system-managed item that is not computed.
 */
#include "forms/GridColumns.h"

#include "metadata/DBField.h"
#include "forms/LabelCaption.h"

#include <algorithm>

namespace records {

std::vector<TGridColumn> BuildGridColumns(const std::vector<const meta::TDBField *> &fields, bool editing)
{
    std::vector<TGridColumn> columns;
    for (const meta::TDBField *field : fields) {
        // Only a computed field escapes the hiding of system-managed items below.
        const bool computed = dynamic_cast<const meta::TComputeDBField *>(field) != nullptr;
        const bool hasLookup = field->LookupInfo != nullptr;
        const bool required = !field->IsNullable || field->IsStatRequired;
        const QString name = field->FieldName.toUpper();

        TGridColumn data;
        data.name = name;
        data.fieldName = name;
        data.title = field->Caption;
        // The width is at least MinDisplayWidth (11) units; a four-character Chinese caption is 8
        // units, so it gets 11.
        data.displayWidth = std::max(MinDisplayWidth, DisplayUnits(field->Caption));
        data.visible = !(field->IsSystemManaged && !computed) && !hasLookup;
        data.required = required;
        data.field = field;
        columns.push_back(data);

        // While editing, a system-managed lookup item gets no lookup column, and its data column
        // is already hidden, so it does not show at all.
        if (hasLookup && (!field->IsSystemManaged || !editing)) {
            TGridColumn lookup = data;
            lookup.name = QStringLiteral("LookUp_") + name;
            lookup.title = field->Caption + (editing ? QStringLiteral(" ▼") : QString());
            const int units = DisplayUnits(lookup.title);
            // Five Chinese characters plus " ▼" give 10 + 1 + 2 = 13 units and keep 13; a title of
            // 11 units or fewer gets 11.
            lookup.displayWidth = units < 12 ? MinDisplayWidth : units;
            lookup.visible = true;
            lookup.lookup = true;
            columns.push_back(lookup);
        }
    }
    return columns;
}

} // namespace records
