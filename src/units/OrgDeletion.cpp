/*
 * Decides whether a unit may be deleted by looking for units naming it as parent, then persons
 * placed in it; the locked variant takes table locks first so the answer holds until the
 * deletion's transaction ends.
 */
#include "units/OrgDeletion.h"

#include "platform/Database.h"

#include <stdexcept>

namespace records {

QString OrgDeletionRefusal(db::Connection &connection, const QString &code)
{
    const QVariantMap params{{QStringLiteral(":CODE"), code.trimmed()}};
    // Sub-units are checked before persons, so a unit with both gets the sub-unit refusal.
    if (connection.scalar(QStringLiteral("SELECT 1 FROM D01 WHERE Trim(D0127) = :CODE LIMIT 1"), params).isValid())
        return QStringLiteral("该组织下有下级组织,不允许删除!");
    if (connection.scalar(QStringLiteral("SELECT 1 FROM A01 WHERE Trim(A0160) = :CODE LIMIT 1"), params).isValid())
        return QStringLiteral("该组织下有人员,不允许删除!");
    return {};
}

QString LockedOrgDeletionRefusal(db::Connection &connection, const QString &code)
{
    // PostgreSQL accepts LOCK TABLE only inside a transaction block, and the lock lasts only until
    // that transaction ends.
    if (connection.transactionDepth() == 0)
        throw std::logic_error("the deletion of a unit is checked inside its transaction");
    // Self-exclusive, so two deletions queue instead of deadlocking in the
    // procedure; readers are not blocked.
    connection.exec(QStringLiteral("LOCK TABLE D01, A01 IN SHARE ROW EXCLUSIVE MODE"));
    return OrgDeletionRefusal(connection, code);
}

} // namespace records
