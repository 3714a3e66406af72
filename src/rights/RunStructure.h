// The metadata model and the business views of the run: loaded at the first
// successful login and kept until the program ends, for every screen.
#pragma once

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"

#include <memory>

namespace db { class Connection; }

class TRunStructure {
public:
    bool loaded() const { return m_structure != nullptr; }
    // Loads both through the structure and rights stores; a second call
    // keeps what the first loaded.
    void load(db::Connection &connection);

    meta::TOpenStructure *Structure() const { return m_structure.get(); }
    meta::TCustomStructure *Views() const { return m_views.get(); }

private:
    std::unique_ptr<meta::TOpenStructure> m_structure;
    std::unique_ptr<meta::TCustomStructure> m_views;
};

// The process-wide instance.
TRunStructure &RunStructure();
