// What a header's predicate tests, as far as the set-based run needs to know:
// predicates on one item that can never hold together are computed as one
// small index per record instead of one bit each.
#pragma once

#include "statistics/StatLayout.h"

namespace meta {
class TDBField;
}

namespace stats {

struct TPredicateShape {
    enum class TKind {
        Other, // nothing known: a bit of its own
        Interval, // the item lies between the bounds given ("=" is Low to Low)
        NotEqual, // item <> Low
        Empty, // the empty test ("为空", "<无>" counted as empty)
        NotEmpty, // the not-empty test ("不为空")
    };
    TKind Kind = TKind::Other;
    const meta::TDBField *Item = nullptr;
    QString Left; // the item as the statement writes it
    // Interval bounds; a missing bound is open-ended.
    QString Low, High;
    bool HasLow = false, HasHigh = false;
    bool LowIncluded = true, HighIncluded = true;
};

// The shape of the builder conditions of one header: a plain single test
// on one item, or a plain from-to pair; anything else is Other.
TPredicateShape ShapeOf(const TConditionList &conditions);

// No record satisfies both.
bool Exclusive(const TPredicateShape &a, const TPredicateShape &b);
// Every record satisfies exactly one of the two.
bool Complementary(const TPredicateShape &a, const TPredicateShape &b);

} // namespace stats
