/*
 * Stores users, roles and grants with named-parameter statements on the SYS_ tables. Every user
 * write passes its password through storedPassword, so a typed password is hashed and a hash read
 * back is kept. Deletes and grant changes run their statements in one transaction, committed only
 * after the last succeeds; AddUser also locks the users' table so the id it computes stays free
 * until its insert commits.
 */
#include "rights/RightManager.h"

#include "platform/Database.h"
#include "rights/PasswordHash.h"

namespace {

// A typed password is hashed before it is stored; a hash read from the
// store is written back as it is. Only a complete, well-formed hash counts
// as one: a typed text that merely starts like a hash is hashed.
QString storedPassword(const QString &password)
{
    // A hash made here gets a fresh salt, so saving the same typed password twice stores two
    // different texts.
    return isPasswordHash(password) ? password : hashPassword(password);
}

TUser userFrom(const db::Query &row)
{
    TUser user;
    user.UserId = row.value(QStringLiteral("userid")).toInt();
    user.UserName = row.text(QStringLiteral("username"));
    user.UserLog = row.text(QStringLiteral("userlog"));
    user.Password = row.text(QStringLiteral("password"));
    user.OrderNum = row.value(QStringLiteral("ordernum")).toInt();
    user.IsSystem = row.value(QStringLiteral("issystem")).toInt();
    user.PartyOrgID = row.text(QStringLiteral("partyorgid"));
    user.FunctionRight = row.text(QStringLiteral("functionright"));
    return user;
}

QVariantMap roleValues(const TRole &role)
{
    return {{QStringLiteral("ROLEID"), role.RoleId},
            {QStringLiteral("ROLENAME"), role.RoleName},
            {QStringLiteral("CAPTION"), role.Caption}};
}

QVariantMap userValues(const TUser &user)
{
    // Keys match the placeholders of InsertUser and UpdateUser, spelling included (PartyOrgID);
    // ORDERNUM and ISSYSTEM are added by InsertUser alone, so an update never changes them.
    return {{QStringLiteral("FUNCTIONRIGHT"), user.FunctionRight},
            {QStringLiteral("USERID"), user.UserId},
            {QStringLiteral("USERNAME"), user.UserName},
            {QStringLiteral("PartyOrgID"), user.PartyOrgID},
            {QStringLiteral("USERLOG"), user.UserLog},
            {QStringLiteral("PASSWORD"), storedPassword(user.Password)}};
}

} // namespace

std::unique_ptr<meta::TCustomStructure> TRightDBManager::LoadCustomStructure(int, meta::TOpenStructure &model)
{
    return meta::LoadCustomStructure(*m_connection, model);
}

void TRightDBManager::InsertRole(const TRole &role)
{
    QVariantMap values = roleValues(role);
    values.insert(QStringLiteral("ORDERNUM"), role.OrderNum);
    // A role made here is never a system role, whatever role.IsSystem holds.
    values.insert(QStringLiteral("ISSYSTEM"), 0);
    db::Query(*m_connection, QStringLiteral(" insert into SYS_ROLE (RoleId,RoleName,Caption,OrderNum,IsSystem)  "
                                            "values (:ROLEID,:ROLENAME,:CAPTION,:ORDERNUM,:ISSYSTEM)"))
        .bind(values)
        .exec();
}

void TRightDBManager::UpdateRole(const TRole &role)
{
    // Only the name and caption change; the order number and system flag stay as stored.
    db::Query(*m_connection, QStringLiteral("update SYS_ROLE set ROLENAME=:ROLENAME,CAPTION=:CAPTION where ROLEID=:ROLEID"))
        .bind(roleValues(role))
        .exec();
}

void TRightDBManager::DeleteRole(const TRole &role)
{
    deleteWithGrants({"delete from SYS_ROLE_RIGHT where RoleId=:ROLEID ", "delete from SYS_ROLE where RoleId=:ROLEID "},
                     QStringLiteral("ROLEID"), role.RoleId);
}

std::optional<TUser> TRightDBManager::findUser(const QString &condition, const QVariant &value)
{
    // The condition is joined into the statement text, so only the fixed conditions of GetUser and
    // GetUserByLogin come here; the looked-up value is bound as :id, and only the first row found
    // is read.
    db::Query query(*m_connection, QStringLiteral("select * from SYS_OPERATE where ") + condition);
    query.bind(QStringLiteral("id"), value).exec();
    if (!query.next())
        return std::nullopt;
    return userFrom(query);
}

std::optional<TUser> TRightDBManager::GetUser(int userId)
{
    return findUser(QStringLiteral("userid=:id"), userId);
}

// Login names are unique without regard to case, so they are found that way.
std::optional<TUser> TRightDBManager::GetUserByLogin(const QString &userLog)
{
    // Trimming first means " Admin " finds the user whose login is "admin".
    return findUser(QStringLiteral("lcase(UserLog)=lcase(:id)"), userLog.trimmed());
}

