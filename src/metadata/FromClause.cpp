/*
 * Collects the tables a query's fields use and turns them into a FROM clause, joining each to the
 * main table either directly or along the shortest link path in the join graph. It also builds
 * per-field joins that show code texts in place of codes.
 */
#include "metadata/FromClause.h"

#include "metadata/JoinGraph.h"
#include "metadata/OpenStructure.h"

namespace meta {

void TQueryTables::CollectTables(const TDBField *field)
{
    if (!field || !field->Table())
        return;
    const QString &name = field->Table()->Name;
    // m_listed keeps each name once under case folding, while m_tables keeps the first-use order.
    if (name != m_mainTable && m_listed.insert(name))
        m_tables.append(name);
}

QString BuildFromClause(const TOpenStructure &model, const TQueryTables &tables)
{
    const QString &main = tables.MainTable();
    QString from = main;
    NameSet joined;
    for (const QString &table : tables.Tables()) {
        // A stored link or mirror from the main table needs no path search.
        if (const TTableLink *direct = model.FindLink(main, table, true)) {
            if (joined.insert(table))
                from += direct->GetJoinSQL();
            continue;
        }
        // Search from the table to the main table, then walk back from the
        // main table so every table is joined after the one it hangs on.
        QString previous = main;
        // The found item is the main table, and its parents lead back to the table and then to the
        // sentinel's null Node. For example, the path T, X, main yields main, X, T, which joins X
        // on main and then T on X.
        for (const TSearchItem *item = FindPath(model.Graph(), table, main); item && item->Node;
             item = item->Parent) {
            const QString &name = item->Node->Name;
            if (!sameName(name, main) && joined.insert(name)) {
                if (const TTableLink *link = model.FindLink(previous, name, true))
                    from += link->GetJoinSQL();
            }
            previous = name;
        }
    }
    return from;
}

std::optional<TCodeTextJoin> CodeTextJoin(int index, const TDBField &field)
{
    const TLookupInfo *lookup = field.LookupInfo.get();
    if (!lookup)
        return std::nullopt;
    // The alias comes from the select position, so index 2 gives djs2 and the column djs2djs.
    const QString alias = QStringLiteral("djs") + QString::number(index);
    return TCodeTextJoin{
        alias + u'.' + lookup->DisplayField + QStringLiteral(" AS ") + alias + QStringLiteral("djs"),
        QStringLiteral(" left outer join ") + lookup->FromTable + u' ' + alias + QStringLiteral(" on ")
            + field.GetFieldSQL(false) + u'=' + alias + u'.' + lookup->FromField,
    };
}

} // namespace meta
