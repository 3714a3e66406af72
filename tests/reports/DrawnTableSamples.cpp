/*
 * Builds sample item trees and a prepared database for the report tests. item gives each node a
 * fresh braced, upper-case UUID as CONID. Measure and HandItem build on item, and Grouped only
 * sets NOVISIBLE. OneBlock calls NumberItems on both trees, then sizes a single block from the
 * largest number found. SubTableTest runs the base setup, then stores class 3100 and sub-table
 * 0100 through TTemplateStore.
 */
#include "DrawnTableSamples.h"

#include "reports/CombinedCondition.h"
#include "reports/TemplateStore.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

using namespace reports;

namespace samples {

namespace {

TDrawItem item(const QString &name, std::initializer_list<TDrawItem> children)
{
    TDrawItem i;
    i.CONID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    i.NEWNAME = name;
    i.Children = children;
    return i;
}

// Gives the largest USERNUM at any depth, or 0 for an empty tree. OneBlock treats it as the count
// of logical rows or columns, so it only means something after NumberItems has run.
int lastNumber(const std::vector<TDrawItem> &items)
{
    int last = 0;
    for (const TDrawItem &i : items)
        last = std::max({last, i.USERNUM, lastNumber(i.Children)});
    return last;
}

} // namespace

TDrawItem Measure(
    const QString &name, const QString &condition, const QString &tables, std::initializer_list<TDrawItem> children)
{
    TDrawItem i = item(name, children);
    i.SQLSEG = condition;
    i.LINKSEG = tables;
    i.ISCALCULATE = kYes;
    return i;
}

TDrawItem HandItem(const QString &name, std::initializer_list<TDrawItem> children) { return item(name, children); }

TDrawItem Grouped(TDrawItem i)
{
    i.NOVISIBLE = kYes;
    return i;
}

void OneBlock(TDrawnSubTable &table, int startRow, int startColumn)
{
    NumberItems(table.RowItems, table.RptId, QStringLiteral("1"));
    NumberItems(table.ColumnItems, table.RptId, QStringLiteral("2"));
    const int rows = lastNumber(table.RowItems);
    const int columns = lastNumber(table.ColumnItems);
    // The block ends at start plus count minus one. For example, 3 row numbers at the default row
    // 6 give rows 6 to 8, and 2 column numbers at column 3 give columns 3 to 4.
    table.Blocks = {{1, startRow, startColumn, startRow + rows - 1, startColumn + columns - 1, 1, 1, rows, columns}};
}

void SubTableTest::SetUp()
{
    // The base setup runs first, and the template store is then built on db().
    DatabaseTest::SetUp();
    TTemplateStore templates(db());
    TTemplateClass c;
    c.ClassId = "3100";
    c.Name = "套表";
    c.MainTitle = "标题";
    templates.CreateClass(c);
    templates.CreateSubTable("3100", "0100", "主表", 0);
}

} // namespace samples