std::optional<TRole> TRightDBManager::GetRole(int roleId)
{
    db::Query query(*m_connection, QStringLiteral("select * from SYS_ROLE where RoleID=:ROLEID"));
    query.bind(QStringLiteral("ROLEID"), roleId).exec();
    if (!query.next())
        return std::nullopt;
    TRole role;
    role.RoleId = query.value(QStringLiteral("roleid")).toInt();
    role.RoleName = query.text(QStringLiteral("rolename"));
    role.Caption = query.text(QStringLiteral("caption"));
    role.OrderNum = query.value(QStringLiteral("ordernum")).toInt();
    role.IsSystem = query.value(QStringLiteral("issystem")).toInt();
    return role;
}

void TRightDBManager::InsertUser(const TUser &user)
{
    QVariantMap values = userValues(user);
    values.insert(QStringLiteral("ORDERNUM"), user.OrderNum);
    values.insert(QStringLiteral("ISSYSTEM"), 0);
    db::Query(*m_connection,
              QStringLiteral("insert into SYS_OPERATE (FUNCTIONRIGHT,UserId,UserName,PartyOrgID,UserLog,PASSWORD,"
                             "ORDERNUM,ISSYSTEM)  values (:FUNCTIONRIGHT,:USERID,:USERNAME,:PartyOrgID,:USERLOG,"
                             ":PASSWORD,:ORDERNUM,:ISSYSTEM)"))
        .bind(values)
        .exec();
}

int TRightDBManager::AddUser(TUser user)
{
    db::Transaction transaction(*m_connection);
    // The lock lasts until commit and conflicts with itself, so a second AddUser waits here; when
    // it goes on, max(UserId) already sees the first one's row. Example: with ids 1 to 7, the
    // first gets 8 and the second 9.
    m_connection->exec(QStringLiteral("LOCK TABLE SYS_OPERATE IN SHARE ROW EXCLUSIVE MODE"));
    user.UserId = NextUserId();
    // InsertUser stores the user as non-system, with a hashed password.
    InsertUser(user);
    transaction.commit();
    return user.UserId;
}

void TRightDBManager::UpdateUser(const TUser &user)
{
    db::Query(*m_connection,
              QStringLiteral("update SYS_OPERATE set PASSWORD=:PASSWORD, USERNAME=:USERNAME,UserLog=:USERLOG,"
                             "PartyOrgID=:PartyOrgID,FUNCTIONRIGHT=:FUNCTIONRIGHT where USERID=:USERID"))
        .bind(userValues(user))
        .exec();
}

void TRightDBManager::DeleteUser(const TUser &user)
{
    deleteWithGrants({"delete from SYS_USER_RIGHT where UserId=:USERID", "delete from SYS_OPERATE where UserId=:USERID"},
                     QStringLiteral("USERID"), user.UserId);
}

// The grants first (they reference their owner), then the owner; all or nothing.
void TRightDBManager::deleteWithGrants(std::initializer_list<const char *> statements, const QString &key, int id)
{
    db::Transaction transaction(*m_connection);
    for (const char *sql : statements)
        db::Query(*m_connection, QLatin1String(sql)).bind(key, id).exec();
    // Reached only when every statement ran without throwing.
    transaction.commit();
}

void TRightDBManager::SetRight(int ownerId, const QString &rightId, bool granted, bool isRole, const QString &rightType)
{
    // Table and column names cannot be bound, so they are spliced in with arg, from these two
    // fixed pairs only.
    const QString table = isRole ? QStringLiteral("SYS_ROLE_RIGHT") : QStringLiteral("SYS_USER_RIGHT");
    const QString owner = isRole ? QStringLiteral("ROLEID") : QStringLiteral("USERID");
    const QVariantMap values = {{owner, ownerId},
                                {QStringLiteral("RIGHTID"), rightId.trimmed()},
                                {QStringLiteral("RIGHTTYPE"), rightType.trimmed()}};
    db::Transaction transaction(*m_connection);
    // Deleting first makes a grant idempotent: granting twice leaves one row, and withdrawing a
    // right never held changes nothing.
    db::Query(*m_connection, QStringLiteral("delete from %1 WHERE %2=:%2 AND \n RIGHTID=:RIGHTID AND RIGHTTYPE=:RIGHTTYPE ")
                                 .arg(table, owner))
        .bind(values)
        .exec();
    if (granted)
        db::Query(*m_connection, QStringLiteral("insert into %1 (%2,RIGHTID,RIGHTTYPE) \n values (:%2,:RIGHTID,:RIGHTTYPE)")
                                     .arg(table, owner))
            .bind(values)
            .exec();
    transaction.commit();
}

QStringList TRightDBManager::FunctionRights(const TUser &user)
{
    // FUNCTIONRIGHT holds ids separated by single spaces; ids SYS_RIGHT lacks drop out and the
    // rest come in SYS_RIGHT's order. Example: "F03 F01 X" gives F01, F03 when F01 sorts first and
    // X is unknown.
    db::Query query(*m_connection, QStringLiteral("select rightid  from SYS_RIGHT where rightid = ANY "
                                                  "(string_to_array(:LIST, ' ')) ORDER BY ORDERNUM"));
    query.bind(QStringLiteral("LIST"), user.FunctionRight).exec();
    QStringList ids;
    while (query.next())
        ids << query.text(0);
    return ids;
}

int TRightDBManager::NextUserId()
{
    // COALESCE turns the empty table's null maximum into 0, so the first user gets 1.
    return m_connection->scalar(QStringLiteral("select COALESCE(max(UserId),0)+1 from SYS_OPERATE")).toInt();
}
