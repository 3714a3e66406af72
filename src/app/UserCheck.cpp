/*
 * Looks up the user by login name and rejects a missing user or a password that fails
 * verifyPassword against the stored hash. It then fills in the organisation name and parent code
 * from the d01 row whose d0107 is the user's PartyOrgID.
 */
#include "app/UserCheck.h"

#include "platform/Database.h"
#include "rights/PasswordHash.h"
#include "rights/RightManager.h"

std::optional<TUser> CheckUser(db::Connection &connection, const QString &userLog, const QString &password)
{
    std::optional<TUser> user = TRightDBManager(connection).GetUserByLogin(userLog);
    if (!user || !verifyPassword(password, user->Password))
        return std::nullopt;

    // A system user's organisation becomes the first d0107, in sort order, among the d01 rows
    // whose d0127 is empty or null.
    if (user->isSystemUser())
        user->PartyOrgID = connection
                               .scalar(QStringLiteral("SELECT d0107 from d01 where COALESCE(d0127,'')='' "
                                                      "ORDER BY d0107"))
                               .toString()
                               .trimmed();
    db::Query organisation(connection, QStringLiteral("SELECT d0101,d0127 from d01 where d0107=:CODE"));
    organisation.bind(QStringLiteral("CODE"), user->PartyOrgID).exec();
    if (organisation.next()) {
        user->OrgName = organisation.text(0);
        user->ParentOrgCode = organisation.text(1);
    } else if (!user->isSystemUser()) {
        user->OrgName = QLatin1String(TUser::NoOrg);
    }
    return user;
}
