// Running combined statistics tables against the server: the operator table
// with the coded-item inversion, null tests, unit scope and unit rows, the
// predefined tables' rewrites and ratio columns, failing statements, and
// the set-based run giving the same numbers as cell by cell.
#include "query/QueryFixture.h"

#include "platform/Database.h"
#include "statistics/StatRun.h"
#include "statistics/StatRunners.h"
#include "statistics/StatStore.h"

using namespace stats;

namespace {

class StatRunTest : public QueryDatabaseTest {
protected:
    void SetUp() override
    {
        QueryDatabaseTest::SetUp();
        // Statuses 2 and 3, two persons without an order number, and three
        // applicants who applied this year (one of them at most 35).
        db().exec("INSERT INTO A01 (A0000, A0101, A0104, A0159, A0160, SORTID, A0107A) VALUES "
                  "('P7', '孙八', '2', '2', '001.001', NULL, TO_CHAR(CURRENT_DATE - INTERVAL '20 years', 'YYYYMMDD')), "
                  "('P8', '周九', '1', '3', '001.002', NULL, '19600101')");
        db().exec("UPDATE A01 SET A0107A = TO_CHAR(CURRENT_DATE - INTERVAL '70 years', 'YYYYMMDD') WHERE A0000 = 'P4'");
        db().exec("INSERT INTO C01 (A0000, C0101) VALUES "
                  "('P4', TO_CHAR(CURRENT_DATE, 'YYYY') || '0101'), ('P7', TO_CHAR(CURRENT_DATE, 'YYYY') || '0101'), "
                  "('P8', TO_CHAR(CURRENT_DATE, 'YYYY') || '0101')");
    }

    TCellCondition header(const char *table, const char *field, const QString &token, const QString &value,
        bool row = false, const QString &title = {})
    {
        TCellCondition made(item(table, field));
        made.OperatorToken = token;
        made.Value = value;
        made.IsRow = row;
        made.Title = title.isEmpty() ? token + value : title;
        return made;
    }

    TStatDefinition definition(int kindIndex, std::vector<TCellCondition> headers, int id = 900)
    {
        TStatDefinition made;
        made.Record = {id, StatKinds()[size_t(kindIndex)].Text, QStringLiteral("测试表"), 0, 0, 1};
        made.Conditions = std::move(headers);
        return made;
    }

    std::vector<TStatUnit> units(const QStringList &codes) { return ReadStatUnits(db(), codes); }

    TStatResult run(
        const TStatDefinition &table, const QStringList &codes, TStatMethod method, const TConditionList &base = {})
    {
        return RunStatLayout(db(), *views, MakeStatLayout(table, *model, units(codes), base), method);
    }

