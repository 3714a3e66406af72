/*
 * Loads the run's metadata model once and builds the business views over it.
 */
#include "rights/RunStructure.h"

#include "metadata/StructureManager.h"
#include "rights/RightManager.h"

void TRunStructure::load(db::Connection &connection)
{
    if (loaded())
        return;
    auto structure = meta::TStructureDBManager(connection).LoadStructure();
    m_views = TRightDBManager(connection).LoadCustomStructure(1, *structure);
    // Set last, so loaded() stays false when the views fail to load.
    m_structure = std::move(structure);
}

TRunStructure &RunStructure()
{
    static TRunStructure structure;
    return structure;
}
