// The users, roles and grants store against the standard database.
#include "metadata/StructureManager.h"
#include "rights/InitialPassword.h"
#include "rights/PasswordHash.h"
#include "rights/RightManager.h"
#include "support/ConcurrentUsers.h"
#include "support/TestCluster.h"

namespace {

// Every store() call makes a new TRightDBManager over the same db() connection, so one call's
// writes are seen by the next. Tests rely on the database the fixture installs: it already holds
// user 1, the system user, and no other users.
class RightManagerTest : public DatabaseTest {
protected:
    TRightDBManager store() { return TRightDBManager(db()); }

    int count(const QString &sql) { return db().scalar(sql).toInt(); }

    // Makes every change of the table fail from now on, as a lost
    // connection or a constraint of the site would.
    void refuse(const QString &table, const QString &event)
    {
        // The function is created or replaced so that refuse can be called once for each table in
        // the same test. The trigger raises before the row is touched, so the statement fails with
        // this message inside a db::Error. The trigger stays until it is dropped by name, which
        // the deletion test does before it retries.
        db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$BEGIN RAISE EXCEPTION 'refused by the site'; END$$"));
        db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION refuse()")
                      .arg(event, table));
    }

    // Role 4 and user 7, to hold grants.
    TRole addOwners()
    {
        // Role 4 and user 7 are the owner ids that the grant and deletion tests pass to SetRight.
        TRole role;
        role.RoleId = 4;
        store().InsertRole(role);
        store().InsertUser(clerk());
        return role;
    }

    static TUser clerk()
    {
        // The login and password are in mixed case so the tests can check case handling. Lookup by
        // "WANGXM" finds this user, and "SECRET" verifies against the stored hash.
        TUser user;
        user.UserId = 7;
        user.UserName = QStringLiteral("王小明");
        user.UserLog = QStringLiteral("Wangxm");
        user.Password = QStringLiteral("Secret");
        user.OrderNum = 3;
        user.IsSystem = 1; // the store never makes system users
        user.PartyOrgID = QStringLiteral("001.002");
        user.FunctionRight = QStringLiteral("r2 r1");
        return user;
    }
};

// The plain password is never stored, and the stored hash accepts the password in another case.
// Each field is read back the same way by id and by login. IsSystem comes back as 0, and the
// password comes back as the stored hash, not the text that was typed.
TEST_F(RightManagerTest, UsersAreStoredWithHashedPasswordsAndReadBackWhole)
{
    store().InsertUser(clerk());
    const QString stored = db().scalar(QStringLiteral("SELECT password FROM sys_operate WHERE userid = 7")).toString();
    EXPECT_NE(stored, QStringLiteral("Secret"));
    EXPECT_TRUE(verifyPassword(QStringLiteral("SECRET"), stored));

    for (const std::optional<TUser> &read : {store().GetUser(7), store().GetUserByLogin(QStringLiteral("WANGXM"))}) {
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->UserId, 7);
        EXPECT_EQ(read->UserName, QStringLiteral("王小明"));
        EXPECT_EQ(read->UserLog, QStringLiteral("Wangxm"));
        EXPECT_EQ(read->Password, stored);
        EXPECT_EQ(read->OrderNum, 3);
        EXPECT_EQ(read->IsSystem, 0);
        EXPECT_EQ(read->PartyOrgID, QStringLiteral("001.002"));
        EXPECT_EQ(read->FunctionRight, QStringLiteral("r2 r1"));
    }
    // An unknown id or login gives an empty optional rather than an error.
    EXPECT_FALSE(store().GetUser(99).has_value());
    EXPECT_FALSE(store().GetUserByLogin(QStringLiteral("nobody")).has_value());
}

// Only a complete hash read back from the store is kept as it is; a typed
// password that merely starts like one is hashed and works as a password.
TEST_F(RightManagerTest, ATypedPasswordThatLooksLikeAHashIsHashed)
{
    // The cases are a bare prefix, a short malformed hash, a real hash cut by two characters, and
    // the real hash itself.
    const QString real = hashPassword(QStringLiteral("other"));
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("pbkdf2-sha256$"), true},
        {QStringLiteral("pbkdf2-sha256$1$00$00"), true},
        {real.left(real.size() - 2), true},
        {real, false}, // a complete hash is taken as one
    };
    // Each case deletes user 7 at the end so the next insert with the same id is not refused as a
    // duplicate.
    for (const auto &[typed, hashed] : cases) {
        SCOPED_TRACE(typed.toStdString());
        TUser user = clerk();
        user.Password = typed;
        store().InsertUser(user);
        const QString stored = db().scalar(QStringLiteral("SELECT password FROM sys_operate WHERE userid = 7")).toString();
        // The stored text differs from the typed text exactly when the store hashed it.
        EXPECT_EQ(stored != typed, hashed);
        EXPECT_TRUE(isPasswordHash(stored));
        // A hashed entry verifies as its own password. The kept complete hash is not one, so
        // typing a hash cannot log in as that hash.
        EXPECT_EQ(verifyPassword(typed, stored), hashed);
        store().DeleteUser(user);
    }
}

