/*
 * Converts the query enumerations to and from the identifier texts that saved conditions store,
 * and writes operators and links as statement fragments or readable texts. Each name table lists
 * its identifiers in ordinal order. An enumerator's value indexes its name, and a position found
 * by name converts back to the enumerator.
 */
#include "query/QueryTypes.h"

#include <array>

namespace query {

namespace {

// Identifier texts in ordinal order; the lookup is exact, as the store
// writes them.
template <class Enum, size_t N>
std::optional<Enum> fromName(const std::array<const char *, N> &names, QStringView name)
{
    // This is a linear, case-sensitive scan where position i is enumerator i. For example, "clOr"
    // at index 1 gives clOr, while "CLOR" matches nothing and gives nullopt.
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return Enum(i);
    return std::nullopt;
}

// Each array length must equal its enumeration's count, because the name functions index these
// tables with the enumerator value directly.
constexpr std::array<const char *, 13> kOperators = {
    "coEqual",       "coNotEqual",     "coGreater", "coGreaterEqual", "coLesser", "coLesserEqual", "coLeftContain",
    "coRightContain", "coContain", "coNull",    "coNotNull",      "coIn",     "coNotIn"};
constexpr std::array<const char *, 2> kLinks = {"clAnd", "clOr"};
constexpr std::array<const char *, 2> kValueTypes = {"cvNormal", "cvFunction"};
constexpr std::array<const char *, 5> kAggregates = {"atCount", "atSum", "atAverage", "atMax", "atMin"};

} // namespace

QString operatorName(TConditionOperator op) { return QLatin1String(kOperators[op]); }
std::optional<TConditionOperator> operatorFromName(QStringView name)
{
    return fromName<TConditionOperator>(kOperators, name);
}

QString linkName(TConditionLink link) { return QLatin1String(kLinks[link]); }
std::optional<TConditionLink> linkFromName(QStringView name) { return fromName<TConditionLink>(kLinks, name); }

QString valueTypeName(TConditionValueType type) { return QLatin1String(kValueTypes[type]); }
std::optional<TConditionValueType> valueTypeFromName(QStringView name)
{
    return fromName<TConditionValueType>(kValueTypes, name);
}

QString aggregateTypeName(TAggregateType type) { return QLatin1String(kAggregates[type]); }
std::optional<TAggregateType> aggregateTypeFromName(QStringView name)
{
    return fromName<TAggregateType>(kAggregates, name);
}

QString operatorSQL(TConditionOperator op, bool reversed)
{
    switch (op) {
    case coEqual: return QStringLiteral(" = ");
    case coNotEqual: return QStringLiteral(" <> ");
    // reversed swaps only the order comparisons. For example, coGreater writes " < ". Equality,
    // LIKE, null and list tests are written the same either way.
    case coGreater: return reversed ? QStringLiteral(" < ") : QStringLiteral(" > ");
    case coGreaterEqual: return reversed ? QStringLiteral(" <= ") : QStringLiteral(" >= ");
    case coLesser: return reversed ? QStringLiteral(" > ") : QStringLiteral(" < ");
    case coLesserEqual: return reversed ? QStringLiteral(" >= ") : QStringLiteral(" <= ");
    // All three contain tests write LIKE. The % placement is put into the value by the condition,
    // not here.
    case coLeftContain:
    case coRightContain:
    case coContain: return QStringLiteral(" LIKE ");
    case coNull: return QStringLiteral(" IS NULL ");
    case coNotNull: return QStringLiteral(" IS NOT NULL ");
    case coIn: return QStringLiteral(" In ");
    case coNotIn: return QStringLiteral(" not in ");
    }
    // Reached only for a value outside the enumeration, and gives an empty string.
    return {};
}

// Any link other than clOr, including clAnd, is written as AND.
QString linkSQL(TConditionLink link) { return link == clOr ? QStringLiteral(" OR ") : QStringLiteral(" AND "); }

QString linkText(TConditionLink link)
{
    return link == clOr ? QStringLiteral(" .或者. ") : QStringLiteral(" .并且. ");
}

} // namespace query
