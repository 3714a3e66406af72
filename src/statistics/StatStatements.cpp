/*
 * Builds the SQL of a layout's cells with query::TSQLBuilder and, for the three rewritten tables,
 * replaces stored marker conditions with this-year, young-age and average-age logic. CellStatement
 * gives a whole statement per cell for the cell-by-cell run; CellParts splits the same statement
 * into its FROM text, aggregate and separate row and column predicates for the set-based run and
 * applies matching rewrites to those pieces, while SharedPredicate gives the scope and base
 * conditions. The rewrites in RewriteFixedStatement and CellParts mirror each other.
 */
#include "statistics/StatStatements.h"

#include "metadata/CustomStructure.h"
#include "metadata/OpenStructure.h"
#include "query/SQLBuilder.h"
#include "query/UnitScope.h"

namespace stats {

namespace {

// Padded with blanks so a plain replace finds it only as a whole join clause; the this-year joins
// are inserted right after it.
const QString kD01Join = QStringLiteral(" LEFT JOIN D01 ON A01.A0160 = D01.D0107 ");
const QString kYear = QStringLiteral("TO_CHAR(CURRENT_DATE,'YYYY')");
// A stored year expression is a value to the builder, so it arrives quoted,
// its own quotes doubled.
const QStringList kQuotedYears = {
    QStringLiteral("'TO_CHAR(CURRENT_DATE,''YYYY'')'"), QStringLiteral("'TO_CHAR(CURRENT_DATE,'YYYY')'")};
// Stored condition texts that RewriteFixedStatement and CellParts match exactly, double blanks
// included.
const QString kThisYearMarker = QStringLiteral("A01.A0101  =  'TEST'");
const QString kAverageMarker = QStringLiteral("A01.A0101  =  '100'");
// The date item reaches the statement as its KnownDate.
const QString kJoinedAverageMarker = KnownDate(QStringLiteral("C02.C0201A")) + QStringLiteral("  =  '200'");
const QString kJoinedThisYear = KnownDate(QStringLiteral("C02.C0201A")) + QStringLiteral("  >=  ") + kYear;
const QString kCountOfMembers = QStringLiteral("COUNT(A01.A0000)");

// The joined or applied date is on or after the current year text, and the age from AgeExpression
// is at most 35.
QString youngCondition(const QString &joinedSince)
{
    return QStringLiteral(" %1  >=  %2 AND (%3  <= 35 ) ").arg(KnownDate(joinedSince), kYear, AgeExpression());
}

// Table 37 counts members who joined this year, 43 applicants who applied
// this year; both at most 35 years old.
struct TThisYear {
    QString Condition;
    QString Join;
};

// The two this-year tables get a condition built once on first use; any other id gets nullptr,
// which sends both rewrite paths to the average-age rewrites.
const TThisYear *thisYearOf(int id)
{
    static const TThisYear members{
        youngCondition(QStringLiteral("C02.C0201")), QStringLiteral(" LEFT JOIN C02 ON A01.A0000 = C02.A0000  ")};
    static const TThisYear applicants{
        youngCondition(QStringLiteral("C01.C0101")), QStringLiteral(" LEFT JOIN C01 ON A01.A0000 = C01.A0000  ")};
    if (id == kYoungMembersStat)
        return &members;
    if (id == kYoungApplicantsStat)
        return &applicants;
    return nullptr;
}

// Statements of any other table pass through both paths unchanged.
bool rewritten(int id) { return id == kYoungMembersStat || id == kAverageAgeStat || id == kYoungApplicantsStat; }

QString withCurrentYear(QString text)
{
    // Both quoted spellings of the year expression turn back into the bare expression, so the
    // server computes the year.
    for (const QString &quoted : kQuotedYears)
        text.replace(quoted, kYear);
    return text;
}

// An average of the known ages, not a sum over a count that includes the
// unknown ones.
QString averageAge() { return QStringLiteral(" ROUND(AVG(%1::NUMERIC),2) AS AVGS ").arg(AgeExpression()); }

// "SELECT a FROM f WHERE w": the FROM text holds no literal, so the first
// " WHERE " after " FROM " ends it.
QString fromText(const QString &statement)
{
    // 6 and 7 are the lengths of " FROM " and " WHERE ", and the WHERE search starts at the FROM.
    // Example: "SELECT COUNT(*) FROM A01 LEFT JOIN D01 ON x WHERE y" gives "A01 LEFT JOIN D01 ON
    // x".
    const int from = statement.indexOf(QStringLiteral(" FROM "));
    const int where = statement.indexOf(QStringLiteral(" WHERE "), from);
    return statement.mid(from + 6, where < 0 ? -1 : where - from - 6).trimmed();
}

QString whereText(const QString &statement)
{
    const int from = statement.indexOf(QStringLiteral(" FROM "));
    const int where = statement.indexOf(QStringLiteral(" WHERE "), from);
    // A statement without WHERE gives an empty predicate.
    return where < 0 ? QString() : statement.mid(where + 7).trimmed();
}

} // namespace

// Age is the difference of the first four characters of the current date and of the birth date, so
// month and day play no part.
QString AgeExpression()
{
    // A birth date that is not a date (empty, blanks, text from an old
    // import) is an unknown age, not a failed statistic.
    return QStringLiteral("(CAST(SUBSTR(CURRENT_DATE,1,4) AS INT)-CAST(SUBSTR(%1,1,4) AS INT))")
        .arg(KnownDate(QStringLiteral("A01.A0107A")));
}

QString UnitCodeOf(const QString &from)
{
    // Padding with blanks lets a FROM text trimmed by fromText still match the blank-edged join.
    // With the D01 join present the unit comes from A01.A0160, which holds it even when the left
    // join finds no D01 row; otherwise D01.D0107 itself is used.
    return (u' ' + from + u' ').contains(kD01Join) ? QStringLiteral("A01.A0160") : QStringLiteral("D01.D0107");
}

QString RewriteFixedStatement(int id, QString statement)
{
    if (!rewritten(id))
        return statement;
    // A marker may end the statement; the blank lets it match there too.
    statement = withCurrentYear(statement + u' ');
    if (const TThisYear *thisYear = thisYearOf(id)) {
        // The extra join is added only when the marker is found, so statements without it keep
        // their FROM.
        if (statement.contains(u' ' + kThisYearMarker)) {
            statement.replace(u' ' + kThisYearMarker, thisYear->Condition);
            statement.replace(kD01Join, kD01Join + thisYear->Join);
        }
        return statement;
    }
    // Removing " AND   " together with the marker drops it where it follows another condition, and
    // the member count becomes the rounded average of the known ages.
    const QString removed = QStringLiteral(" AND   ") + kAverageMarker + u' ';
    if (statement.contains(removed)) {
        statement.replace(removed, QStringLiteral(" "));
        statement.replace(kCountOfMembers, averageAge());
    }
    // The joined-average marker becomes a joined-this-year condition, again with the average in
    // place of the count.
    if (statement.contains(u' ' + kJoinedAverageMarker + u' ')) {
        statement.replace(u' ' + kJoinedAverageMarker + u' ', u' ' + kJoinedThisYear + u' ');
        statement.replace(kCountOfMembers, averageAge());
    }
    return statement;
}

TStatStatements::TStatStatements(meta::TCustomStructure &views, const TStatLayout &layout)
    : m_views(views), m_layout(layout)
{ }

query::TSQLBuilder TStatStatements::builder(const std::vector<const TConditionList *> &conditions) const
{
    meta::TOpenStructure &model = *m_views.Structure;
    // Business "PartyOrg" selects unit records: D01 is the main table and its unit codes are
    // counted.
    const bool units = m_layout.Business == QStringLiteral("PartyOrg");
    query::TSQLBuilder made(&m_views, m_layout.Business);
    made.SetMainTable(units ? QStringLiteral("D01") : QStringLiteral("A01"));
    // The aggregated key: the unit code for units, A0193 summed for the dues table, A0000 counted
    // otherwise.
    meta::TDBField *key = units    ? model.FindField(u"D01", u"D0107")
        : m_layout.Id == kDuesStat ? model.FindField(u"A01", u"A0193")
                                   : model.FindField(u"A01", u"A0000");
    made.AddSQLField(std::make_shared<query::TAggregateSQLField>(
        key, !units && m_layout.Id == kDuesStat ? query::atSum : query::atCount));
    // Conditions are added in the order of the lists, so a cell statement reads row, then column,
    // then scope and base.
    for (const TConditionList *list : conditions)
        for (const auto &condition : *list)
            made.AddCondition(condition);
    return made;
}

TConditionList TStatStatements::scopeAndBase() const
{
    TConditionList conditions;
    // A scope code limits every statement to the subtree of that unit through D01.D0107.
    if (!m_layout.ScopeCode.isEmpty())
        conditions.push_back(
            query::SubtreeCondition(m_views.Structure->FindField(u"D01", u"D0107"), m_layout.ScopeCode));
    conditions.insert(conditions.end(), m_layout.Base.begin(), m_layout.Base.end());
    return conditions;
}

QString TStatStatements::CellStatement(int row, int column) const
{
    const TConditionList tail = scopeAndBase();
    query::TSQLBuilder made =
        builder({&m_layout.Rows[size_t(row)].Conditions, &m_layout.Columns[size_t(column)].Conditions, &tail});
    // Rewriting works on the finished text, since the markers are matched as generated SQL.
    return RewriteFixedStatement(m_layout.Id, made.GetSQL(false, true, true));
}

QString TStatStatements::predicate(const TConditionList &conditions) const
{
    if (conditions.empty())
        return {};
    // A statement of only these conditions is built and just its WHERE text kept, so the predicate
    // reads as it does inside a cell statement.
    query::TSQLBuilder made = builder({&conditions});
    return whereText(made.GetSQL(false, true, true));
}

// The quoted year spellings are turned back into the bare expression here as well.
QString TStatStatements::SharedPredicate() const { return withCurrentYear(predicate(scopeAndBase())); }

TStatCellParts TStatStatements::CellParts(int row, int column) const
{
    const TConditionList tail = scopeAndBase();
    query::TSQLBuilder made =
        builder({&m_layout.Rows[size_t(row)].Conditions, &m_layout.Columns[size_t(column)].Conditions, &tail});
    const QString statement = made.GetSQL(false, true, true);

    TStatCellParts parts;
    // The FROM comes from the full cell statement, so it holds the joins any of the cell's
    // conditions need, and cells with the same joins share a set.
    parts.From = fromText(statement);
    const bool units = m_layout.Business == QStringLiteral("PartyOrg");
    parts.Aggregate = !units && m_layout.Id == kDuesStat ? TStatAggregate::Sum : TStatAggregate::Count;
    // The counted key is the main table's, never NULL, and the main table
    // comes first with only left joins after it: counting rows is the same.
    parts.Expression = parts.Aggregate == TStatAggregate::Sum ? QStringLiteral("A01.A0193") : QStringLiteral("*");
    const TConditionList &rowConditions = m_layout.Rows[size_t(row)].Conditions;
    const TConditionList &columnConditions = m_layout.Columns[size_t(column)].Conditions;
    parts.RowPredicate = predicate(rowConditions);
    parts.ColumnPredicate = predicate(columnConditions);
    parts.RowShape = ShapeOf(rowConditions);
    parts.ColumnShape = ShapeOf(columnConditions);
    if (!rewritten(m_layout.Id))
        return parts;
    // Kept to notice afterwards which predicates the rewrites changed.
    const QString rowBefore = parts.RowPredicate, columnBefore = parts.ColumnPredicate;

    bool joinThisYear = false;
    for (QString *text : {&parts.RowPredicate, &parts.ColumnPredicate}) {
        *text = withCurrentYear(*text);
        if (const TThisYear *thisYear = thisYearOf(m_layout.Id)) {
            if (text->contains(kThisYearMarker)) {
                // Inserted trimmed, since predicates carry none of the blanks the whole statement
                // needs.
                text->replace(kThisYearMarker, thisYear->Condition.trimmed());
                joinThisYear = true;
            }
        } else if (*text == kAverageMarker && text == &parts.ColumnPredicate) {
            // The marker stands for "every member": only the average is asked.
            text->clear();
            parts.Aggregate = TStatAggregate::AverageAge;
        } else if (text->contains(kJoinedAverageMarker)) {
            text->replace(kJoinedAverageMarker, kJoinedThisYear);
            parts.Aggregate = TStatAggregate::AverageAge;
        }
    }
    // The extra join enters the FROM text, so these cells form a FROM set of their own in
    // RunSetBased.
    if (joinThisYear) {
        const TThisYear *thisYear = thisYearOf(m_layout.Id);
        QString from = u' ' + parts.From + u' ';
        parts.From = from.replace(kD01Join, kD01Join + thisYear->Join).trimmed();
    }
    // Averages aggregate the age expression instead of counting rows.
    if (parts.Aggregate == TStatAggregate::AverageAge)
        parts.Expression = AgeExpression();
    // A shape from ShapeOf describes the unrewritten conditions, so a changed predicate loses its
    // shape.
    if (parts.RowPredicate != rowBefore)
        parts.RowShape = {};
    if (parts.ColumnPredicate != columnBefore)
        parts.ColumnShape = {};
    return parts;
}

} // namespace stats
