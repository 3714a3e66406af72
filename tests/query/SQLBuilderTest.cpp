// Statements of the SQL builder, byte for byte, each also run on the
// standard database with the rows it must find.
#include "QueryFixture.h"

#include "metadata/DBTable.h"
#include "query/OperatorTexts.h"
#include "query/SQLBuilder.h"

#include <functional>

using namespace query;

namespace {

using Items = std::function<meta::TDBField *(const char *table, const char *field)>;

// One builder case: how to describe the query, the exact statement expected, and the rows it must
// find on the fixture.
struct StatementCase {
    const char *name;
    std::function<void(TSQLBuilder &, const Items &)> describe;
    const char *statement;
    // Columns of one row are joined by '|', as in the aggregate and code-text cases.
    QStringList rows; // in statement order when it sorts, else any order
    // These three flags go to GetSQL in this order: code texts, views, and treating '<无>' as
    // empty.
    bool codeTexts = false;
    bool views = false;
    bool noneAsEmpty = false;
    // Table the builder starts from; only the last case changes it.
    const char *mainTable = "A01";
};

// Shown by gtest in place of the whole struct when a parameterised case fails.
void PrintTo(const StatementCase &c, std::ostream *os) { *os << c.name; }


// The name list and one condition, adjusted when asked: the commonest shape
// of a case.
auto nameWhere(const char *table, const char *field, TConditionOperator op, const QString &value = {},
               std::function<void(TSQLCondition &)> adjust = {})
{
    // Captured by value, so the returned describer stays valid after nameWhere returns; `adjust`
    // reaches the single condition just added.
    return [=](TSQLBuilder &b, const Items &item) {
        b.AddField(item("A01", "A0101"));
        b.AddCondition(makeCondition(item(table, field), op, value));
        if (adjust)
            adjust(*b.Condition(0));
    };
}

// Asks for the comparison to be turned around. The cases below show it takes effect only on a
// coded item.
void reversed(TSQLCondition &c) { c.ReverseCompare = true; }

const std::vector<StatementCase> &statementCases()
{
    // The expected statements fix the builder's spacing. Text values are quoted and compared bare;
    // numeric comparisons are wrapped in parentheses with no quotes; a value " 7 " is trimmed to
    // 7. For example, A0193 <> 0 finds 10.50, 20, 5 and 7 but not NULL.
    static const std::vector<StatementCase> cases = {
        {"NoConditionNoSort", [](TSQLBuilder &b, const Items &item) { b.AddField(item("A01", "A0101")); },
         "SELECT A01.A0101 FROM A01",
         {"张三", "李四", "王五", "x' OR '1'='1", "赵六", "钱七"}},
        {"EqualText", nameWhere("A01", "A0101", coEqual, "张三"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0101  =  '张三'  ", {"张三"}},
        {"NotEqualNumber", nameWhere("A01", "A0193", coNotEqual, "0"),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0193  <> 0 ) ", {"张三", "x' OR '1'='1", "赵六", "钱七"}},
        {"GreaterNumber", nameWhere("A01", "A0193", coGreater, "7"),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0193  > 7 ) ", {"张三", "x' OR '1'='1"}},
        {"GreaterEqualText", nameWhere("A01", "A0107A", coGreaterEqual, "19880808"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0107A  >=  '19880808'  ", {"李四", "x' OR '1'='1", "赵六"}},
        {"LesserNumber", nameWhere("A01", "A0193", coLesser, " 7 "),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0193  < 7 ) ", {"李四", "赵六"}},
        {"LesserEqualNumber", nameWhere("A01", "A0193", coLesserEqual, "7"),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0193  <= 7 ) ", {"李四", "赵六", "钱七"}},
        {"LeftContain", nameWhere("A01", "A0107A", coLeftContain, "1980"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0107A  LIKE  '1980%'  ", {"张三"}},
        {"RightContain", nameWhere("A01", "A0107A", coRightContain, "0101"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0107A  LIKE  '%0101'  ", {"张三", "x' OR '1'='1", "钱七"}},
        {"Contain", nameWhere("A01", "A0101", coContain, "三"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0101  LIKE  '%三%'  ", {"张三"}},
        {"ContainOnNumberComparesText", nameWhere("A01", "A0193", coContain, "5"),
         "SELECT A01.A0101 FROM A01 WHERE CAST(A01.A0193 AS VARCHAR)  LIKE  '%5%'  ", {"张三", "赵六"}},
        {"EmptyTextValue", nameWhere("A01", "A0121", coEqual, ""),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0121  =  ''  ", {"李四"}},
        {"NullNumberMatchesZero", nameWhere("A01", "A0193", coNull),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0193  IS NULL  OR A01.A0193 = 0  ) ", {"李四", "王五"}},
        {"NullTextMatchesBlanks", nameWhere("A01", "A0121", coNull),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0121  IS NULL  OR TRIM(A01.A0121) = ''  ) ",
         {"张三", "李四", "x' OR '1'='1"}},
        {"NullTextWithNone", nameWhere("A01", "A0121", coNull),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0121  IS NULL  OR TRIM(A01.A0121) = '' OR TRIM(A01.A0121) = "
         "'<无>'   ) ",
         {"张三", "李四", "王五", "x' OR '1'='1"}, false, false, true},
        {"NotNullText", nameWhere("A01", "A0121", coNotNull),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0121  IS NOT NULL  AND TRIM(A01.A0121) <> '' AND TRIM(A01.A0121) "
         "<> '<无>'   ) ",
         {"赵六", "钱七"}},
        {"NotNullNumber", nameWhere("A01", "A0193", coNotNull),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0193  IS NOT NULL  AND A01.A0193 >0  ) ",
         {"张三", "x' OR '1'='1", "赵六", "钱七"}},
        {"InTypedList", nameWhere("A01", "A0159", coIn, "4，5"),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0159  In  ('4', '5')  ) ", {"张三", "李四", "王五", "赵六"}},
        {"InSQLList",
         nameWhere("A01", "A0159", coIn, " ('1', '6') ", [](TSQLCondition &c) { c.ValueType = cvFunction; }),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0159  In  ('1', '6')  ) ", {"x' OR '1'='1", "钱七"}},
        {"QuoteInsideAListEntry", nameWhere("A01", "A0101", coIn, "x' OR '1'='1,张三"),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0101  In  ('x'' OR ''1''=''1', '张三')  ) ", {"张三", "x' OR '1'='1"}},
        {"MarkerInsideAListEntry", nameWhere("A01", "A0101", coIn, "[[[[张三]]]],]]]]"),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0101  In  ('[[[[张三]]]]', ']]]]')  ) ", {}},
        {"NotInNumbers", nameWhere("A01", "A0193", coNotIn, "5, 20"),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0193  not in  (5, 20)  ) ", {"张三", "李四", "钱七"}},
        {"EmptyListComparesEmptyText", nameWhere("A01", "A0121", coIn, ""),
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0121  In  ('')  ) ", {"李四"}},
        {"ReversedOnCodedItem", nameWhere("A01", "A0159", coGreater, "4", reversed),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0159  <  '4'  ", {"x' OR '1'='1"}},
        {"ReverseIgnoredWithoutCode", nameWhere("A01", "A0107A", coGreater, "19950101", reversed),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0107A  >  '19950101'  ", {"x' OR '1'='1"}},
        {"OrBetweenNoneAfterLast",
         [](TSQLBuilder &b, const Items &item) {
             // The link of the last condition is never written: both are OR, yet the statement
             // ends after '李四'.
             b.AddField(item("A01", "A0101"));
             b.AddCondition(makeCondition(item("A01", "A0101"), coEqual, QStringLiteral("张三"), clOr));
             b.AddCondition(makeCondition(item("A01", "A0101"), coEqual, QStringLiteral("李四"), clOr));
         },
         "SELECT A01.A0101 FROM A01 WHERE A01.A0101  =  '张三'   OR   A01.A0101  =  '李四' ", {"张三", "李四"}},
        {"BracketsGroupOr",
         [](TSQLBuilder &b, const Items &item) {
             b.AddField(item("A01", "A0101"));
             // A bracket is written next to its condition, and the AND after the closing bracket
             // joins the status test: (张三 or 李四) with status 5 leaves only 张三.
             b.AddCondition(makeCondition(item("A01", "A0101"), coEqual, QStringLiteral("张三"), clOr, "("));
             b.AddCondition(makeCondition(item("A01", "A0101"), coEqual, QStringLiteral("李四"), clAnd, {}, ")"));
             b.AddCondition(makeCondition(item("A01", "A0159"), coEqual, QStringLiteral("5")));
         },
         "SELECT A01.A0101 FROM A01 WHERE (A01.A0101  =  '张三'   OR   A01.A0101  =  '李四' )  AND   "
         "A01.A0159  =  '5'  ",
         {"张三"}},
        {"BracketsAroundNumbers",
         [](TSQLBuilder &b, const Items &item) {
             // (A0193 > 7 or null/zero) finds P1, P4, P2 and P3; with sex 1 this keeps P1, P3 and
             // P4.
             b.AddField(item("A01", "A0101"));
             b.AddCondition(makeCondition(item("A01", "A0193"), coGreater, QStringLiteral("7"), clOr, "("));
             b.AddCondition(makeCondition(item("A01", "A0193"), coNull, {}, clAnd, {}, ")"));
             b.AddCondition(makeCondition(item("A01", "A0104"), coEqual, QStringLiteral("1")));
         },
         "SELECT A01.A0101 FROM A01 WHERE ((A01.A0193  > 7 )  OR  (A01.A0193  IS NULL  OR A01.A0193 = 0 ) )  AND "
         " A01.A0104  =  '1'  ",
         {"张三", "王五", "x' OR '1'='1"}},
        {"DistinctOverMultiRowSet",
         [](TSQLBuilder &b, const Items &item) {
             // P1 has two A08 rows, 21 and 31, so without DISTINCT the LEFT JOIN would return 张三
             // twice.
             b.SetDistinct(true);
             b.AddField(item("A01", "A0101"));
             b.AddCondition(makeCondition(item("A08", "A0801"), coIn, QStringLiteral("21,31")));
         },
         "SELECT DISTINCT A01.A0101 FROM A01 LEFT JOIN A08 on A01.A0000 = A08.A0000 WHERE (A08.A0801  In  ('21', "
         "'31')  ) ",
         {"张三"}},
        {"CountDistinct",
         [](TSQLBuilder &b, const Items &item) {
             // A08 not empty matches P1's two rows and P2's one; counting distinct A0000 gives 2.
             b.AddSQLField(std::make_shared<TAggregateSQLField>(item("A01", "A0000"), atCount, true));
             b.AddCondition(makeCondition(item("A08", "A0801"), coNotNull));
         },
         "SELECT count(distinct A01.A0000) FROM A01 LEFT JOIN A08 on A01.A0000 = A08.A0000 WHERE (A08.A0801  IS "
         "NOT NULL  AND TRIM(A08.A0801) <> '' AND TRIM(A08.A0801) <> '<无>'   ) ",
         {"2"}},
        {"Aggregates",
         [](TSQLBuilder &b, const Items &item) {
             // Over A0193: count skips the NULL, giving 5; the sum is 10.50+0+20+5+7 = 42.50; the
             // average is 8.5; the maximum 20; the minimum 0.
             for (TAggregateType type : {atCount, atSum, atAverage, atMax, atMin})
                 b.AddSQLField(std::make_shared<TAggregateSQLField>(item("A01", "A0193"), type));
         },
         "SELECT count(A01.A0193),sum(A01.A0193),avg(A01.A0193),max(A01.A0193),min(A01.A0193) FROM A01",
         {"5|42.50|8.5000000000000000|20.00|0.00"}},
        {"CodeTexts",
         [](TSQLBuilder &b, const Items &item) {
             // With code texts on, each coded field is replaced by its text through its own outer
             // join, aliased djs1, djs2 in field order. The sex code joins KZ55 and the unit code
             // joins D01 on D0107; an uncoded field such as the name stays as it is.
             b.AddField(item("A01", "A0101"));
             b.AddField(item("A01", "A0104"));
             b.AddField(item("A01", "A0160"));
             b.AddCondition(makeCondition(item("A01", "A0159"), coEqual, QStringLiteral("5")));
             b.AddSort(std::make_shared<TSQLSort>(item("A01", "A0101")));
         },
         "SELECT A01.A0101,djs1.CODE_ABR2 AS djs1djs,djs2.D0101 AS djs2djs FROM A01 left outer join KZ55 djs1 on "
         "A01.A0104=djs1.CODE left outer join D01 djs2 on A01.A0160=djs2.D0107 WHERE A01.A0159  =  '5'   ORDER BY "
         "A01.A0101 ASC ",
         {"张三|男|第一支部", "王五|男|第二支部", "赵六|女|第二支部"}, true},
        {"SortsAscendingDescending",
         [](TSQLBuilder &b, const Items &item) {
             // Unit 001.001 comes first, and inside each unit SORTID runs descending: P6, P2, P1,
             // then P5, P4, P3.
             b.AddField(item("A01", "A0101"));
             b.AddSort(std::make_shared<TSQLSort>(item("A01", "A0160")));
             b.AddSort(std::make_shared<TSQLSort>(item("A01", "SORTID"), true));
         },
         "SELECT A01.A0101 FROM A01 ORDER BY A01.A0160 ASC ,A01.SORTID DESC ",
         {"钱七", "李四", "张三", "赵六", "x' OR '1'='1", "王五"}},
        {"SortJoinsItsTable",
         [](TSQLBuilder &b, const Items &item) {
             // The sort's table must be joined as well; the condition here also needs C02. Birth
             // dates 20100701, 20050101 and 20000701 give 李四, 赵六, 张三.
             b.AddField(item("A01", "A0101"));
             b.AddCondition(makeCondition(item("C02", "C0201A"), coNotNull));
             b.AddSort(std::make_shared<TSQLSort>(item("C02", "C0201A"), true));
         },
         "SELECT A01.A0101 FROM A01 LEFT JOIN C02 on A01.A0000 = C02.A0000 WHERE (C02.C0201A  IS NOT NULL  AND "
         "TRIM(C02.C0201A) <> '' AND TRIM(C02.C0201A) <> '<无>'   )  ORDER BY C02.C0201A DESC ",
         {"李四", "赵六", "张三"}},
        {"ComputedLeftSide",
         [](TSQLBuilder &b, const Items &item) {
             b.AddField(item("A01", "A0101"));
             // A computed field on the left side is written as its expression, and the value is
             // compared as text.
             b.AddCondition(std::make_shared<TSQLCondition>(
                 std::make_shared<TComputeSQLField>(QStringLiteral("SUBSTR(A01.A0107A,1,4)"), item("A01", "A0107A"))));
             b.Condition(0)->Value = QStringLiteral("1980");
         },
         "SELECT A01.A0101 FROM A01 WHERE SUBSTR(A01.A0107A,1,4)  =  '1980'  ", {"张三"}},
        {"QuoteInValueStaysText", nameWhere("A01", "A0101", coEqual, "x' OR '1'='1"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0101  =  'x'' OR ''1''=''1'  ", {"x' OR '1'='1"}},
        {"QuoteInContainValue", nameWhere("A01", "A0101", coContain, "' OR '"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0101  LIKE  '%'' OR ''%'  ", {"x' OR '1'='1"}},
        // A backslash stands for itself in LIKE (PostgreSQL's escape character,
        // doubled); "%" and "_" keep their meaning unless taken literally.
        {"BackslashInContainIsDoubled", nameWhere("A01", "A0121", coContain, "\\"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0121  LIKE  '%\\\\%'  ", {}},
        {"TrailingBackslashInLeftContain", nameWhere("A01", "A0101", coLeftContain, "x\\"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0101  LIKE  'x\\\\%'  ", {}},
        {"BackslashInEqualAsTyped", nameWhere("A01", "A0101", coEqual, "x\\"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0101  =  'x\\'  ", {}},
        {"PercentMatchesAnyText", nameWhere("A01", "A0107A", coContain, "%"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0107A  LIKE  '%%%'  ",
         {"张三", "李四", "王五", "x' OR '1'='1", "赵六", "钱七"}},
        {"LiteralPatternMatchesPercentItself",
         nameWhere("A01", "A0107A", coContain, "%_\\", [](TSQLCondition &c) { c.LiteralPattern = true; }),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0107A  LIKE  '%\\%\\_\\\\%'  ", {}},
        {"ViewsRewriteTablesNotValues", nameWhere("A02", "A0217", coEqual, "a02 secretary"),
         "SELECT A01.A0101 FROM A01 LEFT JOIN VWA02 ON A01.A0000 = VWA02.A0000 WHERE VWA02.A0217  =  'a02 "
         "secretary'",
         {"张三"}, false, true},
        {"ViewsKeepLiteralCase", nameWhere("A01", "A0121", coLeftContain, "abc"),
         "SELECT A01.A0101 FROM A01 WHERE A01.A0121  LIKE  'abc%'", {"赵六"}, false, true},
        {"ViewsKeepPlaceholderAndListLiterals", nameWhere("A02", "A0217", coIn, "a02 secretary,x"),
         "SELECT A01.A0101 FROM A01 LEFT JOIN VWA02 ON A01.A0000 = VWA02.A0000 WHERE (VWA02.A0217  IN  ('a02 "
         "secretary', 'x')  )",
         {"张三"}, false, true},
        {"ViewsRewriteTableAtEnd", [](TSQLBuilder &b, const Items &item) { b.AddField(item("A02", "A0217")); },
         "SELECT VWA02.A0217 FROM VWA02", {"a02 secretary", "A02 SECRETARY"}, false, true, false, "A02"},
    };
    // Built once and kept for the whole run, since the instantiation reads it when the tests are
    // registered.
    return cases;
}

// The case name becomes the test name, so every name must be unique and usable as a gtest name.
std::string caseName(const ::testing::TestParamInfo<StatementCase> &info) { return info.param.name; }

class StatementTest : public QueryDatabaseTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(StatementTest, TextAndRows)
{
    const StatementCase &c = GetParam();
    TSQLBuilder b = builder(c.mainTable);
    // Items are looked up through the fixture, so a misspelled item in a case fails with its table
    // and field named.
    c.describe(b, [this](const char *table, const char *field) { return item(table, field); });
    const QString statement = b.GetSQL(c.codeTexts, c.views, c.noneAsEmpty);
    EXPECT_EQ(statement, QString::fromUtf8(c.statement));

    QStringList found = rows(statement);
    QStringList expected = c.rows;
    // Rows are compared in order only when the statement sorts; otherwise both lists are sorted
    // first.
    if (!statement.contains(QLatin1String("ORDER BY"))) {
        found.sort();
        expected.sort();
    }
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Builder, StatementTest, ::testing::ValuesIn(statementCases()), caseName);

using BuilderTest = QueryDatabaseTest;

TEST_F(BuilderTest, WhereTextKeepsMarkersAroundLiterals)
{
    // WhereText keeps each literal between [[[[ and ]]]] markers, while the statement and
    // PlainWhereText have them removed.
    TSQLBuilder b = builder();
    b.AddField(item("A01", "A0101"));
    b.AddCondition(makeCondition(item("A01", "A0101"), coContain, QStringLiteral("三")));
    const QString statement = b.GetSQL(false, false, false);
    EXPECT_TRUE(b.WhereText().contains(QStringLiteral("LIKE  '[[[[%三%]]]]'"))) << b.WhereText().toStdString();
    EXPECT_TRUE(statement.contains(QStringLiteral("'%三%'")));
    EXPECT_EQ(b.PlainWhereText(), QStringLiteral("A01.A0101  LIKE  '%三%'  "));
    // Building works on copies, so the held condition's ProtectedValue stays empty.
    EXPECT_TRUE(b.Condition(0)->ProtectedValue.isEmpty()) << "the build does not write into the conditions held";
}

TEST_F(BuilderTest, MarkersTypedAsValueSurvive)
{
    // Marker text typed by the user must pass through unchanged and must not be taken for the
    // builder's own markers.
    for (const QString &value : {QStringLiteral("[[[["), QStringLiteral("]]]]"), QStringLiteral("[[[[x]]]]")}) {
        TSQLBuilder b = builder();
        b.AddField(item("A01", "A0101"));
        b.AddCondition(makeCondition(item("A01", "A0121"), coEqual, value));
        for (bool views : {false, true}) {
            const QString statement = b.GetSQL(false, views, false);
            // Two endings are accepted because builds with views drop the trailing blanks that
            // plain builds keep, as the view cases show.
            EXPECT_TRUE(statement.endsWith(QStringLiteral("=  '") + value + u'\'')
                        || statement.endsWith(QStringLiteral("=  '") + value + QStringLiteral("'  ")))
                << statement.toStdString();
            EXPECT_EQ(b.PlainWhereText(), QStringLiteral("A01.A0121  =  '") + value + QStringLiteral("'  "));
        }
    }
}

TEST_F(BuilderTest, ValuesANumericItemCannotTakeAreRefused)
{
    const struct {
        TConditionOperator op;
        const char *value;
    } refused[] = {{coEqual, "abc"}, {coGreater, "5 OR 1=1"}, {coEqual, ""}, {coIn, "1,x"}, {coContain, "5%"}};
    for (const auto &r : refused) {
        TSQLBuilder b = builder();
        b.AddField(item("A01", "A0101"));
        b.AddCondition(makeCondition(item("A01", "A0193"), r.op, QString::fromUtf8(r.value)));
        // The problem is reported on the condition before any build, and the build then throws
        // TSQLBuildError rather than producing SQL.
        EXPECT_FALSE(b.Condition(0)->ValueProblem().isEmpty()) << r.value;
        EXPECT_THROW(b.GetSQL(false, false, false), TSQLBuildError) << r.value;
    }
    TSQLBuilder b = builder();
    // A list given as raw SQL that is only blanks is also refused, though the item A0159 is a
    // text.
    auto emptyList = makeCondition(item("A01", "A0159"), coIn, QStringLiteral("  "));
    emptyList->ValueType = cvFunction;
    b.AddCondition(emptyList);
    EXPECT_THROW(b.GetSQL(false, false, false), TSQLBuildError);
}

TEST_F(BuilderTest, ConditionTextReadsInChinese)
{
    TSQLBuilder b = builder();
    b.AddCondition(makeCondition(item("A01", "A0101"), coEqual, QStringLiteral("张三"), clOr, "("));
    auto coded = makeCondition(item("A01", "A0104"), coNotEqual, QStringLiteral("1"), clAnd, {}, ")");
    coded->DisplayValue = QStringLiteral("男");
    b.AddCondition(coded);
    auto computed = std::make_shared<TSQLCondition>(
        std::make_shared<TComputeSQLField>(QStringLiteral("SUBSTR(A01.A0107A,1,4)"), item("A01", "A0107A")));
    computed->SQLField->Caption = QStringLiteral("出生年份");
    computed->Operator = coNull;
    b.AddCondition(computed);
    // The readable text uses the captions and the display value, wraps the links as .或者. and .并且.,
    // and still writes a link after the last condition.
    EXPECT_EQ(b.GetConditionText(TOperatorTexts::Load(db())),
              QStringLiteral("(姓名 等于 张三 .或者. 性别 不等于 男) .并且. 出生年份 为空  .并且. "));
}

TEST_F(BuilderTest, PartsOfTheLastBuild)
{
    TSQLBuilder b = builder();
    b.AddField(item("A01", "A0101"));
    b.AddField(item("A01", "A0107A"));
    b.AddSQLField(std::make_shared<TComputeSQLField>(QStringLiteral("1")));
    b.AddCondition(makeCondition(item("A08", "A0801"), coEqual, QStringLiteral("21")));
    b.AddSort(std::make_shared<TSQLSort>(item("C02", "C0201A")));
    b.GetSQL(false, false, false);
    // The table list starts with the main table, then adds the tables met in conditions and sorts,
    // in that order.
    EXPECT_EQ(b.GetTableList(), QStringLiteral("A01,A08,C02"));
    // The simple select leaves out the computed field "1", which SelectText includes.
    EXPECT_EQ(b.GetSimpleSelect(), QStringLiteral("SELECT A01.A0101,A01.A0107A"));
    EXPECT_EQ(b.SelectText(), QStringLiteral("A01.A0101,A01.A0107A,1"));
    EXPECT_EQ(b.FromText(), QStringLiteral("A01 LEFT JOIN A08 on A01.A0000 = A08.A0000 LEFT JOIN C02 on "
                                           "A01.A0000 = C02.A0000"));

    // A clone is a copy; its changes and its build do not change this one.
    TSQLBuilder clone = b.Clone();
    // The clone no longer uses A08, so its table list drops that table while the original keeps
    // it.
    clone.ClearConditions();
    clone.GetSQL(false, false, false);
    EXPECT_EQ(b.ConditionCount(), 1);
    EXPECT_EQ(clone.GetTableList(), QStringLiteral("A01,C02"));
    EXPECT_EQ(b.GetTableList(), QStringLiteral("A01,A08,C02"));
}

TEST_F(BuilderTest, ABuilderIsAValueThatBuildingDoesNotChange)
{
    TSQLBuilder screen = builder();
    screen.AddField(item("A01", "A0101"));
    screen.AddSQLField(std::make_shared<TComputeSQLField>(QStringLiteral("SUBSTR(A01.A0107A,1,4)"), item("A01", "A0107A")));
    screen.AddCondition(makeCondition(item("A01", "A0101"), coNull));
    screen.AddCondition(makeCondition(item("A01", "A0104"), coGreater, QStringLiteral("1")));
    screen.AddSort(std::make_shared<TSQLSort>(item("A01", "A0101")));
    const QString plain = screen.GetSQL(false, false, false);

    // A build with the flag leaves no trace in the conditions held.
    const QString withNone = screen.GetSQL(false, false, true);
    // The flag changes only that one build; the conditions held keep TreatNoneAsEmpty off, and a
    // later plain build is identical.
    EXPECT_NE(withNone, plain);
    EXPECT_FALSE(screen.Condition(0)->TreatNoneAsEmpty);
    EXPECT_EQ(screen.GetSQL(false, false, false), plain);

    // Whatever another screen does to its copy stays there.
    struct Change {
        const char *name;
        std::function<void(TSQLBuilder &)> apply;
    };
    // Each change reaches into a different part of the clone: a condition's flag or value, a
    // computed field's expression, a sort, or the whole builder assigned over. None of them may
    // show in the original.
    const Change changes[] = {
        {"condition flag", [](TSQLBuilder &b) { b.Condition(1)->ReverseCompare = true; }},
        {"condition value", [](TSQLBuilder &b) { b.Condition(1)->Value = QStringLiteral("2"); }},
        {"computed expression",
         [](TSQLBuilder &b) { static_cast<TComputeSQLField *>(b.Field(1))->Expression = QStringLiteral("1"); }},
        {"sort direction", [](TSQLBuilder &b) { b.Sort(0)->Descending = true; }},
        {"assigned over", [&](TSQLBuilder &b) { b = screen; b.Condition(0)->Operator = coNotNull; }},
    };
    for (const Change &change : changes) {
        TSQLBuilder other = screen.Clone();
        change.apply(other);
        EXPECT_NE(other.GetSQL(false, false, false), plain) << change.name;
        EXPECT_EQ(screen.GetSQL(false, false, false), plain) << change.name;
    }
}

TEST_F(BuilderTest, ConditionsMoveInsertAndDelete)
{
    TSQLBuilder b = builder();
    std::vector<std::shared_ptr<TSQLCondition>> made;
    for (const char *value : {"a", "b", "c"})
        made.push_back(makeCondition(item("A01", "A0101"), coEqual, QString::fromLatin1(value)));
    for (const auto &c : made)
        b.AddCondition(c);
    const auto values = [&] {
        QString text;
        for (int i = 0; i < b.ConditionCount(); ++i)
            text += b.Condition(i)->Value;
        return text;
    };
    // The move takes out the condition at 0 and puts it at 2: abc becomes bca, and moving 2 to 0
    // restores abc.
    b.MoveCondition(0, 2);
    EXPECT_EQ(values(), QStringLiteral("bca"));
    b.MoveCondition(2, 0);
    EXPECT_EQ(values(), QStringLiteral("abc"));
    b.InsertCondition(1, makeCondition(item("A01", "A0101"), coEqual, QStringLiteral("x")));
    EXPECT_EQ(values(), QStringLiteral("axbc"));
    b.DeleteCondition(3);
    // Index 7 is beyond the three conditions, and the expected values show the call leaves them
    // unchanged.
    b.DeleteCondition(7);
    EXPECT_EQ(values(), QStringLiteral("axb"));
    // A null result for an unknown field, an unknown table, or a field that is not in the named
    // table. Names in lower case are accepted, as the next call shows.
    EXPECT_EQ(b.AddFieldByName(QStringLiteral("A01"), QStringLiteral("A0199")), nullptr);
    EXPECT_EQ(b.AddFieldByName(QStringLiteral("A99"), QStringLiteral("A0101")), nullptr);
    EXPECT_EQ(b.AddFieldByName(QStringLiteral("A02"), QStringLiteral("A0101")), nullptr);
    ASSERT_NE(b.AddFieldByName(QStringLiteral("a01"), QStringLiteral("a0104")), nullptr);
    // The builder had no fields yet, so the added field gets index 0 and can be found again by its
    // field name.
    EXPECT_EQ(b.Field(0)->Index, 0);
    EXPECT_EQ(b.FindField(u"A0104"), b.Field(0));
}

} // namespace
