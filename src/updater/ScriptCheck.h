// What an update script may not hold: statements that end or open a
// transaction. The items of an update run in one transaction with a
// savepoint each; a script's own COMMIT would end that transaction half
// way, leave the items after it without their savepoints and let the
// version row be recorded for a package that was never wholly applied.
#pragma once

#include <QString>
#include <optional>

namespace updater {

// The first transaction-control statement of a script ("BEGIN", "COMMIT",
// "ROLLBACK", "END", "ABORT", "START TRANSACTION", "SAVEPOINT", "RELEASE",
// "PREPARE TRANSACTION"), as its leading words in capitals; nothing when
// there is none. Words inside string literals, quoted names, comments and
// dollar-quoted bodies (a DO block's or function's own BEGIN ... END) are
// not statements and do not count.
std::optional<QString> TransactionControlIn(const QString &script);

} // namespace updater
