// What a run of a stored combined statistics table counts: its column
// headers, its row headers (designed conditions for one unit, the chosen
// units for several), the unit scope and the calling screen's base
// conditions. Every header carries the builder conditions it stands for.
#pragma once

#include "query/SQLCondition.h"
#include "statistics/StatKind.h"
#include "statistics/StatStore.h"

#include <memory>
#include <vector>

namespace stats {

using TConditionList = std::vector<std::shared_ptr<query::TSQLCondition>>;

struct TStatUnit {
    QString Code; // D0107
    QString Name; // D0101
    int Level = 0; // depth in the unit tree
};

struct TStatHeader {
    QString Title;
    TConditionList Conditions;
    // A unit row of a several-units run: the unit's code (its row counts
    // every record whose unit code begins with it).
    QString UnitCode;
};

struct TStatLayout {
    int Id = 0;
    QString Title;
    QString Business;
    // One unit: every cell is limited to the unit's subtree.
    QString ScopeCode;
    std::vector<TStatHeader> Rows;
    std::vector<TStatHeader> Columns;
    TConditionList Base;
};

// The layout of a stored table for one unit (rows are the stored row
// conditions) or several (one row per unit in the order given, stored row
// conditions ignored). Throws db::Error for a kind it does not know, no unit
// at all, or a header whose item no longer exists (its column would be
// missing and the others shift under the wrong titles).
TStatLayout MakeStatLayout(const TStatDefinition &definition, const meta::TOpenStructure &model,
    const std::vector<TStatUnit> &units, const TConditionList &base = {});

// The persons a kind counts, as its management screen lists them: members
// full, probationary or flowed in, applicants at one of their stages. Unit
// kinds have no base condition.
TConditionList StatBaseConditions(const meta::TOpenStructure &model, const TStatKind &kind);

// What the list window and the job run: the table for the units under its
// kind's base conditions.
TStatLayout MakeRunLayout(
    const TStatDefinition &definition, const meta::TOpenStructure &model, const std::vector<TStatUnit> &units);

// The units with the codes (compared trimmed), in tree order, each with its
// name and depth. Throws db::Error naming a code no unit has.
std::vector<TStatUnit> ReadStatUnits(db::Connection &connection, const QStringList &codes);

} // namespace stats
