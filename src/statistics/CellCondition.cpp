/*
 * Interprets the conditions of statistics table headers: the operator list's entries and tokens,
 * the text a header shows, and the SQL builder conditions a header stands for. Tokens are compared
 * trimmed and lower-cased. Range operators keep both values in one string, split at the first '&'.
 * Every builder condition is made by plain, which wraps date fields in KnownDate so values that
 * are not dates compare as NULL.
 */
#include "statistics/CellCondition.h"

#include "metadata/DBField.h"

namespace stats {

namespace {

const QString kRange = QStringLiteral("--");
const QString kOutside = QStringLiteral("><");

// Returns the word shown between item and value for a token; unlisted tokens, such as the null
// tests and "like", give an empty string.
QString operatorWord(const QString &token)
{
    static const std::pair<const char *, const char *> words[] = {
        {"=", "等于"},
        {"<>", "不等于"},
        {">", "大于"},
        {"<", "小于"},
        {">=", "大于等于"},
        {"<=", "小于等于"},
        {"--", "从"},
        {"><", "在"},
    };
    for (const auto &[op, word] : words)
        if (token == QLatin1String(op))
            return QString::fromUtf8(word);
    return {};
}

// A date field is replaced by a computed field over its KnownDate expression; other fields,
// including null ones, are used as they are. The link defaults to AND.
std::shared_ptr<query::TSQLCondition> plain(meta::TDBField *field, query::TConditionOperator op, const QString &value,
    query::TConditionLink link = query::clAnd)
{
    auto made = field && field->FieldType == meta::dbftDate ? std::make_shared<query::TSQLCondition>(
                    std::make_shared<query::TComputeSQLField>(KnownDate(field->GetFieldSQL(false)), field))
                                                            : std::make_shared<query::TSQLCondition>(field);
    made->Operator = op;
    made->Value = value;
    made->Link = link;
    return made;
}

} // namespace

QString KnownDate(const QString &column)
{
    // The pattern accepts exactly six or eight digits, and a CASE without ELSE gives NULL
    // otherwise. The column text is inserted twice as given, so it must be a complete SQL
    // expression.
    return QStringLiteral("(CASE WHEN %1 ~ '^[0-9]{6}([0-9]{2})?$' THEN %1 END)").arg(column);
}

bool TCellCondition::HasTwoValues() const
{
    const QString token = Token();
    return token == kRange || token == kOutside;
}

// With no '&', the whole value is the first value.
QString TCellCondition::FirstValue() const { return Value.section(u'&', 0, 0); }

QString TCellCondition::SecondValue() const
{
    // With no '&' the second value is empty; "1&2&3" gives "2&3".
    const int at = Value.indexOf(u'&');
    return at < 0 ? QString() : Value.mid(at + 1);
}

const QStringList &OperatorEntries()
{
    static const QStringList entries = {
        QStringLiteral("=  等于"),
        QStringLiteral(">  大于"),
        QStringLiteral("<  小于"),
        QStringLiteral(">= 大于等于"),
        QStringLiteral("<= 小于等于"),
        QStringLiteral("<> 不等于"),
        QStringLiteral("为空 "),
        QStringLiteral("不为空 "),
        QStringLiteral("-- 至--"),
        QStringLiteral(">< 范围之外"),
        QStringLiteral("LIKE 按位统计"),
    };
    return entries;
}

QString TokenOfEntry(const QString &entry)
{
    const QString trimmed = entry.trimmed();
    const int blank = trimmed.indexOf(u' ');
    // The token keeps its trailing blank, so callers trim it before comparing. The null-test
    // entries end in a blank that trimming removes, so their whole text is the token.
    return blank < 0 ? trimmed : trimmed.left(blank + 1);
}

bool EntryNeedsTwoValues(const QString &entry)
{
    const QString token = TokenOfEntry(entry).trimmed();
    return token == kRange || token == kOutside;
}

bool EntryIsNullTest(const QString &entry)
{
    const QString token = TokenOfEntry(entry).trimmed();
    return token == QStringLiteral("为空") || token == QStringLiteral("不为空");
}

QString HeaderText(const TCellCondition &condition)
{
    // A title the user typed is kept as typed.
    if (!condition.Title.isEmpty() && condition.Title != condition.ConditionText)
        return condition.Title;
    // For an item without lookup info and no value, the item's caption is followed by the
    // condition text, or the token. With a value, each '&' is replaced by the range connective and
    // the outside operator gets a closing phrase.
    if (condition.Field && !condition.Field->LookupInfo) {
        const QString token = condition.Token();
        if (condition.Value.isEmpty())
            return condition.Field->Caption
                + (condition.ConditionText.isEmpty() ? condition.OperatorToken.trimmed() : condition.ConditionText);
        QString value = condition.Value;
        value.replace(u'&', QStringLiteral("到"));
        if (token == kOutside)
            value += QStringLiteral("范围之外");
        return condition.Field->Caption + operatorWord(token) + value;
    }
    // Items with lookup info, and conditions without an item, show the condition text, else the
    // trimmed token.
    return condition.ConditionText.isEmpty() ? condition.OperatorToken.trimmed() : condition.ConditionText;
}

std::vector<std::shared_ptr<query::TSQLCondition>> BuilderConditions(const TCellCondition &condition)
{
    using namespace query;
    meta::TDBField *field = condition.Field;
    const QString token = condition.Token();
    // "--" becomes value >= first AND value <= second.
    if (token == kRange)
        return {
            plain(field, coGreaterEqual, condition.FirstValue()), plain(field, coLesserEqual, condition.SecondValue())};
    // "><" becomes (value < first OR value > second): the OR link sits on the low bound, and the
    // brackets wrap both bounds.
    if (token == kOutside) {
        auto low = plain(field, coLesser, condition.FirstValue(), clOr);
        low->LeftBracket = QStringLiteral("(");
        auto high = plain(field, coGreater, condition.SecondValue());
        high->RightBracket = QStringLiteral(")");
        return {low, high};
    }
    static const std::pair<const char *, TConditionOperator> single[] = {
        {"=", coEqual},
        {">", coGreater},
        {"<", coLesser},
        {">=", coGreaterEqual},
        {"<=", coLesserEqual},
        {"<>", coNotEqual},
        {"like", coLeftContain},
        {"in", coIn},
    };
    // Tokens are lower-cased, so the list entry "LIKE" matches "like"; any unknown token falls
    // back to equality.
    TConditionOperator op = coEqual;
    if (token == QStringLiteral("为空"))
        op = coNull;
    else if (token == QStringLiteral("不为空"))
        op = coNotNull;
    else
        for (const auto &[text, mapped] : single)
            if (token == QLatin1String(text))
                op = mapped;
    // Null tests carry no value.
    auto made = plain(field, op, isNullTest(op) ? QString() : condition.Value);
    // A greater code is a smaller value on a coded item.
    made->ReverseCompare = true;
    return {made};
}

} // namespace stats
