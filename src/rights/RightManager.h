// The users, roles and grants store (SYS_OPERATE, SYS_ROLE, SYS_ROLE_RIGHT,
// SYS_USER_RIGHT, SYS_RIGHT), and the business views read at login.
// Every write is all or nothing and throws db::Error with the server's
// message, so the caller can show it.
#pragma once

#include "metadata/CustomStructure.h"
#include "rights/Role.h"
#include "context/User.h"

#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>

namespace db { class Connection; }
namespace meta { class TOpenStructure; }

// Right types of the grants tables.
namespace rightType {
inline const QString Organisation = QStringLiteral("D01");
inline const QString Structure = QStringLiteral("STRUCTURE");
inline const QString Function = QStringLiteral("FUNCTION");
} // namespace rightType

class IRightManager {
public:
    virtual ~IRightManager() = default;

    // The user id does not change the views; the login passes 1.
    virtual std::unique_ptr<meta::TCustomStructure> LoadCustomStructure(int userId, meta::TOpenStructure &model) = 0;
    virtual void InsertRole(const TRole &role) = 0;
    virtual void UpdateRole(const TRole &role) = 0;
    virtual void DeleteRole(const TRole &role) = 0;
    virtual std::optional<TUser> GetUser(int userId) = 0;
    virtual std::optional<TUser> GetUserByLogin(const QString &userLog) = 0;
    virtual std::optional<TRole> GetRole(int roleId) = 0;
    virtual void InsertUser(const TUser &user) = 0;
    virtual void UpdateUser(const TUser &user) = 0;
    virtual void DeleteUser(const TUser &user) = 0;
    // Grants (or withdraws) one right of a role or a user.
    virtual void SetRight(int ownerId, const QString &rightId, bool granted, bool isRole, const QString &rightType) = 0;
};

class TRightDBManager : public IRightManager {
public:
    explicit TRightDBManager(db::Connection &connection) : m_connection(&connection) {}
    void SetConnection(db::Connection &connection) { m_connection = &connection; }

    std::unique_ptr<meta::TCustomStructure> LoadCustomStructure(int userId, meta::TOpenStructure &model) override;
    void InsertRole(const TRole &role) override;
    void UpdateRole(const TRole &role) override;
    void DeleteRole(const TRole &role) override;
    std::optional<TUser> GetUser(int userId) override;
    std::optional<TUser> GetUserByLogin(const QString &userLog) override;
    std::optional<TRole> GetRole(int roleId) override;
    void InsertUser(const TUser &user) override;
    void UpdateUser(const TUser &user) override;
    void DeleteUser(const TUser &user) override;
    void SetRight(int ownerId, const QString &rightId, bool granted, bool isRole, const QString &rightType) override;

    // The ids a user's FUNCTIONRIGHT lists that SYS_RIGHT knows, in its order.
    QStringList FunctionRights(const TUser &user);
    // The id a new user would get now: the highest + 1, or 1 for the first
    // user. Only a preview: another program may take it first.
    int NextUserId();
    // Inserts a new user under the next id and returns it. The id is taken
    // with the users' table locked against other inserts, so two programs
    // adding users at once never pick the same number.
    int AddUser(TUser user);

private:
    std::optional<TUser> findUser(const QString &condition, const QVariant &value);
    void deleteWithGrants(std::initializer_list<const char *> statements, const QString &key, int id);

    db::Connection *m_connection;
};
