// The value rules of the information sets: codes that must agree with each
// other, identity and telephone numbers, the year limits, the joining date
// and the probation period. Checked only after the completeness rules passed.
#pragma once

#include <QString>

namespace records {

class IRuleValues;
class TRuleRecord;
class TStoredFacts;

// The first message for the record of the set, or empty. storedRow is the row
// being saved as it is stored (null for a new row): it is not counted among
// the person's stored evaluations.
QString ValueRulesMessage(const QString &setName, const TRuleRecord &record, const TStoredFacts &facts,
                          const IRuleValues *storedRow);

// The probation rule of C02: true when the full-membership date C0217 lies
// one to two years (365 to 730 days) after the joining date C0201A.
bool PassesProbation(const QString &joined, const QString &fullMember);
// Joining dates in the years when no probation applied.
bool JoinedWithoutProbation(const QString &joined);

// Education levels for which no degree may be chosen.
bool IsLevelWithoutDegree(const QString &education);

} // namespace records
