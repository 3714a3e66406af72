/*
 * Adds an owned table to a business, sets its back-pointer and, when present, tells the owning
 * structure.
 */
#include "metadata/Business.h"

#include "metadata/OpenStructure.h"

namespace meta {

TDBTable *TBusiness::AddTable(std::unique_ptr<TDBTable> table)
{
    table->m_business = this;
    TDBTable *added = m_tables.add(table->Name, std::move(table));
    if (m_structure)
        m_structure->TableAdded(*added);
    return added;
}

} // namespace meta
