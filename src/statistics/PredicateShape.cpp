#include "statistics/PredicateShape.h"

#include "metadata/DBField.h"
#include "metadata/MetadataTypes.h"
#include "query/SQLCondition.h"

#include <algorithm>
#include <optional>

namespace stats {

namespace {

using TKind = TPredicateShape::TKind;

bool numeric(const TPredicateShape &shape) { return meta::isNumeric(shape.Item->FieldType); }

bool digitsOnly(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// The order of two values of the item as the server sees it, or nothing when
// that cannot be told here: numbers as numbers, and text only when both are
// digit strings of one length, which sort alike in every collation.
std::optional<int> order(const TPredicateShape &shape, const QString &a, const QString &b)
{
    if (numeric(shape)) {
        bool aNumber = false, bNumber = false;
        const double x = a.trimmed().toDouble(&aNumber), y = b.trimmed().toDouble(&bNumber);
        if (!aNumber || !bNumber)
            return std::nullopt;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.size() != b.size() || !digitsOnly(a) || !digitsOnly(b))
        return std::nullopt;
    return a < b ? -1 : a > b ? 1 : 0;
}

bool point(const TPredicateShape &shape)
{
    return shape.HasLow && shape.HasHigh && shape.LowIncluded && shape.HighIncluded && shape.Low == shape.High;
}

// Every value of a lies below every value of b.
bool endsBefore(const TPredicateShape &a, const TPredicateShape &b)
{
    if (!a.HasHigh || !b.HasLow)
        return false;
    const std::optional<int> compared = order(a, a.High, b.Low);
    return compared && (*compared < 0 || (*compared == 0 && !(a.HighIncluded && b.LowIncluded)));
}

bool intervalsApart(const TPredicateShape &a, const TPredicateShape &b)
{
    if (point(a) && point(b) && !numeric(a))
        // Text equality is byte equality (deterministic collations); blanks
        // at the end may not count for fixed-length text.
        return withoutTrailingBlanks(a.Low) != withoutTrailingBlanks(b.Low);
    return endsBefore(a, b) || endsBefore(b, a);
}

bool sameValue(const TPredicateShape &shape, const QString &a, const QString &b)
{
    if (numeric(shape)) {
        const std::optional<int> compared = order(shape, a, b);
        return compared && *compared == 0;
    }
    return a == b;
}

bool plain(const query::TSQLCondition &condition, const QString &left)
{
    return condition.Field && condition.ValueType == query::cvNormal && condition.LeftBracket.isEmpty()
        && condition.RightBracket.isEmpty() && condition.Link == query::clAnd && condition.LeftSide() == left;
}

// The operator as written: order comparisons on a coded item are turned round.
query::TConditionOperator written(const query::TSQLCondition &condition)
{
    if (!condition.ReverseCompare || !condition.Field->LookupInfo)
        return condition.Operator;
    switch (condition.Operator) {
    case query::coGreater:
        return query::coLesser;
    case query::coGreaterEqual:
        return query::coLesserEqual;
    case query::coLesser:
        return query::coGreater;
    case query::coLesserEqual:
        return query::coGreaterEqual;
    default:
        return condition.Operator;
    }
}

// Narrows the shape to the values the comparison lets through; false for an
// operator that is no bound.
bool bound(TPredicateShape &shape, query::TConditionOperator op, const QString &value)
{
    switch (op) {
    case query::coEqual:
        return bound(shape, query::coGreaterEqual, value) && bound(shape, query::coLesserEqual, value);
    case query::coGreater:
    case query::coGreaterEqual:
        if (shape.HasLow)
            return false;
        shape.HasLow = true;
        shape.Low = value;
        shape.LowIncluded = op == query::coGreaterEqual;
        return true;
    case query::coLesser:
    case query::coLesserEqual:
        if (shape.HasHigh)
            return false;
        shape.HasHigh = true;
        shape.High = value;
        shape.HighIncluded = op == query::coLesserEqual;
        return true;
    default:
        return false;
    }
}

} // namespace

TPredicateShape ShapeOf(const TConditionList &conditions)
{
    if (conditions.empty() || conditions.size() > 2)
        return {};
    const query::TSQLCondition &first = *conditions.front();
    const QString left = first.LeftSide();
    for (const auto &condition : conditions)
        if (!plain(*condition, left))
            return {};
    TPredicateShape made;
    made.Item = first.Field;
    made.Left = left;
    if (conditions.size() == 1) {
        switch (first.Operator) {
        case query::coNull:
            made.Kind = TKind::Empty;
            return made;
        case query::coNotNull:
            made.Kind = TKind::NotEmpty;
            return made;
        case query::coNotEqual:
            made.Kind = TKind::NotEqual;
            made.Low = first.Value;
            return made;
        default:
            break;
        }
    }
    made.Kind = TKind::Interval;
    for (const auto &condition : conditions)
        if (!bound(made, written(*condition), condition->Value))
            return {};
    return made;
}

bool Exclusive(const TPredicateShape &a, const TPredicateShape &b)
{
    if (a.Kind == TKind::Other || b.Kind == TKind::Other || a.Left != b.Left || a.Item != b.Item)
        return false;
    if (a.Kind == TKind::Interval && b.Kind == TKind::Interval)
        return intervalsApart(a, b);
    if (a.Kind == TKind::NotEqual && b.Kind == TKind::Interval)
        return point(b) && sameValue(a, a.Low, b.Low);
    if (a.Kind == TKind::Interval && b.Kind == TKind::NotEqual)
        return point(a) && sameValue(a, a.Low, b.Low);
    // Empty is NULL, blank or "<无>" (0 for a number); not empty is none of these.
    return (a.Kind == TKind::Empty && b.Kind == TKind::NotEmpty)
        || (a.Kind == TKind::NotEmpty && b.Kind == TKind::Empty);
}

bool Complementary(const TPredicateShape &a, const TPredicateShape &b)
{
    // A negative number is neither empty (0) nor "not empty" (above 0).
    const bool emptyPair =
        (a.Kind == TKind::Empty && b.Kind == TKind::NotEmpty) || (a.Kind == TKind::NotEmpty && b.Kind == TKind::Empty);
    return emptyPair && Exclusive(a, b) && !numeric(a);
}

} // namespace stats
