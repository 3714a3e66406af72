// The grouping keys of a set-based statement: its distinct predicates, each
// numbered once, computed per record. Predicates on one item that exclude
// each other share one small index (a CASE that stops at the first that
// holds); any other predicate is a bit of its own. Indexes and bits are
// packed into BIGINT words.
#pragma once

#include "statistics/PredicateShape.h"

#include <map>
#include <vector>

namespace stats {

class TGroupKeys {
public:
    // The predicate's number; -1 for an empty predicate, which always holds.
    int Add(const QString &predicate, const TPredicateShape &shape);
    // Lays the predicates out into indexes and words; call after the last Add.
    void Finish();

    int Words() const { return m_words; }
    QString WordExpression(int word) const;
    bool Holds(const std::vector<qint64> &words, int number) const;

private:
    struct TPredicate {
        QString Text;
        TPredicateShape Shape;
    };
    // Predicates that exclude each other pairwise, coded 1, 2, ... (0: none
    // holds) in Width bits of one word from Shift up.
    struct TIndex {
        std::vector<int> Members;
        bool Complete = false; // exactly one member holds for every record
        int Word = 0, Shift = 0, Width = 0;
    };
    QString indexExpression(const TIndex &index) const;

    std::map<QString, int> m_numbers;
    std::vector<TPredicate> m_predicates;
    std::vector<TIndex> m_indexes;
    // Per predicate: its index and its code there.
    std::vector<std::pair<int, int>> m_places;
    int m_words = 0;
};

} // namespace stats
