/*
 * Builds the measure catalogue tree from every row of T_MANAGER_MEASURE. Each row is read into a
 * flat node, and each non-category measure with a condition has that condition checked against the
 * loaded structure model, recording a refusal text when it fails. The rows are then linked by
 * PARENTID: a row whose parent id was not read, or that names itself as parent, becomes a root,
 * and attach copies its children into it recursively. A set of placed ids, shared across the whole
 * build, keeps a cycle from recursing forever.
 */
#include "reports/MeasureCatalogue.h"

#include "metadata/OpenStructure.h"
#include "metadata/StoredText.h"
#include "metadata/StructureManager.h"
#include "platform/Database.h"

#include <QHash>
#include <algorithm>
#include <QSet>

namespace reports {

namespace {

// Sets the node's level, marks its id as placed, then appends a copy of each child row and
// descends into that copy. A child's row id that is already placed is skipped, so a duplicated
// MEASUREID appears under only one parent.
void attach(TMeasureNode &node, int level, const QMultiHash<QString, int> &byParent, std::vector<TMeasureNode> &rows,
    QSet<QString> &placed)
{
    node.Level = level;
    placed.insert(node.MEASUREID);
    // QMultiHash returns the values of a key last inserted first.
    QList<int> children = byParent.values(node.MEASUREID);
    // Restores insertion order, which is the query's PARENTID, SORTID order: children inserted as
    // rows 3, 5, 7 come back as 7, 5, 3 and are reversed to 3, 5, 7.
    std::reverse(children.begin(), children.end());
    for (int i : children) {
        if (placed.contains(rows[i].MEASUREID))
            continue; // a row naming its own descendant as parent
        node.Children.push_back(rows[i]);
        attach(node.Children.back(), level + 1, byParent, rows, placed);
    }
}

} // namespace

std::vector<TMeasureNode> ReadMeasureCatalogue(db::Connection &connection)
{
    // Read before the catalogue's rows: one statement's rows at a time.
    const std::unique_ptr<meta::TOpenStructure> model = meta::TStructureDBManager(connection).LoadStructure();
    db::Query q(connection,
        QStringLiteral("SELECT MEASUREID, MEASURENAME, PARENTID, REMARKS, CONDITION, FROMTABLE, ISCATEGORY FROM "
                       "T_MANAGER_MEASURE ORDER BY PARENTID, SORTID"));
    q.exec();
    std::vector<TMeasureNode> rows;
    QSet<QString> ids;
    while (q.next()) {
        TMeasureNode n;
        n.MEASUREID = q.text(0);
        n.MEASURENAME = q.text(1);
        n.PARENTID = q.text(2);
        n.REMARKS = q.value(3).toString();
        n.CONDITION = q.value(4).toString();
        n.FROMTABLE = q.text(5);
        // Only the exact text "1" marks a category; a category's condition is never checked.
        n.ISCATEGORY = q.text(6) == QLatin1String("1");
        // The condition is copied into count statements as it is.
        if (!n.ISCATEGORY && !n.CONDITION.trimmed().isEmpty())
            if (const QString problem = meta::ExpressionProblem(n.CONDITION, *model); !problem.isEmpty())
                n.Refusal = QStringLiteral("指标“%1”的条件“%2”不是允许的表达式（%3），不能使用")
                                .arg(n.MEASURENAME, n.CONDITION, problem);
        // Ids are collected from all rows first, because a row's parent may come later in the
        // query order.
        ids.insert(n.MEASUREID);
        rows.push_back(std::move(n));
    }
    QMultiHash<QString, int> byParent;
    for (int i = 0; i < int(rows.size()); ++i)
        byParent.insert(rows[i].PARENTID, i);
    std::vector<TMeasureNode> roots;
    QSet<QString> placed;
    for (TMeasureNode &row : rows)
        if (!ids.contains(row.PARENTID) || row.PARENTID == row.MEASUREID) {
            roots.push_back(row);
            attach(roots.back(), 1, byParent, rows, placed);
        }
    return roots;
}

} // namespace reports
