/*
 * Turns one condition into its part of a WHERE text and into its readable text. GetConditionSQL
 * first refuses values that ValueProblem rejects. It then writes one of several forms, chosen by
 * value type and operator: SQL text, null test, list, bare number, whole-section subtree, or a
 * quoted comparison or LIKE literal. Literal values go inside protection markers and are also kept
 * in ProtectedValue, which each call resets. Every form ends with the condition's link, so the
 * builder can chop the last one off.
 */
#include "query/SQLCondition.h"

#include "metadata/DBField.h"
#include "query/OperatorTexts.h"
#include "query/StatementText.h"
#include "query/UnitScope.h"

namespace query {

namespace {

// Puts kOpenMarker and kCloseMarker around a literal so it stays distinguishable inside the
// statement text.
QString marked(const QString &text) { return kOpenMarker + text + kCloseMarker; }

// The value of a LIKE test. A backslash is PostgreSQL's escape character in
// LIKE, so a typed one is doubled to stand for itself (a lone one at the end
// would fail the statement); "%" and "_" keep their meaning unless the
// condition takes them literally. A value without a backslash is written as
// typed.
QString likePattern(TConditionOperator op, const QString &typed, bool literal)
{
    if (!isContainTest(op))
        return typed;
    // For typed "5%_" with coLeftContain, a non-literal condition gives "5%_%" and a literal one
    // gives "5\%\_%".
    const QString value = literal ? EscapeLikeText(typed) : QString(typed).replace(u'\\', QStringLiteral("\\\\"));
    switch (op) {
    case coLeftContain: return value + u'%';
    case coRightContain: return u'%' + value;
    case coContain: return u'%' + value + u'%';
    default: return value;
    }
}

bool isParenthesised(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Only the two ends are checked, so "(1),(2)" also counts as parenthesised and gets no extra
    // brackets.
    return trimmed.startsWith(u'(') && trimmed.endsWith(u')');
}

} // namespace

TSQLCondition::TSQLCondition(meta::TDBField *field) : Field(field), SQLField(std::make_shared<TSQLField>(field)) {}

TSQLCondition::TSQLCondition(std::shared_ptr<TSQLField> sqlField)
    : Field(sqlField ? sqlField->Field() : nullptr), SQLField(std::move(sqlField))
{
}

QString TSQLCondition::LeftSide() const
{
    // The SQL field takes precedence, so a computed field's expression is the left side. The item
    // is used only when there is no SQL field.
    if (SQLField)
        return SQLField->GetFieldText(false);
    return Field ? Field->GetFieldSQL(false) : QString();
}

bool TSQLCondition::IsNumeric() const { return Field && meta::isNumeric(Field->FieldType); }

QString TSQLCondition::ValueProblem() const
{
    const QString caption = SQLField ? SQLField->DisplayCaption() : (Field ? Field->Caption : QString());
    // Checked before anything else: a missing left side is refused whatever the operator and
    // value.
    if (LeftSide().isEmpty())
        return QStringLiteral("查询条件没有信息项！");
    // SQL text is accepted as written. Only an empty value for an In or not-in test is refused.
    if (ValueType == cvFunction)
        return isListTest(Operator) && Value.trimmed().isEmpty()
            ? QStringLiteral("“%1”的查询值列表为空！").arg(caption)
            : QString();
    // Text items and null tests need no check. On a numeric item each entry must be a number, so
    // the list "1,x" reports "x".
    if (!IsNumeric() || isNullTest(Operator))
        return {};
    for (const QString &entry : isListTest(Operator) ? listEntries(Value) : QStringList{Value})
        if (!isNumber(entry))
            return QStringLiteral("“%1”的查询值“%2”不是数字！").arg(caption, entry);
    return {};
}

QString TSQLCondition::nullTestTail(const QString &left) const
{
    // On a numeric item, coNull also matches 0, and coNotNull requires a value above 0.
    if (Operator == coNull) {
        if (IsNumeric())
            return QStringLiteral(" OR ") + left + QStringLiteral(" = 0 ");
        // On text, empty means blank after TRIM. "<无>" counts as empty for coNull only when the
        // build sets TreatNoneAsEmpty, while coNotNull excludes it every time.
        if (TreatNoneAsEmpty)
            return QStringLiteral(" OR TRIM(") + left + QStringLiteral(") = '' OR TRIM(") + left
                + QStringLiteral(") = '<无>'  ");
        return QStringLiteral(" OR TRIM(") + left + QStringLiteral(") = '' ");
    }
    if (IsNumeric())
        return QStringLiteral(" AND ") + left + QStringLiteral(" >0 ");
    return QStringLiteral(" AND TRIM(") + left + QStringLiteral(") <> '' AND TRIM(") + left
        + QStringLiteral(") <> '<无>'  ");
}

// " ('631', '632') " from "631,632": quoted literals for a text item, bare
// numbers for a numeric one.
QString TSQLCondition::valueList() const
{
    QStringList entries;
    for (const QString &entry : listEntries(Value))
        entries.append(IsNumeric() ? entry : u'\'' + marked(literalText(entry)) + u'\'');
    return QStringLiteral(" (") + entries.join(QStringLiteral(", ")) + QStringLiteral(") ");
}

std::shared_ptr<TSQLCondition> TSQLCondition::Copy() const
{
    auto copy = std::make_shared<TSQLCondition>(*this);
    // The member-wise copy shares the SQL field, so it is replaced by a copy. Field stays a shared
    // pointer to metadata.
    if (SQLField)
        copy->SQLField = SQLField->Copy();
    return copy;
}

QString TSQLCondition::GetConditionSQL()
{
    // Cleared first, so forms that write no literal (null test, bare number, SQL text without
    // item) leave it empty.
    ProtectedValue.clear();
    if (const QString problem = ValueProblem(); !problem.isEmpty())
        throw TSQLBuildError(problem);

    const QString left = LeftSide();
    // The comparison is read reversed only when asked for and the item has LookupInfo. In that
    // case coGreater writes " < ".
    const QString op = operatorSQL(Operator, ReverseCompare && Field && Field->LookupInfo);
    const QString link = linkSQL(Link);
    const auto bracketed = [&](const QString &value) {
        return QStringLiteral(" (") + LeftBracket + left + u' ' + op + value + RightBracket + QStringLiteral(" ) ")
            + link;
    };

    if (ValueType == cvFunction) {
        // SQL text by design; a list only gets the brackets it needs.
        const QString value = isListTest(Operator) && !isParenthesised(Value)
            ? QStringLiteral(" (") + Value.trimmed() + QStringLiteral(") ")
            : Value;
        // SQL text without an item is written unmarked and leaves ProtectedValue empty.
        if (!Field)
            return bracketed(value);
        ProtectedValue = value;
        return bracketed(marked(value));
    }
    if (isNullTest(Operator))
        return bracketed(nullTestTail(left));
    if (isListTest(Operator)) {
        const QString list = valueList();
        // For a list, ProtectedValue holds the list after finishStatement rather than a bare
        // literal.
        ProtectedValue = finishStatement(list, false);
        return bracketed(list);
    }
    // An order or equality test on a number writes the trimmed value bare. Contain tests on
    // numbers fall through to the text form.
    if (IsNumeric() && !isContainTest(Operator))
        return bracketed(Value.trimmed());

    // Only a "begins with" test takes the subtree form, with the value passed as a quoted, marked
    // literal rather than a LIKE pattern. WholeSections with any other operator is an ordinary
    // text test.
    if (WholeSections && Operator == coLeftContain) {
        ProtectedValue = literalText(Value.trimmed());
        return u' ' + LeftBracket + InSubtree(left, u'\'' + marked(ProtectedValue) + u'\'') + u' ' + RightBracket + u' '
            + link + u' ';
    }
    // A text comparison; "contains" on a numeric item compares its text form.
    const QString compared = IsNumeric() ? QStringLiteral("CAST(") + left + QStringLiteral(" AS VARCHAR)") : left;
    ProtectedValue = literalText(likePattern(Operator, IsNumeric() ? Value.trimmed() : Value, LiteralPattern));
    // An empty value writes '' without markers, so the item is compared with the empty string.
    const QString literal = ProtectedValue.isEmpty() ? QString() : marked(ProtectedValue);
    return u' ' + LeftBracket + compared + u' ' + op + QStringLiteral(" '") + literal + QStringLiteral("' ")
        + RightBracket + u' ' + link + u' ';
}

QString TSQLCondition::GetConditionText(const IOperatorTexts &texts) const
{
    const QString caption = SQLField ? SQLField->DisplayCaption() : (Field ? Field->Caption : QString());
    // DisplayValue is shown when set, Value otherwise. The link text follows every condition, the
    // last one included.
    return LeftBracket + caption + u' ' + texts.OperatorText(Operator) + u' '
        + (DisplayValue.isEmpty() ? Value : DisplayValue) + RightBracket + linkText(Link);
}

std::shared_ptr<TSQLCondition> BracketedCondition(meta::TDBField *item, TConditionOperator op, const QString &value)
{
    // The constructor makes the item's SQL field. Link stays clAnd, so the condition is joined
    // with AND.
    auto condition = std::make_shared<TSQLCondition>(item);
    condition->Operator = op;
    condition->Value = value;
    condition->LeftBracket = QStringLiteral("(");
    condition->RightBracket = QStringLiteral(")");
    return condition;
}

QString EscapeLikeText(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        // Each pattern character gets one backslash before it: "5%_\" becomes "5\%\_\\".
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

} // namespace query