// The system user's "admin" gets its salt and hash at install time; a
// changed password is left alone.
TEST_F(RightManagerTest, TheInitialSystemPasswordIsHashedPerInstallation)
{
    // The installed password must differ from this fixed value. SetInitialSystemPassword treats it
    // like an empty or null password.
    const QString shipped = QStringLiteral("pbkdf2-sha256$100000$ff82cca9a3baa4bfa303ba6e97244f84$"
                                           "612a0578dc8850bac2cc6dbb71aad44f00357f678c6ba333317b70a385119bc5");
    const QString changed = hashPassword(QStringLiteral("changed"));
    // The install has already replaced the password: it verifies as "admin" but is not the shipped
    // value.
    const QString installed = db().scalar(QStringLiteral("SELECT password FROM sys_operate WHERE userid = 1")).toString();
    EXPECT_TRUE(verifyPassword(QStringLiteral("admin"), installed));
    EXPECT_NE(installed, shipped);
    struct Case {
        const char *label;
        // An invalid QVariant stands for SQL NULL.
        QVariant before;
        // This is the count that SetInitialSystemPassword returns: 1 when it rewrote user 1's
        // password, 0 when it left it alone.
        int updated;
    };
    const std::vector<Case> cases = {
        {"empty", QStringLiteral(""), 1},
        {"null", QVariant(), 1},
        {"the hash earlier versions shipped", shipped, 1},
        {"changed by an administrator", changed, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // An invalid QVariant carries no type, so NULL is bound as a null QString instead.
        db::Query(db(), QStringLiteral("UPDATE sys_operate SET password = :P WHERE userid = 1"))
            .bind(QStringLiteral("P"), c.before.isValid() ? c.before : QVariant(QMetaType::fromType<QString>()))
            .exec();
        EXPECT_EQ(SetInitialSystemPassword(db()), c.updated);
        const QString after = db().scalar(QStringLiteral("SELECT password FROM sys_operate WHERE userid = 1")).toString();
        if (c.updated) {
            EXPECT_TRUE(verifyPassword(QStringLiteral("admin"), after));
            EXPECT_NE(after, shipped);
            // Each rewrite draws a fresh salt, so the same password "admin" still gives a new
            // hash.
            EXPECT_NE(after, installed) << "a salt of its own";
        } else {
            EXPECT_EQ(after, changed);
        }
    }
}

// UpdateUser writes the whole record. Reading the user first keeps the fields that are not
// changed. A stored hash written back is not hashed again, which would otherwise make it unusable.
TEST_F(RightManagerTest, UpdatingAUserReadBeforeKeepsWhatWasNotChanged)
{
    store().InsertUser(clerk());
    TUser user = *store().GetUser(7);
    const QString hash = user.Password;
    user.UserName = QStringLiteral("王晓明");
    store().UpdateUser(user);
    TUser again = *store().GetUser(7);
    EXPECT_EQ(again.UserName, QStringLiteral("王晓明"));
    EXPECT_EQ(again.PartyOrgID, QStringLiteral("001.002"));
    EXPECT_EQ(again.FunctionRight, QStringLiteral("r2 r1"));
    EXPECT_EQ(again.Password, hash) << "a stored hash is written back as it is";

    // A typed password replaces the hash. It verifies case-insensitively, and the old password no
    // longer verifies.
    again.Password = QStringLiteral("Changed");
    store().UpdateUser(again);
    const QString changed = store().GetUser(7)->Password;
    EXPECT_TRUE(verifyPassword(QStringLiteral("changed"), changed));
    EXPECT_FALSE(verifyPassword(QStringLiteral("secret"), changed));
}

TEST_F(RightManagerTest, UserIdsAndLoginNamesAreUnique)
{
    // NextUserId is one past the largest id. With only user 1 it is 2, and after user 7 it is 8,
    // not 2.
    EXPECT_EQ(store().NextUserId(), 2);
    store().InsertUser(clerk());
    EXPECT_EQ(store().NextUserId(), 8);

    TUser sameId = clerk();
    sameId.UserLog = QStringLiteral("other");
    TUser sameLogin = clerk();
    sameLogin.UserId = 8;
    // This login differs from "Wangxm" only in case, yet it is refused like a duplicate id.
    sameLogin.UserLog = QStringLiteral("WANGXM");
    for (const TUser &user : {sameId, sameLogin})
        EXPECT_THROW(store().InsertUser(user), db::Error) << user.UserLog.toStdString();
    // Only user 1 and the clerk remain, so neither refused insert left a row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sys_operate")), 2);
}

TEST_F(RightManagerTest, RolesAreStoredAndRenamed)
{
    TRole role;
    role.RoleId = 4;
    role.RoleName = QStringLiteral("录入员");
    role.Caption = QStringLiteral("信息录入");
    role.OrderNum = 2;
    role.IsSystem = 1;
    store().InsertRole(role);
    role.RoleName = QStringLiteral("审核员");
    role.Caption = QStringLiteral("信息审核");
    role.OrderNum = 9;
    // UpdateRole changes the name and caption but keeps OrderNum at 2 instead of 9. IsSystem 1 is
    // stored as 0.
    store().UpdateRole(role);

    const std::optional<TRole> read = store().GetRole(4);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->RoleName, QStringLiteral("审核员"));
    EXPECT_EQ(read->Caption, QStringLiteral("信息审核"));
    EXPECT_EQ(read->OrderNum, 2) << "renaming keeps the order";
    EXPECT_EQ(read->IsSystem, 0);
    EXPECT_FALSE(store().GetRole(5).has_value());
}

