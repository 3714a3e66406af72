/*
 * Builds one count statement per cell of a drawn subtable. The data source fixes the base tables
 * and the count expression. The subtable's conditions together with the scope condition form the
 * shared condition, and each row and column item adds its own tables and condition. Joins come
 * from rules fixed for members and applicants plus links read into a TColumnDictionary from
 * T_DICT_COLUMN. TCellStatement::Sql puts the parts together.
 */
#include "reports/CellStatements.h"

#include "platform/Database.h"
#include "reports/CombinedCondition.h"

#include <set>

namespace reports {

namespace {

// The tables every statement of a data source starts its FROM with, and the expression it counts.
struct TSourceBase {
    QStringList Tables;
    QString Count;
};

TSourceBase sourceBase(TDataSource source)
{
    switch (source) {
    case TDataSource::Members:
        return {{"D01", "A01", "C03"}, QStringLiteral(" COUNT(DISTINCT A01.A0000) ")};
    case TDataSource::Applicants:
        return {{"D01", "A01", "C01"}, QStringLiteral(" COUNT(DISTINCT A01.A0000) ")};
    case TDataSource::PartyOrgs:
        return {{"D01"}, QStringLiteral(" COUNT(DISTINCT D01.D0107) ")};
    case TDataSource::Units:
        return {{"D01", "D16"}, QStringLiteral(" COUNT(DISTINCT D16.D1601A||D01.D0107) ")};
    }
    // A data source not listed gives no tables and an empty count.
    return {};
}

QStringList upper(const QStringList &tables)
{
    QStringList out;
    for (const QString &t : tables)
        out << t.toUpper();
    return out;
}

// Blank parts are dropped, so no dangling AND is produced. For example, {"", "X"} gives "X".
QString joinNonEmpty(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty())
            kept << p;
    return kept.join(separator);
}

// Members are placed in their branch through the organisation relation.
QString memberJoins(QStringList &list)
{
    // A02 and D16 are removed here because their joins are written by this function, so joins adds
    // no dictionary link for them.
    const bool a02 = list.removeAll(QStringLiteral("A02")) > 0;
    const bool d16 = list.removeAll(QStringLiteral("D16")) > 0;
    const QString start = QStringLiteral("A01.A0000 = C03.A0000 AND C03.C0301 = D01.D0107");
    if (a02 && d16)
        return start + QStringLiteral(" AND A01.A0000 = A02.A0000 AND A02.A0201 = D16.D0107 ");
    if (d16)
        return start + QStringLiteral(" AND A01.A0162 = D16.D1601A AND D01.D0107 = D16.D0107 ");
    if (a02)
        return start + QStringLiteral(" AND A01.A0000 = A02.A0000");
    return start + u' ';
}

// For members, the base tables and those memberJoins handles are left out, and every other table
// is linked to A01. For other sources D01 is left out, applicants get the C01-A01 join, and every
// other table is linked to D01.
QString joins(TDataSource source, const QStringList &fromList, const TColumnDictionary &dictionary)
{
    QStringList list = fromList;
    QStringList links;
    QString start;
    if (source == TDataSource::Members) {
        for (const QString &base : sourceBase(source).Tables)
            list.removeAll(base);
        start = memberJoins(list);
        for (const QString &t : list)
            links << dictionary.Link(t, QStringLiteral("A01"));
    } else {
        list.removeAll(QStringLiteral("D01"));
        if (source == TDataSource::Applicants)
            start = QStringLiteral("C01.A0000 = A01.A0000");
        for (const QString &t : list)
            links << dictionary.Link(t, QStringLiteral("D01"));
    }
    return joinNonEmpty({start, links.join(QStringLiteral(" AND "))}, QStringLiteral(" AND "));
}

// The heading items whose cells get statements, in SEQNUM order.
void countedItems(const std::vector<TDrawItem> &items, std::vector<const TDrawItem *> &out)
{
    // Depth-first, with a parent before its children. Children of skipped items and groups are
    // still visited.
    for (const TDrawItem &item : items) {
        if (item.ISCALCULATE == kYes && !item.isGroup() && item.USERNUM != -1)
            out.push_back(&item);
        countedItems(item.Children, out);
    }
}

// Tables whose names start with A or C are treated as person tables.
bool personTable(const QString &table) { return table.startsWith(u'A') || table.startsWith(u'C'); }

} // namespace

TColumnDictionary TColumnDictionary::Read(db::Connection &connection)
{
    TColumnDictionary dictionary;
    // A column referring to the organisation it was transferred away from is no join.
    db::Query q(connection,
        QStringLiteral("SELECT TNAME, CNAME, REFTABLE, REFCOL FROM T_DICT_COLUMN WHERE CNAME <> 'C0323' "
                       "AND TNAME <> REFTABLE ORDER BY TNAME, REFTABLE, CNAME"));
    q.exec();
    while (q.next())
        dictionary.Add(q.text(0), q.text(1), q.text(2), q.text(3));
    return dictionary;
}

void TColumnDictionary::Add(
    const QString &table, const QString &column, const QString &refTable, const QString &refColumn)
{
    const QString t = table.toUpper();
    const QString r = refTable.toUpper();
    m_links.emplace(
        std::make_pair(t, r), t + u'.' + column.toUpper() + QStringLiteral(" = ") + r + u'.' + refColumn.toUpper());
}

