// The system tables of the standard database and their fixed rows: the
// system user, enumeration texts, function menus, list columns, the root
// measure category, and the column orders that positional inserts rely on.
#include "metadata/MetadataTypes.h"
#include "platform/Database.h"
#include "rights/PasswordHash.h"
#include "support/TestCluster.h"

#include <QMap>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

// Turns text into UTF-8 bytes for gtest messages and comparisons, so Chinese text prints readably.
std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// Helpers over db(): rows gives every result row as a list of texts, and column keeps only the
// first value of each row.
class SystemTablesTest : public DatabaseTest {
protected:    std::vector<QStringList> rows(const QString &sql, const QVariantMap &params = {})
    {
        return db::rowsAsText(db(), sql, params);
    }

    QStringList column(const QString &sql, const QVariantMap &params = {})
    {
        QStringList result;
        for (const QStringList &row : rows(sql, params))
            result << row.value(0);
        return result;
    }
};

TEST_F(SystemTablesTest, SystemUserAdminLogsInWithItsDefaultPasswordInAnyCase)
{
    // The login is matched in lower case, so the lookup finds admin however its login is stored.
    db::Query query(db(), QStringLiteral("SELECT userid, username, password, ordernum, issystem "
                                         "FROM sys_operate WHERE lcase(userlog) = :name"));
    query.bind(QStringLiteral(":name"), QStringLiteral("admin")).exec();
    ASSERT_TRUE(query.next()) << "no user admin";
    // The system user has id 1 and its issystem flag set.
    EXPECT_EQ(query.value(0).toInt(), 1);
    EXPECT_EQ(utf8(query.text(1)), "系统管理员");
    EXPECT_EQ(query.value(4).toInt(), 1);
    const QString stored = query.text(2);
    // A second row would mean two users share this login in some case.
    EXPECT_FALSE(query.next()) << "more than one admin";

    struct Case {
        const char *password;
        bool accepted;
    };
    // Any case of admin is accepted; an empty password, a trailing blank or another word is not.
    const std::vector<Case> cases = {
        {"admin", true}, {"ADMIN", true}, {"Admin", true}, {"", false}, {"admin ", false}, {"password", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(verifyPassword(QString::fromUtf8(c.password), stored), c.accepted) << c.password;
}

TEST_F(SystemTablesTest, UserKeysAreEnforced)
{
    const QString insert = QStringLiteral(
        "insert into SYS_OPERATE (FUNCTIONRIGHT,UserId,UserName,PartyOrgID,UserLog,PASSWORD,ORDERNUM,ISSYSTEM)  "
        "values (:FUNCTIONRIGHT,:USERID,:USERNAME,:PartyOrgID,:USERLOG,:PASSWORD,:ORDERNUM,:ISSYSTEM)");
    // Each insert runs in its own transaction; a failing insert throws before the commit is
    // reached.
    auto add = [&](int id, const QString &login) {
        db::Transaction transaction(db());
        db::Query(db(), insert)
            .bind({{QStringLiteral(":FUNCTIONRIGHT"), QString()}, {QStringLiteral(":USERID"), id},
                   {QStringLiteral(":USERNAME"), QStringLiteral("测试")}, {QStringLiteral(":PartyOrgID"), QStringLiteral("001")},
                   {QStringLiteral(":USERLOG"), login}, {QStringLiteral(":PASSWORD"), hashPassword(QStringLiteral("x"))},
                   {QStringLiteral(":ORDERNUM"), 0}, {QStringLiteral(":ISSYSTEM"), 0}})
            .exec();
        transaction.commit();
    };
    struct Case {
        const char *what;
        int id;
        const char *login;
        bool accepted;
    };
    // The cases run in order on one database and depend on each other: id 2 exists after the first
    // case, ADMIN clashes with admin because logins are unique regardless of case, and id 3 is
    // still free afterwards because the failed insert left no row.
    const std::vector<Case> cases = {
        {"a new user", 2, "clerk", true},
        {"an existing id", 2, "other", false},
        {"the system user's id", 1, "other", false},
        {"a login differing only in case", 3, "ADMIN", false},
        {"another new user", 3, "clerk2", true},
    };
    for (const Case &c : cases) {
        // Only a db::Error counts as a refusal; its message is shown when the outcome differs from
        // the expected one.
        bool accepted = true;
        QString message;
        try {
            add(c.id, QString::fromLatin1(c.login));
        } catch (const db::Error &error) {
            accepted = false;
            message = error.message();
        }
        EXPECT_EQ(accepted, c.accepted) << c.what << " " << utf8(message);
    }
}

// Statements insert into these tables by position or read them with
// "SELECT *"; their physical column order is part of the contract.
TEST_F(SystemTablesTest, ColumnsStandInTheirFixedOrder)
{
    struct Case {
        const char *table;
        const char *columns;
    };
    const std::vector<Case> cases = {
        {"loginfo", "logtime loguser logoperate logaction logtarget logtable logtablecaption logoldvalue "
                    "lognewvalue logstatus logerrorinfo"},
        {"informationlistitem", "username tablename fieldname businesstype sortid"},
        {"sql_condition", "builderid ordernum fieldname tablename lbracket operator rbracket conditionlink value "
                          "text remarks modelflag valuetype computefield"},
        {"sql_builder", "id relationid caption type issystem relation remarks"},
        {"t_manager_measure", "measureid measurename parentid remarks condition description sqltext fromtable "
                              "iscategory maintable isstatistic sortid testselect"},
        {"sys_enum_mapping", "enumtype enum text ordernum"},
        {"sys_operate", "userid username userlog password ordernum issystem partyorgid functionright"},
        {"sys_role", "roleid rolename caption ordernum issystem"},
        {"sys_role_right", "roleid rightid righttype"},
        {"sys_user_right", "userid rightid righttype"},
        {"sys_right", "rightid ordernum"},
        {"t_function", "id title menuvisible picname parentid location visible flag sort"},
        {"t_rights_fun", "funid rights"},
    };
    for (const Case &c : cases) {
        // information_schema lists the columns in physical order through ordinal_position.
        const QStringList actual = column(
            QStringLiteral("SELECT column_name FROM information_schema.columns "
                           "WHERE table_schema = 'public' AND table_name = :table ORDER BY ordinal_position"),
            {{QStringLiteral(":table"), QString::fromLatin1(c.table)}});
        // Joined with blanks, so the comparison shows the whole order and any extra or missing
        // column at once.
        EXPECT_EQ(utf8(actual.join(u' ')), c.columns) << c.table;
    }
}

// The positional inserts as the operation log and the list settings write
// them: every value lands in its column and reads back unchanged.
TEST_F(SystemTablesTest, PositionalInsertsFillTheirColumns)
{
    struct Case {
        const char *table;
        QString insert;
        QVariantMap values;
    };
    // The values are keyed by column name without the colon; the loop below adds it when binding.
    const std::vector<Case> cases = {
        {"loginfo",
         QStringLiteral(" INSERT INTO LOGINFO VALUES( :LOGTIME, :LOGUSER, :LOGOPERATE, :LOGACTION, :LOGTARGET, "
                        ":LOGTABLE,  :LOGTABLECAPTION, :LOGOLDVALUE, :LOGNEWVALUE, :LOGSTATUS, :LOGERRORINFO) "),
         {{QStringLiteral("LOGTIME"), QStringLiteral("2024-03-05 08:09:10.123")},
          {QStringLiteral("LOGUSER"), QStringLiteral("admin")},
          {QStringLiteral("LOGOPERATE"), QStringLiteral("党员管理")},
          {QStringLiteral("LOGACTION"), QStringLiteral("停止党籍操作")},
          {QStringLiteral("LOGTARGET"), QStringLiteral("(001.001)张三")},
          {QStringLiteral("LOGTABLE"), QStringLiteral("A14/C02/C03")},
          {QStringLiteral("LOGTABLECAPTION"), QStringLiteral("与出党相关表：奖惩信息、党籍信息、组织关系信息")},
          {QStringLiteral("LOGOLDVALUE"), QStringLiteral("[性别:男][民族:汉族]")},
          {QStringLiteral("LOGNEWVALUE"), QStringLiteral("[性别:女]")},
          {QStringLiteral("LOGSTATUS"), 0},
          {QStringLiteral("LOGERRORINFO"), QString()}}},
        {"informationlistitem",
         QStringLiteral("INSERT INTO INFORMATIONLISTITEM VALUES(:USERNAME,:TABLENAME,:FIELDNAME,:BUSINESSTYPE,:SORTID)"),
         {{QStringLiteral("USERNAME"), QStringLiteral("admin")},
          {QStringLiteral("TABLENAME"), QStringLiteral("A02")},
          {QStringLiteral("FIELDNAME"), QStringLiteral("A0215")},
          {QStringLiteral("BUSINESSTYPE"), QStringLiteral("HisPartyMember")},
          {QStringLiteral("SORTID"), 12}}},
    };
    for (const Case &c : cases) {
        QVariantMap params;
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            params.insert(u':' + it.key(), it.value());
        db::Query(db(), c.insert).bind(params).exec();

        // QVariantMap keeps its keys sorted, so the alphabetically first column (LOGACTION for
        // loginfo, BUSINESSTYPE for informationlistitem) is used to find the row again.
        const QString first = c.values.firstKey();
        // Table and column names cannot be bound, so they are placed into the text; only the key
        // value is bound.
        db::Query back(db(), QStringLiteral("SELECT * FROM %1 WHERE %2 = :key").arg(QString::fromLatin1(c.table), first));
        back.bind(QStringLiteral(":key"), c.values.value(first)).exec();
        ASSERT_TRUE(back.next()) << c.table;
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            EXPECT_EQ(utf8(back.value(it.key().toLower()).toString()), utf8(it.value().toString()))
                << c.table << "." << utf8(it.key());
    }
}

// Every identifier of the program's enumerations has its screen text, in
// the enumeration's order (screens fill lists in ORDERNUM order and map
// positions back to identifiers), and no row names an unknown identifier.
TEST_F(SystemTablesTest, EnumerationTextsCoverEveryIdentifierInOrder)
{
    // Collects the names of identifiers first through last, both included, by casting each number
    // to the enumeration.
    auto names = [](auto nameOf, int first, int last) {
        QStringList result;
        for (int i = first; i <= last; ++i)
            result << nameOf(i);
        return result;
    };
    struct Case {
        const char *type;
        QStringList identifiers;
    };
    const std::vector<Case> cases = {
        {"ownerType", names([](int i) { return meta::ownerTypeName(meta::TOwnerType(i)); }, meta::otCorvane, meta::otSuper)},
        {"fieldType", names([](int i) { return meta::fieldTypeName(meta::TDBFieldType(i)); }, meta::dbftString, meta::dbftDouble)},
        // The query operators of the SQL builder, in their ordinal order.
        {"Operator", QStringLiteral("coEqual coNotEqual coGreater coGreaterEqual coLesser coLesserEqual coLeftContain "
                                    "coRightContain coContain coNull coNotNull coIn coNotIn").split(u' ')},
    };
    for (const Case &c : cases) {
        // Looked up case-insensitively ("Operator" is also asked for as "operator").
        const auto found = rows(QStringLiteral("SELECT enum, text FROM sys_enum_mapping WHERE lower(enumtype) = lower(:type) "
                                               "ORDER BY ordernum"),
                                {{QStringLiteral(":type"), QString::fromLatin1(c.type)}});
        QStringList identifiers;
        QSet<QString> texts;
        // Each text must be non-empty and used only once within its type, so no two identifiers
        // share one screen text.
        for (const QStringList &row : found) {
            identifiers << row.at(0);
            EXPECT_FALSE(row.at(1).isEmpty()) << c.type << " " << utf8(row.at(0));
            EXPECT_FALSE(texts.contains(row.at(1))) << c.type << ": text " << utf8(row.at(1)) << " used twice";
            texts.insert(row.at(1));
        }
        // The identifiers in ORDERNUM order must equal the enumeration's order exactly, with none
        // missing, extra or out of place.
        EXPECT_EQ(utf8(identifiers.join(u' ')), utf8(c.identifiers.join(u' '))) << c.type;
    }
    // Counting distinct types against the cases shows that the table holds no other enumeration.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(DISTINCT enumtype) FROM sys_enum_mapping")).toInt(), int(cases.size()));
}

// The menus as the screens load them: for each function group the loader's
// statement, then the levels built from the group down. Every loaded row
// must be reached, below a parent that gets a menu entry, and carry rights.
TEST_F(SystemTablesTest, EveryFunctionHangsInTheMenuOfItsGroup)
{
    const QStringList groups = {QStringLiteral("24"), QStringLiteral("231"), QStringLiteral("233"),
                                QStringLiteral("234"), QStringLiteral("236")};
    int loadedInAll = 0;
    for (const QString &group : groups) {
        // The LIKE pattern matches the group anywhere in ParentID, so the id-prefix check and the
        // final total catch rows picked up for the wrong group.
        const auto loaded = rows(
            QStringLiteral(" SELECT A.ID,A.Title,A.MenuVisible,A.PicName,B.Rights,A.ParentID,A.Location  "
                           "FROM T_Function A LEFT OUTER JOIN T_Rights_Fun B  ON B.FunID = A.ID  "
                           "WHERE A.ParentID LIKE '%1%' "
                           " AND A.Visible = 1 "
                           " AND A.Flag = 2 ORDER BY A.Sort ").arg(group));
        loadedInAll += int(loaded.size());
        EXPECT_FALSE(loaded.empty()) << "group " << utf8(group);
        QMap<QString, QStringList> byId;
        for (const QStringList &row : loaded) {
            byId.insert(row.at(0), row);
            EXPECT_TRUE(row.at(0).startsWith(group)) << "function " << utf8(row.at(0)) << " in group " << utf8(group);
            // A function without a rights row reads an empty value through the outer join, which
            // gives 0 and fails here.
            EXPECT_GT(row.at(4).toInt(), 0) << "function " << utf8(row.at(0)) << " has no rights";
            EXPECT_FALSE(row.at(1).isEmpty()) << "function " << utf8(row.at(0)) << " has no title";
        }
        QSet<QString> reached;
        // Walks down from the group the way the menus are built: a row is reached when its parent
        // is, and only rows with MenuVisible 1 that are not separators are descended into; the
        // reached set keeps each row from being visited twice.
        std::function<void(const QString &)> build = [&](const QString &parent) {
            for (const QStringList &row : loaded) {
                if (row.at(5) != parent || reached.contains(row.at(0)))
                    continue;
                reached.insert(row.at(0));
                const bool separator = row.at(1) == QStringLiteral("-");
                if (row.at(2).toInt() == 1 && !separator)
                    build(row.at(0));
            }
        };
        build(group);
        // A row under a hidden parent, under a separator or under a missing parent is never
        // reached and fails here.
        for (const QStringList &row : loaded)
            EXPECT_TRUE(reached.contains(row.at(0)))
                << "function " << utf8(row.at(0)) << " under " << utf8(row.at(5)) << " is never built in group " << utf8(group);
        // A separator is never a parent, nor the first or last entry of a menu.
        for (const QStringList &row : loaded) {
            if (row.at(1) != QStringLiteral("-"))
                continue;
            EXPECT_NE(row.at(5), group) << "separator " << utf8(row.at(0)) << " in the main menu";
            // Siblings come in Sort order because the loaded rows are ordered by Sort, so first
            // and last are the menu's ends.
            QStringList siblings;
            for (const QStringList &other : loaded)
                if (other.at(5) == row.at(5))
                    siblings << other.at(0);
            EXPECT_NE(siblings.first(), row.at(0)) << "separator " << utf8(row.at(0)) << " opens its menu";
            EXPECT_NE(siblings.last(), row.at(0)) << "separator " << utf8(row.at(0)) << " ends its menu";
        }
    }
    // No function lies outside the five groups, and none is loaded twice.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM t_function")).toInt(), loadedInAll);
}

// The actions the screens bind to buttons, hide or re-caption by name.
TEST_F(SystemTablesTest, ActionsNamedByTheScreensExist)
{
    // SkipEmptyParts drops any empty piece left by blanks where the literals join.
    const QStringList named = QStringLiteral(
        "23111 23172 23173 23183 23184 "         // organisation screen buttons and tree export/import
        "23331 23373 23333 23399 23344 "         // member screen
        "23671 23673 23672 23699 "               // applicant screen
        "23473 23433 "                           // historical member screen
        "241 244 245 2410 2422 2424 2426 2427 2461 2471") // system maintenance by installation kind
        .split(u' ', Qt::SkipEmptyParts);
    for (const QString &id : named) {
        const auto found = rows(QStringLiteral("SELECT f.title, r.rights FROM t_function f "
                                               "LEFT JOIN t_rights_fun r ON r.funid = f.id WHERE f.id = :id"),
                                {{QStringLiteral(":id"), id.toInt()}});
        // Each named action must exist exactly once, must not be a separator, and must carry
        // rights.
        ASSERT_EQ(found.size(), 1u) << "Action" << utf8(id);
        EXPECT_NE(found.front().at(0), QStringLiteral("-")) << "Action" << utf8(id);
        EXPECT_GT(found.front().at(1).toInt(), 0) << "Action" << utf8(id);
    }
}

TEST_F(SystemTablesTest, ListColumnsNameItemsOfTheMetadata)
{
    // The outer join leaves fieldname NULL where no metadata field matches, compared
    // case-insensitively through upper.
    const auto missing = column(QStringLiteral(
        "SELECT l.businesstype || ':' || l.tablename || '.' || l.fieldname FROM informationlistitem l "
        "LEFT JOIN os_field f ON upper(f.tablename) = upper(l.tablename) AND upper(f.fieldname) = upper(l.fieldname) "
        "WHERE f.fieldname IS NULL"));
    EXPECT_TRUE(missing.isEmpty()) << utf8(missing.join(u' '));
    // Every business type used by a list column must be a known business view.
    const auto views = column(QStringLiteral(
        "SELECT DISTINCT l.businesstype FROM informationlistitem l "
        "LEFT JOIN os_custom_business b ON b.businesstype = l.businesstype WHERE b.businesstype IS NULL"));
    EXPECT_TRUE(views.isEmpty()) << "unknown business views: " << utf8(views.join(u' '));
    // The person lists start with their fixed columns A0000, SORTID, A0160.
    for (const char *view : {"PartyMember", "ApplyPartyMember"}) {
        // Admin's first three columns by sortid are the fixed leading columns.
        const auto first = column(QStringLiteral("SELECT tablename || '.' || fieldname FROM informationlistitem "
                                                 "WHERE username = 'admin' AND businesstype = :view ORDER BY sortid LIMIT 3"),
                                  {{QStringLiteral(":view"), QString::fromLatin1(view)}});
        EXPECT_EQ(utf8(first.join(u' ')), "A01.A0000 A01.SORTID A01.A0160") << view;
    }
}

TEST_F(SystemTablesTest, MeasureTreeHasOneEditableRootCategory)
{
    // The "设定指标" mode lists the rows whose ISSTATISTIC is not '1', the
    // "查看固定指标" mode the fixed ones: each has one root category.
    const auto roots = rows(QStringLiteral("SELECT measurename, iscategory, isstatistic FROM t_manager_measure "
                                           "WHERE coalesce(parentid, '') = '' ORDER BY isstatistic"));
    // Exactly two roots: one for each mode.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(utf8(roots.front().at(0)), "统计指标");
    // The editable root is a category, so entries can be placed under it.
    EXPECT_EQ(roots.front().at(1), QStringLiteral("1"));
    EXPECT_NE(roots.front().at(2), QStringLiteral("1"));
    EXPECT_EQ(utf8(roots.back().at(0)), "固定统计指标");
    EXPECT_EQ(roots.back().at(2), QStringLiteral("1"));
}

} // namespace
