// Text read from the database that becomes SQL: expressions of computed
// items and saved function values, brackets, and the names of the model.
// Stored text that is more than it may be is refused when it is loaded, with
// a message, and nothing of it reaches the server.
#include "QueryFixture.h"

#include "metadata/Business.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "metadata/StoredText.h"
#include "metadata/StructureManager.h"
#include "query/SQLManager.h"
#include "query/SearchJob.h"

#include <QBuffer>

using namespace query;

namespace {

// ExpressionProblem checks text against a model holding one business with table A01 and three
// fields. Names outside that model, such as A02.A0101 or password, are reported.
TEST(StoredExpressionTest, ExpressionsOnlyOfNamesLiteralsOperatorsAndAllowedFunctions)
{
    meta::TOpenStructure model;
    {
        auto business = std::make_unique<meta::TBusiness>();
        business->BusinessType = QStringLiteral("A");
        auto table = std::make_unique<meta::TDBTable>();
        table->Name = QStringLiteral("A01");
        for (const char *name : {"A0101", "A0107A", "A0159"}) {
            auto field = std::make_unique<meta::TDBField>();
            field->FieldName = QString::fromLatin1(name);
            table->AddField(std::move(field));
        }
        business->AddTable(std::move(table));
        model.AddBusiness(std::move(business));
    }
    struct Case {
        const char *expression;
        // A null problem means the expression is allowed; otherwise the fragment must appear in
        // the returned message.
        const char *problem; // a part of the refusal; null: allowed
    };
    const Case cases[] = {
        {"SUBSTR(A01.A0107A,1,4)", nullptr},
        {" ('1', '6') ", nullptr},
        {"CAST(A01.A0107A AS INTEGER) + 1", nullptr},
        {"A0101 || 'it''s'", nullptr},
        {"coalesce(A0159, '') <> '6' AND A0101 IS NOT NULL", nullptr},
        {"CASE WHEN A0159 = '4' THEN 1 ELSE 0.5 END", nullptr},
        {"(A0159 IS NOT NULL) AND (A0101 <> '') OR NOT (A0159 IN ('4', '5'))", nullptr},
        {"1; DELETE FROM A01", "语句分隔符"},
        {"A0101 -- the rest", "注释"},
        {"A0101 /* x */", "注释"},
        {"(SELECT 1)", "子查询"},
        {"pg_sleep(5)", "pg_sleep"},
        {"nextval ('s')", "nextval"},
        {"\"A01\".A0101", "\""},
        {"$$x$$", "$"},
        {"A0101::text", ":"},
        {"A02.A0101", "A02.A0101"},
        {"password", "password"},
        {"'unterminated", "引号"},
    };
    // An empty result means the expression is allowed, and any text returned is the refusal
    // message.
    for (const Case &c : cases) {
        const QString problem = meta::ExpressionProblem(QString::fromUtf8(c.expression), model);
        if (!c.problem)
            EXPECT_TRUE(problem.isEmpty()) << c.expression << ": " << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << c.expression << ": " << problem.toStdString();
    }
    // IsBracketsOnly accepts only the given bracket character and spaces, so text holding a
    // condition, or the other bracket, fails.
    EXPECT_TRUE(meta::IsBracketsOnly(QStringLiteral(" (( "), u'('));
    EXPECT_FALSE(meta::IsBracketsOnly(QStringLiteral("(1=1 OR "), u'('));
    EXPECT_FALSE(meta::IsBracketsOnly(QStringLiteral(")"), u'('));
}

// SetUp saves one search holding a cvFunction value and a computed item, so each test can alter
// its stored rows and then run it by caption.
class StoredTextTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        // Any statement that runs a stored text below calls the canary.
        db().exec(QStringLiteral("CREATE SEQUENCE canary"));
        TSQLDBManager manager(db(), views.get());
        TSQLBuilder saved(views.get());
        saved.SetCaption(QStringLiteral("保存的查询"));
        auto status = std::make_shared<TSQLCondition>(item("A01", "A0159"));
        status->Operator = coIn;
        status->Value = QStringLiteral("('4', '5')");
        status->ValueType = cvFunction;
        saved.AddCondition(status);
        auto year = std::make_shared<TSQLCondition>(
            std::make_shared<TComputeSQLField>(QStringLiteral("SUBSTR(A01.A0107A,1,2)"), item("A01", "A0107A")));
        year->Value = QStringLiteral("19");
        saved.AddCondition(year);
        manager.SaveSearch(saved, QStringLiteral("PartyMember"));
    }
    // Runs the saved search through RunSearch into an in-memory buffer, ignoring progress
    // messages, and returns the output as text.
    QString search()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TSearchRequest request;
        request.Business = QStringLiteral("PartyMember");
        request.Saved = QStringLiteral("保存的查询");
        request.Columns = QStringList{QStringLiteral("A0101")};
        RunSearch(db(), request, out, [](const QString &) {});
        return QString::fromUtf8(out.data());
    }
    // is_called stays false until nextval is first called on the sequence, so true means some
    // stored text was executed.
    bool canaryCalled() { return db().scalar(QStringLiteral("SELECT is_called FROM canary")).toBool(); }
};