// Granting twice leaves one row, withdrawing leaves none, and each right
// type is its own grant; for roles and users alike.
TEST_F(RightManagerTest, SetRightGrantsAndWithdrawsOneRight)
{
    addOwners();
    struct Owner {
        bool isRole;
        int id;
        QString table;
    };
    // Each owner runs the same steps against its own grants table.
    const std::vector<Owner> owners = {{true, 4, QStringLiteral("sys_role_right")},
                                       {false, 7, QStringLiteral("sys_user_right")}};
    struct Step {
        QString rightId;
        bool granted;
        QString type;
        QStringList rows; // rightid:righttype after the step
    };
    // The steps, in order: the padded id is stored trimmed; a repeated grant adds no row; a new
    // type for the same id adds a row; withdrawing removes only that type; withdrawing again
    // changes nothing; a function right is added.
    const std::vector<Step> steps = {
        {QStringLiteral(" 001.002 "), true, rightType::Organisation, {"001.002:D01"}},
        {QStringLiteral("001.002"), true, rightType::Organisation, {"001.002:D01"}},
        {QStringLiteral("001.002"), true, rightType::Structure, {"001.002:D01", "001.002:STRUCTURE"}},
        {QStringLiteral("001.002"), false, rightType::Organisation, {"001.002:STRUCTURE"}},
        {QStringLiteral("001.002"), false, rightType::Organisation, {"001.002:STRUCTURE"}},
        {QStringLiteral("2441"), true, rightType::Function, {"001.002:STRUCTURE", "2441:FUNCTION"}},
    };
    for (const Owner &owner : owners)
        for (const Step &step : steps) {
            store().SetRight(owner.id, step.rightId, step.granted, owner.isRole, step.type);
            // The rows are joined in sorted order so the comparison does not depend on insertion
            // order.
            const QString rows = db().scalar(QStringLiteral("SELECT string_agg(rightid || ':' || righttype, ',' "
                                                            "ORDER BY rightid, righttype) FROM %1")
                                                 .arg(owner.table))
                                     .toString();
            EXPECT_EQ(rows, step.rows.join(QLatin1Char(','))) << owner.table.toStdString() << " " << step.rightId.toStdString();
        }
}

TEST_F(RightManagerTest, SetRightIsOneTransaction)
{
    store().InsertUser(clerk());
    // The second SetRight of this same grant must delete and then insert. The trigger refuses only
    // the insert, so a surviving row shows that the delete was rolled back.
    store().SetRight(7, QStringLiteral("001"), true, false, rightType::Organisation);
    refuse(QStringLiteral("sys_user_right"), QStringLiteral("INSERT"));
    try {
        store().SetRight(7, QStringLiteral("001"), true, false, rightType::Organisation);
        ADD_FAILURE() << "the refused grant was taken";
    } catch (const db::Error &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("refused by the site"))) << error.what();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sys_user_right WHERE userid = 7")), 1)
        << "the delete before the refused insert is undone";
}

