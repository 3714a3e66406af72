// Loads and saves a drawn sub-table: its items and table conditions
// (RPTTEMPLATE_DEFINES), layout parameters (RPTTEMPLATE_ATTRIBUTE), workbook
// (RPTTEMPLATE.CONTENT), variable cells (RPTVARIABLE), data blocks
// (RPTBLOCK) and one count statement per data cell (RPTSQL).
#pragma once

#include "reports/DrawnTable.h"

namespace db {
class Connection;
}

namespace reports {

class TSubTableStore {
public:
    explicit TSubTableStore(db::Connection &connection) : m_connection(connection) { }

    // Throws svc::TAppError when the sub-table does not exist or its stored
    // workbook cannot be read.
    TDrawnSubTable Load(const QString &rptId) const;

    // Numbers the items, combines their conditions (both written back into
    // the table) and stores everything in one transaction. Refuses (throws
    // TTemplateRefusal, nothing written) while both trees are empty; a
    // database error rolls everything back and reaches the caller.
    void Save(TDrawnSubTable &table);

    // Whether calculation or check formulas (RPTCHECKRULE) refer to the
    // sub-table, which a change of its structure may spoil.
    bool HasCheckRules(const QString &rptId) const;

private:
    db::Connection &m_connection;
};

} // namespace reports
