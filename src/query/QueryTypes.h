// Enumerations of query descriptions. Saved conditions store them by their
// identifier text ("coEqual", "clOr", "cvFunction"), so names and order are
// fixed.
#pragma once

#include <QString>
#include <optional>

namespace query {

enum TConditionOperator {
    coEqual,
    coNotEqual,
    coGreater,
    coGreaterEqual,
    coLesser,
    coLesserEqual,
    coLeftContain,
    coRightContain,
    coContain,
    coNull,
    coNotNull,
    coIn,
    coNotIn
};

enum TConditionLink { clAnd, clOr };

enum TAggregateType { atCount, atSum, atAverage, atMax, atMin };

// cvNormal: the value is a literal; cvFunction: the value is SQL text (a
// function call, an expression or a parenthesised list).
enum TConditionValueType { cvNormal, cvFunction };

QString operatorName(TConditionOperator op);
std::optional<TConditionOperator> operatorFromName(QStringView name);

QString linkName(TConditionLink link);
std::optional<TConditionLink> linkFromName(QStringView name);

QString valueTypeName(TConditionValueType type);
std::optional<TConditionValueType> valueTypeFromName(QStringView name);

QString aggregateTypeName(TAggregateType type);
std::optional<TAggregateType> aggregateTypeFromName(QStringView name);

// The operator as it stands in a statement (" = ", " LIKE ", " In " ...).
// reversed: the comparison of a coded item read the other way round.
QString operatorSQL(TConditionOperator op, bool reversed = false);

// " AND " / " OR " in statements; " .并且. " / " .或者. " in readable texts.
QString linkSQL(TConditionLink link);
QString linkText(TConditionLink link);

inline bool isNullTest(TConditionOperator op) { return op == coNull || op == coNotNull; }
inline bool isContainTest(TConditionOperator op)
{
    return op == coLeftContain || op == coRightContain || op == coContain;
}
inline bool isListTest(TConditionOperator op) { return op == coIn || op == coNotIn; }

} // namespace query
