/*
 * Checks the SQL name helpers against names that could come from files or stored rows. The tests
 * show IsPlainName and PlainName accepting an ASCII letter followed by ASCII letters, digits and
 * underscores, up to 63 characters. PlainName returns an accepted name unchanged and otherwise
 * throws svc::TAppError of kind Refused, with a message that begins with the caller's label.
 * QuotedName wraps any text in double quotes and doubles inner quotes. ExistingTable adds a lookup
 * of the table on the server. The catalogue tests derive from DatabaseTest and run against the
 * test server.
 */
#include "platform/AppError.h"
#include "platform/Database.h"
#include "platform/SqlName.h"
#include "support/TestCluster.h"

namespace {

struct NameCase {
    const char *why;
    QString name;
};

// Names a package, a file or a stored row could carry that must never reach
// a statement's text.
const std::vector<NameCase> &refusedNames()
{
    // Built once on first call and shared by the tests that use it.
    static const std::vector<NameCase> cases = {
        {"empty", QString()},
        {"a digit first", QStringLiteral("1A01")},
        {"an underscore first", QStringLiteral("_A01")},
        {"a blank inside", QStringLiteral("A 01")},
        {"a blank after", QStringLiteral("A01 ")},
        {"a hyphen", QStringLiteral("A-01")},
        {"a statement after it", QStringLiteral("A01;DROP TABLE A01")},
        {"a comment", QStringLiteral("A01--")},
        {"a double quote", QStringLiteral("A\"01")},
        {"a single quote", QStringLiteral("A'01")},
        {"a dot", QStringLiteral("A01.A0101")},
        {"a bracket", QStringLiteral("A01()")},
        {"a Chinese name", QStringLiteral("党员")},
        {"a full-width letter", QStringLiteral("Ａ01")},
        {"an accented letter", QStringLiteral("é01")},
        {"a NUL character", QStringLiteral("A01") + QChar(0)},
        {"64 characters, which the server would cut", QStringLiteral("A") + QString(63, u'b')},
    };
    return cases;
}

TEST(SqlNameTest, NamesThatMustBeRefused)
{
    for (const NameCase &c : refusedNames()) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(db::IsPlainName(c.name));
        try {
            // The label 表名 is passed in so the refusal message can be checked to start with it.
            db::PlainName(c.name, QStringLiteral("表名"));
            // Reached only when PlainName returned instead of throwing.
            ADD_FAILURE() << "PlainName took the name";
        } catch (const svc::TAppError &error) {
            EXPECT_EQ(error.kind(), svc::TErrorKind::Refused);
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("表名“"))) << error.message().toStdString();
        }
    }
}

TEST(SqlNameTest, PlainNamesPassUnchanged)
{
    const QStringList plain = {QStringLiteral("A01"), QStringLiteral("a"), QStringLiteral("ZB01_x"),
        QStringLiteral("Tessaly_Admin"), QStringLiteral("A") + QString(62, u'9')};
    for (const QString &name : plain) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(db::IsPlainName(name));
        EXPECT_EQ(db::PlainName(name, QStringLiteral("表名")), name);
    }
}

TEST(SqlNameTest, AQuotedNameKeepsItsCaseAndDoublesInnerQuotes)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("A01"), QStringLiteral("\"A01\"")},
        {QStringLiteral("a b"), QStringLiteral("\"a b\"")},
        {QStringLiteral("x\"y"), QStringLiteral("\"x\"\"y\"")},
        {QStringLiteral("\""), QStringLiteral("\"\"\"\"")},
    };
    for (const auto &[name, quoted] : cases)
        EXPECT_EQ(db::QuotedName(name), quoted) << name.toStdString();
}

class SqlNameCatalogueTest : public DatabaseTest { };

// A quoted name is one name to the server, however odd: the table is found
// by it and nothing after the quote runs.
TEST_F(SqlNameCatalogueTest, AQuotedNameIsOneNameToTheServer)
{
    // Written by hand with the inner quote doubled, so the table's name really contains a quote, a
    // semicolon and a blank.
    db().exec(QStringLiteral("CREATE TABLE \"we\"\"ird; x\" (n INTEGER)"));
    db().exec(QStringLiteral("INSERT INTO \"we\"\"ird; x\" VALUES (7)"));
    // QuotedName applied to the raw name reaches the same table, so its output reads as one name
    // to the server.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT n FROM ") + db::QuotedName(QStringLiteral("we\"ird; x"))).toInt(), 7);
}

TEST_F(SqlNameCatalogueTest, ATableMustExistAndBePlain)
{
    // The server folds the unquoted zb99 to lower case; ExistingTable still finds it by ZB99 and
    // returns the name as it was given.
    db().exec(QStringLiteral("CREATE TABLE zb99 (code VARCHAR(4))"));
    EXPECT_EQ(db::ExistingTable(db(), QStringLiteral("ZB99"), QStringLiteral("代码表")), QStringLiteral("ZB99"));
    const std::vector<std::pair<QString, QString>> refused = {
        {QStringLiteral("ZB98"), QStringLiteral("代码表“ZB98”不存在")},
        {QStringLiteral("zb99;"), QStringLiteral("代码表“zb99;”不合法（只能以字母开头，由字母、数字和下划线组成），已拒绝使用")},
    };
    for (const auto &[name, message] : refused) {
        try {
            db::ExistingTable(db(), name, QStringLiteral("代码表"));
            ADD_FAILURE() << "took " << name.toStdString();
        } catch (const svc::TAppError &error) {
            EXPECT_EQ(error.kind(), svc::TErrorKind::Refused);
            EXPECT_EQ(error.message(), message);
        }
    }
}

} // namespace