    // Both runs must agree; the set-based result is returned.
    TStatResult runBoth(const TStatDefinition &table, const QStringList &codes, const TConditionList &base = {})
    {
        const TStatResult cells = run(table, codes, TStatMethod::CellByCell, base);
        const TStatResult set = run(table, codes, TStatMethod::SetBased, base);
        EXPECT_EQ(set.Cells, cells.Cells) << "set-based and cell by cell differ";
        return set;
    }
};

TEST_F(StatRunTest, OneUnitCellsFollowTheOperatorTable)
{
    // One column per case over one row without limit (sex not empty); the
    // unit is the top one, so every person of the fixture counts.
    const struct {
        const char *name;
        TCellCondition condition;
        QString expected;
    } cases[] = {
        // A greater code is a smaller value: ">" 3 counts statuses 1 and 2.
        {"coded greater", header("A01", "A0159", "> ", "3"), "2"},
        {"coded less or equal", header("A01", "A0159", "<= ", "4"), "5"}, // 4, 5, 5, 5, 6
        // The range has no inversion: 3 to 5.
        {"coded range", header("A01", "A0159", "-- ", "3&5"), "5"},
        {"coded outside", header("A01", "A0159", ">< ", "2&5"), "2"}, // 1 and 6
        {"equal", header("A01", "A0104", "= ", "2"), "3"},
        {"not equal", header("A01", "A0104", "<> ", "2"), "5"},
        {"integer empty counts NULL and 0", header("A01", "SORTID", "为空 ", ""), "2"},
        {"integer not empty", header("A01", "SORTID", "不为空 ", ""), "6"},
        {"text empty", header("A01", "A0121", "为空 ", ""), "6"}, // NULL, '', '  ', '<无>'
        {"begins with", header("A01", "A0107A", "LIKE ", "19"), "7"},
        {"date greater is not inverted", header("A01", "A0107A", "> ", "19900101"), "2"},
        {"unknown token compares equal", header("A01", "A0104", "?? ", "1"), "5"},
        {"a quote in the value stays a value", header("A01", "A0101", "= ", "x' OR '1'='1"), "1"},
    };
    std::vector<TCellCondition> headers{header("A01", "A0104", "不为空 ", "", true, QStringLiteral("全部"))};
    for (const auto &c : cases)
        headers.push_back(c.condition);
    const TStatResult result = runBoth(definition(0, headers), {"001"});
    ASSERT_EQ(result.Cells.size(), 1u);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(result.Cells[0][int(i)], cases[i].expected) << cases[i].name;
}

TEST_F(StatRunTest, OneUnitRunCountsTheUnitsSubtreeOnly)
{
    const auto table = definition(0,
        {header("A01", "A0104", "= ", "1", true, "男"), header("A01", "A0104", "= ", "2", true, "女"),
            header("A01", "A0159", "= ", "5", false, "正式"), header("A01", "A0159", "不为空 ", "", false, "全部")});
    const TStatResult whole = runBoth(table, {"001"});
    const TStatResult first = runBoth(table, {"001.001"});
    EXPECT_EQ(whole.RowTitles, QStringList({"男", "女"}));
    EXPECT_EQ(whole.ColumnTitles, QStringList({"正式", "全部"}));
    EXPECT_EQ(whole.Cells, (std::vector<QStringList>{{"2", "5"}, {"1", "3"}}));
    // 001.001: P1 (1, 5), P2 (2, 4), P6 (1, 6), P7 (2, 2).
    EXPECT_EQ(first.Cells, (std::vector<QStringList>{{"1", "2"}, {"0", "2"}}));
}

TEST_F(StatRunTest, SeveralUnitsRowsAreTheUnitsInTreeOrderAndIgnoreStoredRows)
{
    const auto table = definition(1,
        {header("A01", "A0104", "= ", "1", true, "stored row"), header("A01", "A0104", "= ", "1", false, "男"),
            header("A01", "A0104", "= ", "2", false, "女")});
    const TStatResult result = runBoth(table, {"001.002", "001", "001.001"});
    EXPECT_EQ(result.RowTitles, QStringList({"市直机关党委", "  第一支部", "  第二支部"}));
    EXPECT_EQ(result.Cells, (std::vector<QStringList>{{"5", "3"}, {"2", "2"}, {"3", "1"}}));
    // The parent's row is the sum over its subtree.
    for (int col = 0; col < 2; ++col)
        EXPECT_EQ(result.Cells[0][col].toInt(), result.Cells[1][col].toInt() + result.Cells[2][col].toInt());
}

TEST_F(StatRunTest, PersonsOfAUnitCodeWithoutItsUnitCountNowhere)
{
    // Persons whose unit code has no unit row fall out of the unit join, in
    // a run whose units share a beginning and in one whose units do not.
    db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('Z01', '另一党委', '111', '')");
    db().exec("INSERT INTO A01 (A0000, A0101, A0104, A0159, A0160) VALUES ('G1', '甲', '1', '5', '001.001.999'), "
              "('G2', '乙', '1', '5', 'Z01.999'), ('G3', '丙', '1', '5', 'Z01')");
    const auto table = definition(1, {header("A01", "A0104", "= ", "1", false, "男")});
    const struct {
        QStringList codes;
        std::vector<QStringList> men;
    } cases[] = {
        {{"001", "001.001"}, {{"5"}, {"2"}}},
        {{"001.001", "Z01"}, {{"2"}, {"1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes.join(u',').toStdString());
        EXPECT_EQ(runBoth(table, c.codes).Cells, c.men);
    }
}

TEST_F(StatRunTest, UnitRowsCountTheirSubtreeWhateverTheirCodes)
{
    // Nested chosen units, units without a shared beginning, and a code
    // that is not plain ASCII (grouped by its text instead of an index).
    db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('001.001.001', '一组', '631', '001.001'), "
              "('Z01', '另一党委', '111', ''), ('甲01', '甲党委', '111', '')");
    db().exec("INSERT INTO A01 (A0000, A0101, A0104, A0159, A0160) VALUES ('H1', '甲', '1', '5', '001.001.001'), "
              "('H2', '乙', '1', '5', 'Z01'), ('H3', '丙', '1', '5', '甲01'), ('H4', '丁', '1', '5', '甲01.001')");
    const auto table = definition(1, {header("A01", "A0104", "= ", "1", false, "男")});
    const struct {
        QStringList codes;
        std::vector<QStringList> men;
    } cases[] = {
        {{"001.001.001", "001", "001.001"}, {{"6"}, {"3"}, {"1"}}},
        {{"Z01", "001.001"}, {{"3"}, {"1"}}},
        {{"001", "甲01"}, {{"6"}, {"1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codes.join(u',').toStdString());
        EXPECT_EQ(runBoth(table, c.codes).Cells, c.men);
    }
}

TEST_F(StatRunTest, UnknownUnitIsRefusedBeforeAnythingRuns)
{
    try {
        units({"001", "009"});
        FAIL() << "no refusal";
    } catch (const db::Error &error) {
        EXPECT_EQ(error.message(), QStringLiteral("党组织009不存在！"));
    }
}

TEST_F(StatRunTest, BaseConditionsLimitEveryCell)
{
    const auto table = definition(1, {header("A01", "A0104", "= ", "1"), header("A01", "A0104", "= ", "2")});
    // Members only (status 4 or 5), written with an OR in brackets.
    const TConditionList base{makeCondition(item("A01", "A0159"), query::coEqual, "4", query::clOr, "("),
        makeCondition(item("A01", "A0159"), query::coEqual, "5", query::clAnd, "", ")")};
    const TStatResult result = runBoth(table, {"001"}, base);
    EXPECT_EQ(result.Cells, (std::vector<QStringList>{{"2", "2"}}));
    EXPECT_TRUE(SetBasedPossible(MakeStatLayout(table, *model, units({"001"}), base)));
    // An OR outside brackets cannot be taken apart: such a run goes cell by cell.
    const TConditionList open{makeCondition(item("A01", "A0159"), query::coEqual, "4", query::clOr),
        makeCondition(item("A01", "A0159"), query::coEqual, "5")};
    EXPECT_FALSE(SetBasedPossible(MakeStatLayout(table, *model, units({"001"}), open)));
    EXPECT_EQ(run(table, {"001"}, TStatMethod::SetBased, open).Cells,
        run(table, {"001"}, TStatMethod::CellByCell, open).Cells);
}

TEST_F(StatRunTest, PredefinedTablesRewriteTheirMarkers)
{
    TStatDBManager store(db(), *model);
    // 43: three applicants applied this year, one of them at most 35.
    const TStatResult young = runBoth(store.Load(kYoungApplicantsStat), {"001", "001.001", "001.002"});
    EXPECT_EQ(young.Cells, (std::vector<QStringList>{{"3", "1", "33.33%"}, {"1", "1", "100%"}, {"2", "0", "0%"}}));

    // 38: the average of the known ages; a unit without known ages shows 0.
    // A birth date without a year (empty, blanks, text) is an unknown age.
    db().exec("UPDATE A01 SET A0107A = '' WHERE A0000 IN ('P3', 'P4')");
    db().exec("UPDATE A01 SET A0107A = '  ' WHERE A0000 = 'P5'");
    db().exec("UPDATE A01 SET A0107A = '不详' WHERE A0000 = 'P8'");
    const QString year = db().scalar("SELECT TO_CHAR(CURRENT_DATE, 'YYYY')").toString();
    db().exec("INSERT INTO C02 (A0000, C0201A) VALUES ('P7', '" + year + "0301')");
    const TStatResult average = runBoth(store.Load(kAverageAgeStat), {"001", "001.002"});
    const int now = year.toInt();
    // 001: P1 1980, P2 1992, P6 1960, P7 twenty years ago; 001.002 has no known age.
    const double expected = (now - 1980 + now - 1992 + now - 1960 + 20) / 4.0;
    EXPECT_DOUBLE_EQ(average.Cells[0][0].toDouble(), std::round(expected * 100) / 100);
    EXPECT_EQ(average.Cells[0][1], "20"); // joined this year: P7
    EXPECT_EQ(average.Cells[1], QStringList({"0", "0"}));

    // 39: sums of the dues; NULL sums show 0.
    db().exec("INSERT INTO D01 (D0107, D0101, D0121, D0127) VALUES ('001.003', '第三支部', '631', '001')");
    const TStatResult dues = runBoth(store.Load(kDuesStat), {"001", "001.003"});
    EXPECT_EQ(dues.Cells, (std::vector<QStringList>{{"42.5", "15.5", "0"}, {"0", "0", "0"}}));
}

TEST_F(StatRunTest, RatiosWithAZeroDivisorKeepTheirOwnCount)
{
    TStatDBManager store(db(), *model);
    // Nobody joined this year: column 2 is 0, so column 4 stays as counted.
    const TStatResult result = runBoth(store.Load(kYoungMembersStat), {"001"});
    ASSERT_EQ(result.Cells.size(), 1u);
    EXPECT_EQ(result.Cells[0][0], "0");
    EXPECT_EQ(result.Cells[0][2], "0");
    // Column 7 = women / all with a known sex: 3 of 8.
    EXPECT_EQ(result.Cells[0][3], "8");
    EXPECT_EQ(result.Cells[0][4], "3");
    EXPECT_EQ(result.Cells[0][5], "37.5%");
}

TEST_F(StatRunTest, AFailingStatementReachesTheCallerWithTheServersMessage)
{
    auto broken = makeCondition(item("A01", "A0193"), query::coEqual, "(1/0)");
    broken->ValueType = query::cvFunction;
    const auto table = definition(1, {header("A01", "A0104", "= ", "1")});
    for (const TStatMethod method : {TStatMethod::SetBased, TStatMethod::CellByCell}) {
        try {
            run(table, {"001"}, method, {broken});
            ADD_FAILURE() << "no error";
        } catch (const db::Error &error) {
            EXPECT_TRUE(error.message().contains("division by zero")) << error.message().toStdString();
        }
    }
    // The connection is usable afterwards: the read-only transaction ended.
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_EQ(run(table, {"001"}, TStatMethod::SetBased).Cells, (std::vector<QStringList>{{"5"}}));
}

TEST_F(StatRunTest, ARunCannotWrite)
{
    // Conditions may carry SQL text (a screen's function values); one that
    // tries to change the database is refused by the read-only transaction.
    db().exec("CREATE SEQUENCE stat_probe");
    auto writing = makeCondition(item("A01", "A0101"), query::coIn, "(SELECT nextval('stat_probe')::text)");
    writing->ValueType = query::cvFunction;
    const auto table = definition(1, {header("A01", "A0104", "= ", "1")});
    for (const TStatMethod method : {TStatMethod::SetBased, TStatMethod::CellByCell}) {
        try {
            run(table, {"001"}, method, {writing});
            ADD_FAILURE() << "no error";
        } catch (const db::Error &error) {
            EXPECT_TRUE(error.message().contains("read-only")) << error.message().toStdString();
        }
    }
    EXPECT_FALSE(db().scalar("SELECT is_called FROM stat_probe").toBool());
}

} // namespace

TEST_F(StatRunTest, MoreConditionsThanOneMaskWordHolds)
{
    // 40 + 30 distinct conditions: the masks take two words.
    std::vector<TCellCondition> headers;
    for (int year = 1940; year < 1980; ++year)
        headers.push_back(header("A01", "A0107A", ">= ", QString::number(year) + "0101", true));
    for (int year = 1960; year < 1990; ++year)
        headers.push_back(header("A01", "A0107A", "<= ", QString::number(year) + "1231"));
    const TStatResult result = runBoth(definition(0, headers), {"001"});
    // Born from 1975 up to 1989: P1 1980, P3 1975, P5 1988.
    EXPECT_EQ(result.Cells[35][29], "3");
    // Born from 1940 up to 1960: P8 and P6 (1960), and P4 (seventy years ago) when before 1961.
    const int p4 = db().scalar("SELECT SUBSTR(A0107A, 1, 4) FROM A01 WHERE A0000 = 'P4'").toInt();
    EXPECT_EQ(result.Cells[0][0], QString::number(2 + (p4 >= 1940 && p4 <= 1960 ? 1 : 0)));
}

TEST_F(StatRunTest, AnIndexThatNoLongerFitsAWordStartsTheNext)
{
    // 60 overlapping lower bounds take a bit each; the 40 birth dates that
    // exclude each other share one index of six bits, which no longer fits
    // the first word.
    std::vector<TCellCondition> headers;
    for (int year = 1920; year < 1980; ++year)
        headers.push_back(header("A01", "A0107A", ">= ", QString::number(year) + "0101", true));
    for (int year = 1941; year < 1981; ++year)
        headers.push_back(header("A01", "A0107A", "= ", QString::number(year) + "0101"));
    const TStatResult result = runBoth(definition(0, headers), {"001"});
    // Born on 1 January 1960 (P6, P8) and 1980 (P1), counted from any bound
    // below; the 1980 date only from bounds up to 1980.
    EXPECT_EQ(result.Cells[0][19], "2");
    EXPECT_EQ(result.Cells[0][39], "1");
    EXPECT_EQ(result.Cells[59][39], "1");
    EXPECT_EQ(result.Cells[59][19], "0");
}

TEST_F(StatRunTest, ASetBasedRunLeavesTheSessionsSettingsAsTheyWere)
{
    // Inside the caller's transaction the run changes the planner's memory
    // and compiling for its own statements only.
    db::Transaction transaction(db());
    const QString memory = db().scalar("SELECT current_setting('work_mem')").toString();
    const QString jit = db().scalar("SELECT current_setting('jit')").toString();
    run(definition(0, {header("A01", "A0104", "= ", "1", true), header("A01", "A0159", "= ", "5")}), {"001"},
        TStatMethod::SetBased);
    EXPECT_EQ(db().scalar("SELECT current_setting('work_mem')").toString(), memory);
    EXPECT_EQ(db().scalar("SELECT current_setting('jit')").toString(), jit);
}

// One rule for dates that are not dates: an unknown date meets no comparison,
// range or pattern and counts as empty, in both runs.
TEST_F(StatRunTest, ADateThatIsNoDateIsAnUnknownDateInEveryHeader)
{
    db().exec("UPDATE A01 SET A0107A = 'abcdefgh' WHERE A0000 = 'P3'");
    db().exec("UPDATE A01 SET A0107A = '<无>' WHERE A0000 = 'P5'");
    // Birth dates now: P1 19800101, P2 19920315, P4 seventy years ago,
    // P6 19600101, P7 twenty years ago, P8 19600101; P3 and P5 unknown.
    const struct {
        const char *name;
        TCellCondition condition;
        QString expected;
    } cases[] = {
        {"born 2000 or later", header("A01", "A0107A", ">= ", "20000101"), "1"}, // P7
        {"born up to 1999", header("A01", "A0107A", "<= ", "19991231"), "5"}, // P1, P2, P4, P6, P8
        {"born in a range", header("A01", "A0107A", "-- ", "19400101&19991231"), "5"},
        {"born outside a range", header("A01", "A0107A", ">< ", "19700101&19991231"), "4"}, // P4, P6, P7, P8
        {"born on a day", header("A01", "A0107A", "= ", "abcdefgh"), "0"},
        {"born not on a day", header("A01", "A0107A", "<> ", "19800101"), "5"}, // P2, P4, P6, P7, P8
        {"a pattern", header("A01", "A0107A", "LIKE ", "ab"), "0"},
        {"empty", header("A01", "A0107A", "为空 ", ""), "2"}, // P3, P5
        {"not empty", header("A01", "A0107A", "不为空 ", ""), "6"},
    };
    std::vector<TCellCondition> headers{header("A01", "A0104", "不为空 ", "", true, QStringLiteral("全部"))};
    for (const auto &c : cases)
        headers.push_back(c.condition);
    const TStatResult result = runBoth(definition(0, headers), {"001"});
    ASSERT_EQ(result.Cells.size(), 1u);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(result.Cells[0][int(i)], cases[i].expected) << cases[i].name;

    // The shipped table of birth decades agrees: P3 is in no decade.
    const TStatResult decades = runBoth(TStatDBManager(db(), *model).Load(101), {"001.002"});
    // 001.002: P3 (man, unknown), P4 (man, seventy), P5 (woman, unknown), P8 (man, 1960).
    EXPECT_EQ(decades.Cells, (std::vector<QStringList>{{"1", "1", "0", "0"}, {"0", "0", "0", "0"}}));
}

// An "in" header holds a ready list as stored conditions write it.
TEST_F(StatRunTest, AnInHeaderTakesAReadyList)
{
    const struct {
        const char *name;
        TCellCondition condition;
        QString expected;
    } cases[] = {
        {"quoted codes", header("A01", "A0104", "in", "('1','2')"), "8"},
        {"quoted statuses", header("A01", "A0159", "IN ", "('4', '5')"), "4"}, // P1, P2, P3, P5
        {"numbers", header("A01", "A0193", "in", "(0,20)"), "2"}, // P2, P4
        {"a typed list", header("A01", "A0159", "in", "4,5"), "4"},
        {"a doubled quote inside", header("A01", "A0101", "in", "('x'' OR ''1''=''1','张三')"), "2"}, // P4, P1
        {"a comma inside quotes", header("A01", "A0101", "in", "('张三,李四')"), "0"},
    };
    std::vector<TCellCondition> headers{header("A01", "A0104", "不为空 ", "", true, QStringLiteral("全部"))};
    for (const auto &c : cases)
        headers.push_back(c.condition);
    const TStatResult result = runBoth(definition(0, headers), {"001"});
    ASSERT_EQ(result.Cells.size(), 1u);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(result.Cells[0][int(i)], cases[i].expected) << cases[i].name;
}
