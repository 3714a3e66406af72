/*
 * Gives a table ownership of a field, setting the field's back pointer first, and adds the field
 * to the model's field index when the table is already attached.
 */
#include "metadata/DBTable.h"

#include "metadata/Business.h"
#include "metadata/OpenStructure.h"

namespace meta {

TDBField *TDBTable::AddField(std::unique_ptr<TDBField> field)
{
    field->m_table = this;
    TDBField *added = m_fields.add(field->FieldName, std::move(field));
    if (m_business && m_business->Structure())
        m_business->Structure()->IndexField(*added);
    return added;
}

} // namespace meta
