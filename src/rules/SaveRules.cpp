/*
 * Runs the save-time checks for one record: completeness first and, only when it yields no
 * message, the value rules. Both read the same record and the same stored-facts object.
 */
#include "rules/SaveRules.h"

#include "platform/Database.h"
#include "rules/CompletenessRules.h"
#include "rules/RuleRecord.h"
#include "rules/StoredFacts.h"
#include "rules/ValueRules.h"

namespace records {

TSaveRules::TSaveRules(db::Connection &connection, QDate today) : m_connection(connection), m_today(today) {}

QString TSaveRules::Check(const QString &setName, const IRuleValues &values, const IRuleValues *storedRow) const
{
    // The day is fixed for the whole check, so every date rule measures against the same day.
    const TRuleRecord record(values, m_today.isValid() ? m_today : QDate::currentDate());
    const TStoredFacts facts(m_connection);
    try {
        // A message made only of spaces counts as passing.
        if (QString message = CompletenessMessage(setName, record, facts); !message.trimmed().isEmpty())
            return message;
        return ValueRulesMessage(setName, record, facts, storedRow);
    } catch (const db::Error &error) {
        return error.message();
    }
}

} // namespace records
