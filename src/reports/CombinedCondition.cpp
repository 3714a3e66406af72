/*
 * Turns a heading item's own condition into an enclosed form, with "?" placeholders and the
 * parameter names recorded, and walks item trees in pre-order. The walks number the items and
 * build each item's combined condition, tables and parameters from its parent's. combineBelow sets
 * an item's combined fields before it recurses, so every child reads a parent that is already
 * finished. The table-list helpers keep the first spelling of a name and compare names without
 * case.
 */
#include "reports/CombinedCondition.h"

namespace reports {

namespace {

bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The parameter name that starts at text[at], matched without case and
// ending where the word ends; empty when none does.
QString nameAt(const QString &text, qsizetype at)
{
    for (const QString &name : ReportParameterNames()) {
        const qsizetype end = at + name.size();
        if (end > text.size() || QStringView(text).mid(at, name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // A longer word such as ":RptDurationEndDate" does not match here, so its text is copied
        // unchanged.
        if (end < text.size() && isNameCharacter(text.at(end)))
            continue;
        return name;
    }
    return {};
}

void combineBelow(std::vector<TDrawItem> &children, const TDrawItem *parent)
{
    for (TDrawItem &item : children) {
        const TEnclosedCondition own = EncloseCondition(item.SQLSEG);
        // A first-level item takes its own values; TableList still drops blank and repeated names,
        // so "A01, a01,B" becomes "A01,B".
        if (!parent) {
            item.SQLMUTI = own.Sql;
            item.LINKMUTI = TableList(item.LINKSEG).join(u',');
            item.PARAMETER = own.Parameters.join(u';');
        } else {
            // An item without a condition of its own counts what its parent counts.
            if (own.Sql.isEmpty())
                item.SQLMUTI = parent->SQLMUTI;
            else if (parent->SQLMUTI.isEmpty())
                item.SQLMUTI = own.Sql;
            else
                item.SQLMUTI = parent->SQLMUTI + QStringLiteral(" AND ") + own.Sql;
            // The parent's tables come first, followed by the item's own tables that are new,
            // compared without case.
            item.LINKMUTI = MergeTables(parent->LINKMUTI, item.LINKSEG);
            // The parent's names come first, which matches the order of the "?" marks in SQLMUTI,
            // where the parent's condition also comes first; an empty own list adds nothing.
            item.PARAMETER = JoinParameters({parent->PARAMETER, own.Parameters.join(u';')});
        }
        combineBelow(item.Children, &item);
    }
}

void numberBelow(std::vector<TDrawItem> &children, const QString &rptId, const QString &type, int &seq, int &used)
{
    for (TDrawItem &item : children) {
        item.RPTID = rptId;
        item.CONDITIONTYPE = type;
        // SEQNUM counts every item in pre-order across the tree, while USERNUM counts only
        // non-group items. A group A with children B and C, followed by D, gets SEQNUM 1 to 4 and
        // USERNUM 0, 1, 2, 3.
        item.SEQNUM = ++seq;
        if (!item.isGroup())
            ++used;
        item.USERNUM = used;
        numberBelow(item.Children, rptId, type, seq, used);
    }
}

} // namespace

QStringList ReportParameterNames() { return {QStringLiteral("RptDurationEnd"), QStringLiteral("RptDurationBegin")}; }

TEnclosedCondition EncloseCondition(const QString &condition)
{
    // Placeholders are looked for outside quoted literals, so a name inside
    // a text value stays text and the names recorded match the "?" marks.
    TEnclosedCondition result;
    QString sql;
    sql.reserve(condition.size());
    QChar quote;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition.at(i);
        // Inside a literal, only the quote character that opened it closes it; the other quote
        // kind is plain text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            sql += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            sql += c;
            continue;
        }
        if (c == u':') {
            const QString name = nameAt(condition, i + 1);
            if (!name.isEmpty()) {
                result.Parameters << name;
                sql += u'?';
                // Skips the name, and the loop's own increment moves just past it. For example, "D
                // >= :RptDurationBegin" gives "(D >= ?)" with RptDurationBegin recorded.
                i += name.size();
                continue;
            }
        }
        sql += c;
    }
    // A blank or whitespace-only condition leaves Sql empty instead of "()".
    if (!sql.trimmed().isEmpty())
        result.Sql = u'(' + sql + u')';
    return result;
}

QStringList TableList(const QString &tables)
{
    QStringList list;
    for (const QString &part : tables.split(u',')) {
        const QString table = part.trimmed();
        if (!table.isEmpty() && !list.contains(table, Qt::CaseInsensitive))
            list << table;
    }
    return list;
}

QString MergeTables(const QString &first, const QString &second)
{
    QStringList merged = TableList(first);
    for (const QString &table : TableList(second))
        if (!merged.contains(table, Qt::CaseInsensitive))
            merged << table;
    return merged.join(u',');
}

QString JoinParameters(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(u';');
}

void NumberItems(std::vector<TDrawItem> &tree, const QString &rptId, const QString &conditionType)
{
    int seq = 0;
    int used = 0;
    numberBelow(tree, rptId, conditionType, seq, used);
}

void CombineConditions(std::vector<TDrawItem> &tree) { combineBelow(tree, nullptr); }

void CombineCondition(TTableCondition &condition)
{
    const TEnclosedCondition own = EncloseCondition(condition.SQLSEG);
    condition.SQLMUTI = own.Sql;
    condition.PARAMETER = own.Parameters.join(u';');
}

} // namespace reports
