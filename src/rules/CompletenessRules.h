// The completeness rules of the information sets: which items must be
// filled together and which dates must follow which. Checked before the
// value rules; the first failure ends the check.
#pragma once

#include <QString>

namespace records {

class TRuleRecord;
class TStoredFacts;

// The first message for the record of the set, or empty.
QString CompletenessMessage(const QString &setName, const TRuleRecord &record, const TStoredFacts &facts);

} // namespace records
