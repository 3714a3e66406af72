// Base fixture of the tests that read code tables: a fresh standard database
// and a TCodeTables on it.
#pragma once

#include "codes/CodeTables.h"
#include "support/TestCluster.h"

#include <memory>

class CodesDatabaseTest : public DatabaseTest {
protected:
    // Made on first use: the connection opens in SetUp.
    codes::TCodeTables &tables()
    {
        if (!m_tables)
            m_tables = std::make_unique<codes::TCodeTables>(db());
        return *m_tables;
    }

private:
    std::unique_ptr<codes::TCodeTables> m_tables;
};
