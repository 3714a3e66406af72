// Items whose use depends on the value of another: which are enabled, and in
// which colour, given the record's values. The information sheet applies the
// states to its controls when a trigger lookup changes or a record is shown.
#pragma once

#include "forms/RecordHooks.h"

#include <QString>
#include <vector>

namespace records {

class IRuleValues;

// The states given by the rules of the set that the trigger item drives; an
// empty trigger evaluates every rule of the set (a record being shown).
std::vector<TItemState> DependentItemStates(const QString &setName, const QString &trigger,
                                            const IRuleValues &values);

// Whether a change of the item re-evaluates a rule of the set.
bool IsDependencyTrigger(const QString &setName, const QString &item);

} // namespace records
