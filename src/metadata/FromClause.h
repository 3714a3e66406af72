// FROM-clause generation for generated queries: which tables a query
// touches, how they join to its main table, and the extra joins that show
// code texts in place of codes.
#pragma once

#include "metadata/DBField.h"
#include "metadata/NameKey.h"

#include <QStringList>
#include <optional>
#include <ranges>

namespace meta {

class TOpenStructure;

// A query's main table and the other tables its fields use, in the order
// they were first used, which is the order they are joined in.
class TQueryTables {
public:
    explicit TQueryTables(QString mainTable = {}) : m_mainTable(std::move(mainTable)) {}

    const QString &MainTable() const { return m_mainTable; }
    const QStringList &Tables() const { return m_tables; }

    // Lists the field's table unless it is the main table or already listed.
    void CollectTables(const TDBField *field);
    // The same for every field a query field depends on.
    template <std::ranges::input_range Fields>
    void CollectTables(const Fields &fields)
    {
        for (const TDBField *field : fields)
            CollectTables(field);
    }

private:
    QString m_mainTable;
    QStringList m_tables;
    NameSet m_listed;
};

// The main table followed by the joins of every listed table; each table is
// joined once, after the table it hangs on. A table without a path to the
// main table is left out (the statement then fails where its columns are
// used, and the caller shows that error).
QString BuildFromClause(const TOpenStructure &model, const TQueryTables &tables);

// A selected coded field shown by its code text: a join of the code table
// under its own alias, so one code table can serve several fields.
struct TCodeTextJoin {
    QString SelectExpression; // djs<i>.<DisplayField> AS djs<i>djs
    QString JoinText;         // " left outer join <code table> djs<i> on <field>=djs<i>.<FromField>"
};

// For the field at position `index` of the select list; none when the field
// has no lookup. The join text goes right after the FROM clause.
std::optional<TCodeTextJoin> CodeTextJoin(int index, const TDBField &field);

} // namespace meta
