// Running SQL text that is stored in the database (report cells, measures,
// saved searches): users' text, which may hold anything a user with write
// access to those tables put there. It runs as exactly one statement
// through the extended protocol (which cannot carry a second one), in a
// read-only transaction, under the stored-statement time-out.
#pragma once

#include "platform/Database.h"

#include <QVariant>
#include <vector>

namespace db {

// Why the text is not exactly one statement, or empty. Quoted text,
// quoted names, dollar quotes and comments are read as the server reads
// them, so a ";" inside them does not count; one ";" at the end may stand.
QString SingleStatementProblem(const QString &sql);

// The names the text calls: every name (plain, "quoted" or dotted) that a
// "(" follows, outside quoted text and comments, lower-cased without
// quotes. Also keywords followed by a bracket ("in", "exists").
QStringList CalledNames(const QString &sql);

// True when the text, read as the server reads it, ends with a ";" that
// closes a statement (not one inside quotes or a comment).
bool StatementEnds(const QString &sql);

// The text with its comments blanked out.
QString WithoutComments(const QString &sql);

// The text with its "?" marks outside quoted text and comments numbered
// as the server's $1, $2 ...; count receives how many there were.
QString NumberedPlaceholders(const QString &sql, int *count = nullptr);

// The rows of one statement, each value as the server's text (NULL is a
// null QVariant).
struct StoredRows {
    int Columns = 0;
    std::vector<std::vector<QVariant>> Rows;
};

// A read-only transaction with the stored-statement time-out
// (ConnectionSettings::storedStatementTimeoutMs), rolled back at its end.
// Only as the outermost transaction.
class StoredStatementRun {
public:
    explicit StoredStatementRun(Connection &connection);

    // Runs the text, its "?" marks bound in order to the values. A second
    // statement is refused before anything is sent (svc::TAppError of kind
    // Refused); the server's refusals throw Error with its message, and a
    // statement stopped by the time-out says so.
    StoredRows run(const QString &sql, const QVariantList &values = {});

private:
    Connection &m_connection;
    ReadOnlyTransaction m_transaction;
};

} // namespace db
