// What the save rules need to know about records already stored.
#pragma once

#include <QString>

namespace db { class Connection; }

namespace records {

class IRuleValues;

class TStoredFacts {
public:
    explicit TStoredFacts(db::Connection &connection) : m_connection(connection) {}

    // Whether any person belongs to the unit (A01.A0160). Throws db::Error.
    bool UnitHasPersons(const QString &unit) const;
    // The person's stored evaluations (C06) that have content but no result.
    // Throws db::Error.
    qint64 EvaluationsWithoutResult(const QString &person) const;

private:
    db::Connection &m_connection;
};

// An evaluation row with content (any of C0601, C0602, C0603, C0604, C0607)
// but no result (C0603); the test EvaluationsWithoutResult counts by.
bool IsEvaluationWithoutResult(const IRuleValues &row);

} // namespace records