// A user or role goes with its grants, or nothing goes.
TEST_F(RightManagerTest, DeletingAUserOrRoleIsAllOrNothing)
{
    const TRole role = addOwners();
    struct Case {
        QString table;
        QString grants;
        std::function<void()> remove;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("sys_operate"), QStringLiteral("sys_user_right"), [&] { store().DeleteUser(clerk()); }},
        {QStringLiteral("sys_role"), QStringLiteral("sys_role_right"), [&] { store().DeleteRole(role); }},
    };
    for (const Case &c : cases) {
        // The owner id follows the table: role 4 or user 7, both from addOwners.
        const bool isRole = c.table == QLatin1String("sys_role");
        store().SetRight(isRole ? 4 : 7, QStringLiteral("001"), true, isRole, rightType::Organisation);
        const QString owners = QStringLiteral("SELECT count(*) FROM ") + c.table;
        const QString grants = QStringLiteral("SELECT count(*) FROM ") + c.grants;
        const int before = count(owners);

        refuse(c.table, QStringLiteral("DELETE"));
        EXPECT_THROW(c.remove(), db::Error) << c.table.toStdString();
        EXPECT_EQ(count(owners), before);
        EXPECT_EQ(count(grants), 1) << "the grants stay when the owner cannot go";

        // The refusing trigger is dropped so that the second removal can succeed and show that
        // owner and grants go together.
        db().exec(QStringLiteral("DROP TRIGGER refuse ON ") + c.table);
        c.remove();
        EXPECT_EQ(count(owners), before - 1);
        EXPECT_EQ(count(grants), 0);
    }
}

TEST_F(RightManagerTest, FunctionRightsListsTheKnownRightsInTheirOrder)
{
    // The order numbers rank r2 first, then r1, then r3. FunctionRights returns the user's ids in
    // that order and drops unknown ids. For example, "r3 gone r1" gives r1, r3, and an empty
    // FunctionRight gives an empty list.
    db().exec(QStringLiteral("INSERT INTO sys_right (rightid, ordernum) VALUES ('r1', 2), ('r2', 1), ('r3', 3)"));
    struct Case {
        QString functionRight;
        QStringList ids;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("r1 r2"), {"r2", "r1"}},
        {QStringLiteral("r3 gone r1"), {"r1", "r3"}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        TUser user;
        user.FunctionRight = c.functionRight;
        EXPECT_EQ(store().FunctionRights(user), c.ids) << c.functionRight.toStdString();
    }
}

TEST_F(RightManagerTest, LoadsTheBusinessViewsOverTheModel)
{
    // The views are loaded for user 1 over the model. They must point at that same model object,
    // and each named business view must resolve to at least one table.
    auto model = meta::TStructureDBManager(db()).LoadStructure();
    const auto views = store().LoadCustomStructure(1, *model);
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(views->Structure, model.get());
    for (const char *view : {"PartyOrg", "PartyMember", "ApplyPartyMember"}) {
        const meta::TCustomBusiness *business = views->FindBusiness(QString::fromLatin1(view));
        ASSERT_NE(business, nullptr) << view;
        EXPECT_GT(business->TableCount(), 0) << view;
    }
}

TEST_F(RightManagerTest, UsersAddedAtOnceByTwoProgramsGetTheirOwnIds)
{
    // Logins differ because logins must be unique. The clerk's UserId is not used, since AddUser
    // returns the id it assigned.
    const auto user = [](const char *login) {
        TUser made = clerk();
        made.UserLog = QString::fromLatin1(login);
        return made;
    };
    int idOfA = 0;
    int idOfB = 0;
    // B takes the next id and keeps its transaction open; A's addition waits
    // for it and then takes the one after.
    TConcurrentUsers::Race(
        TestCluster::instance().settings(databaseName()), db(), [](db::Connection &) {},
        [&](db::Connection &b) { idOfB = TRightDBManager(b).AddUser(user("b")); },
        [&](db::Connection &a) { idOfA = TRightDBManager(a).AddUser(user("a")); });
    // Only user 1 exists beforehand, so B gets 2 and A, which waited, gets 3. Each login is stored
    // under its own id.
    EXPECT_EQ(idOfB, 2);
    EXPECT_EQ(idOfA, 3);
    EXPECT_EQ(store().GetUser(idOfA)->UserLog, QStringLiteral("a"));
    EXPECT_EQ(store().GetUser(idOfB)->UserLog, QStringLiteral("b"));
}

} // namespace
