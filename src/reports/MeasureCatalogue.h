// The measure catalogue of the drawing window: the rows of
// T_MANAGER_MEASURE arranged into a tree by PARENTID.
#pragma once

#include <QString>
#include <vector>

namespace db {
class Connection;
}

namespace reports {

struct TMeasureNode {
    QString MEASUREID;
    QString MEASURENAME;
    QString PARENTID;
    QString REMARKS;
    QString CONDITION;
    QString FROMTABLE;
    bool ISCATEGORY = false;
    // Why CONDITION is not an expression the program runs (the saved
    // searches' allow-list), or empty; a refused measure cannot be drawn.
    QString Refusal;
    int Level = 1; // 1 for the catalogue's roots
    std::vector<TMeasureNode> Children;
};

// The catalogue's roots (rows whose parent is not in the table), children
// in SORTID order. Each measure's condition is checked against the model
// as it is read.
std::vector<TMeasureNode> ReadMeasureCatalogue(db::Connection &connection);

} // namespace reports