// An exact pair is used first. A non-person table with no direct link falls back to its link to
// D01, and otherwise the table is joined on A0000 to A01. For example, Link("d16", "A01") with no
// D16-A01 entry gives D16's D01 link if one was read.
QString TColumnDictionary::Link(const QString &table, const QString &refTable) const
{
    const QString t = table.toUpper();
    const auto found = m_links.find({t, refTable.toUpper()});
    if (found != m_links.end())
        return found->second;
    // An organisation set has no person key: it reaches a person through
    // the organisation.
    if (!personTable(t)) {
        const auto viaUnit = m_links.find({t, QStringLiteral("D01")});
        if (viaUnit != m_links.end())
            return viaUnit->second;
    }
    return t + QStringLiteral(".A0000 = A01.A0000");
}

QString TCellStatement::Sql() const
{
    QString condition = Shared;
    if (!Cell.isEmpty())
        condition += QStringLiteral(" AND ") + Cell;
    // For example: "SELECT <count> FROM D01,A01 WHERE <shared> AND <cell> AND <joins>". The cell
    // and join parts are left out when empty.
    QString sql =
        QStringLiteral("SELECT ") + Count + QStringLiteral(" FROM ") + Tables + QStringLiteral(" WHERE ") + condition;
    if (!Joins.isEmpty())
        sql += QStringLiteral(" AND ") + Joins;
    return sql;
}

QString TCellStatement::SharedWithJoins() const
{
    return Joins.isEmpty() ? Shared : Shared + QStringLiteral(" AND ") + Joins;
}

QString TCellStatement::Parameters() const { return JoinParameters({SharedParameters, CellParameters}); }

// Every statement uses this scope condition, which refers to D01.D0107, and each source's base
// tables include D01.
QString ScopeCondition() { return QStringLiteral(" ((   uf_isinunitrange(D01.D0107) = '1')  AND 1 = 1) "); }

std::vector<TCellStatement> CellStatements(const TDrawnSubTable &table, const TColumnDictionary &dictionary)
{
    QStringList conditionTexts;
    QString conditionTables;
    QStringList conditionParameters;
    // Every condition of the subtable applies to all cells: their texts are ANDed, their tables
    // merged and their parameters collected.
    for (const TTableCondition &c : table.Conditions) {
        conditionTexts << c.SQLMUTI;
        conditionTables = MergeTables(conditionTables, c.LINKSEG);
        conditionParameters << c.PARAMETER;
    }
    const QString tablePart = joinNonEmpty(conditionTexts, QStringLiteral(" AND "));
    const QString shared =
        tablePart.isEmpty() ? ScopeCondition() : ScopeCondition() + QStringLiteral(" AND ") + tablePart;
    const TSourceBase base = sourceBase(table.DataSource);

    std::vector<const TDrawItem *> rows;
    std::vector<const TDrawItem *> columns;
    countedItems(table.RowItems, rows);
    countedItems(table.ColumnItems, columns);

    std::vector<TCellStatement> statements;
    std::set<std::pair<int, int>> taken;
    for (const TBlock &block : table.Blocks)
        for (const TDrawItem *row : rows) {
            // Only items whose USERNUM falls inside the block's report range belong to it. The
            // cell position is the block start plus the offset: STARTROW 5, RPTTOP 2 and USERNUM 3
            // give row 6.
            if (row->USERNUM < block.RPTTOP || row->USERNUM > block.RPTBOTTOM)
                continue;
            for (const TDrawItem *column : columns) {
                if (column->USERNUM < block.RPTLEFT || column->USERNUM > block.RPTRIGHT)
                    continue;
                TCellStatement s;
                s.Row = block.STARTROW - block.RPTTOP + row->USERNUM;
                s.Column = block.STARTCOLUMN - block.RPTLEFT + column->USERNUM;
                const QStringList cellTables =
                    upper(TableList(MergeTables(MergeTables(conditionTables, row->LINKMUTI), column->LINKMUTI)));
                // A cell without tables is skipped before its position is recorded, so a later
                // block can still claim it. Otherwise the first block to reach a position keeps
                // it.
                if (cellTables.isEmpty() || !taken.insert({s.Row, s.Column}).second)
                    continue;
                // The base tables come first, then each new table in order of appearance, with no
                // duplicates.
                QStringList from = base.Tables;
                for (const QString &t : cellTables)
                    if (!from.contains(t))
                        from << t;
                // Person sets in an organisation statistic reach the organisation through A01.
                if (table.DataSource != TDataSource::Members && !from.contains(QStringLiteral("A01"))
                    && std::any_of(from.begin(), from.end(), personTable))
                    from << QStringLiteral("A01");
                s.Count = base.Count;
                s.Tables = from.join(u',');
                s.Shared = shared;
                s.Cell = joinNonEmpty({row->SQLMUTI, column->SQLMUTI}, QStringLiteral(" AND "));
                s.Joins = joins(table.DataSource, from, dictionary);
                // Shared and cell parameters are kept apart, and Parameters joins them in that
                // order.
                s.SharedParameters = JoinParameters(conditionParameters);
                s.CellParameters = JoinParameters({row->PARAMETER, column->PARAMETER});
                statements.push_back(s);
            }
        }
    return statements;
}

} // namespace reports