TEST_F(StoredTextTest, ASavedSearchHoldingArbitrarySqlIsRefusedOnLoadAndNothingRuns)
{
    // The unchanged search runs, so a later refusal comes from the change alone.
    ASSERT_FALSE(search().isEmpty()) << "the search as saved runs";
    struct Case {
        const char *name;
        const char *change; // of the stored conditions
        const char *message;
    };
    const Case cases[] = {
        {"function value", "UPDATE SQL_CONDITION SET VALUE = '(SELECT nextval(''canary''))' WHERE ORDERNUM = 1",
         "函数值"},
        {"function value leaving its brackets",
         "UPDATE SQL_CONDITION SET VALUE = '(''4'') OR nextval(''canary'') > 0 OR A0159 IN (''5'')' WHERE ORDERNUM = 1",
         "nextval"},
        {"computed item", "UPDATE SQL_CONDITION SET COMPUTEFIELD = 'nextval(''canary'')::text' WHERE ORDERNUM = 2",
         "计算项"},
        {"bracket", "UPDATE SQL_CONDITION SET LBRACKET = '(nextval(''canary'') > 0 OR ' WHERE ORDERNUM = 1", "括号"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each change is made inside a transaction that is rolled back afterwards, so the cases
        // stay independent and the saved search stays intact.
        db().exec(QStringLiteral("BEGIN"));
        db().exec(QString::fromUtf8(c.change));
        try {
            search();
            ADD_FAILURE() << "the search ran";
        } catch (const meta::TStoredTextError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << error.message().toStdString();
            EXPECT_EQ(error.kind(), svc::TErrorKind::Refused);
        }
        db().exec(QStringLiteral("ROLLBACK"));
        // In PostgreSQL a ROLLBACK does not undo nextval, so this check still sees a call made
        // inside the case.
        EXPECT_FALSE(canaryCalled());
    }
}

TEST_F(StoredTextTest, AModelWithANameOrComputedItemThatIsNoPlainTextIsNotLoaded)
{
    const char *const changes[] = {
        "UPDATE OS_FIELD SET COMPUTESQL = 'nextval(''canary'')' WHERE TABLENAME = 'A01' AND FIELDNAME = 'A0101'",
        "UPDATE OS_TABLE SET NAME = 'A98;DELETE FROM A01' WHERE NAME = 'A98'",
        "UPDATE OS_FIELD SET FIELDNAME = 'A0101,nextval(''canary'')' WHERE TABLENAME = 'A01' AND FIELDNAME = 'A0101'",
        "UPDATE OS_LOOKUP SET DISPLAYFIELD = 'CODE_NAME||nextval(''canary'')' "
        "WHERE SOURCEFIELD = (SELECT MIN(SOURCEFIELD) FROM OS_LOOKUP)",
    };
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        db().exec(QStringLiteral("BEGIN"));
        db().exec(QString::fromUtf8(change));
        // Each change puts text into a computed expression, table name, field name or lookup
        // display field that is more than plain text, and loading the model refuses it.
        EXPECT_THROW(meta::TStructureDBManager(db()).LoadStructure(), meta::TStoredTextError);
        db().exec(QStringLiteral("ROLLBACK"));
    }
    // After the rollbacks the unchanged model loads again.
    EXPECT_NO_THROW(meta::TStructureDBManager(db()).LoadStructure());
    EXPECT_FALSE(canaryCalled());
}

// The search job reads its rows in one of these.
TEST_F(StoredTextTest, AReadOnlyTransactionRefusesWritesAndCannotBeNested)
{
    {
        db::ReadOnlyTransaction readOnly(db());
        // Calling nextval changes the sequence, so a read-only transaction refuses it with
        // db::Error and the canary stays untouched.
        EXPECT_THROW(db().exec(QStringLiteral("SELECT nextval('canary')")), db::Error);
    }
    EXPECT_FALSE(canaryCalled());
    db::Transaction writing(db());
    // With a writing transaction already open, opening a read-only one throws std::logic_error.
    EXPECT_THROW(db::ReadOnlyTransaction{db()}, std::logic_error);
}

} // namespace
