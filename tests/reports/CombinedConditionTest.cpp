// Conditions of heading items: period parameters become placeholders, and
// numbers and combined conditions run down the item trees.
#include "DrawnTableSamples.h"
#include "reports/CombinedCondition.h"

#include <gtest/gtest.h>

using namespace reports;
using samples::Grouped;
using samples::HandItem;
using samples::Measure;

namespace {

// EncloseCondition leaves a blank condition empty and otherwise wraps the text unchanged, inner
// blanks kept, in parentheses, turning each period name into "?".
TEST(CombinedConditionTest, ParametersBecomePlaceholders)
{
    struct Case {
        const char *condition;
        const char *sql;
        QStringList parameters;
    };
    // Names are matched without case and stored in their canonical spelling (":rptdurationEND"
    // gives "RptDurationEnd"); each occurrence yields one entry, repeats included, in text order.
    const std::vector<Case> cases = {
        {"", "", {}},
        {"   ", "", {}},
        {" A01.A0159 = '5' ", "( A01.A0159 = '5' )", {}},
        {"C01.C0101 >= :RptDurationBegin AND C01.C0101 <= :RptDurationEnd", "(C01.C0101 >= ? AND C01.C0101 <= ?)",
            {"RptDurationBegin", "RptDurationEnd"}},
        {"C0101<=:rptdurationEND", "(C0101<=?)", {"RptDurationEnd"}},
        {"a > :RptDurationEnd OR b > :RptDurationEnd", "(a > ? OR b > ?)", {"RptDurationEnd", "RptDurationEnd"}},
        // Names inside text values stay text, so the names match the marks.
        {"A0101 = ':RptDurationEnd' AND x = :RptDurationBegin", "(A0101 = ':RptDurationEnd' AND x = ?)",
            {"RptDurationBegin"}},
        {"\"col:RptDurationEnd\" = 1", "(\"col:RptDurationEnd\" = 1)", {}},
        // Only whole names are parameters; casts keep their colons.
        {"a = :RptDurationEndX", "(a = :RptDurationEndX)", {}},
        {"a::date <= :RptDurationEnd::date", "(a::date <= ?::date)", {"RptDurationEnd"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        const TEnclosedCondition enclosed = EncloseCondition(QString::fromUtf8(c.condition));
        EXPECT_EQ(enclosed.Sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(enclosed.Parameters, c.parameters);
    }
}

TEST(CombinedConditionTest, ItemsAreNumberedInPreOrder)
{
    // A group item takes no row: it repeats the number before it.
    std::vector<TDrawItem> tree = {
        Grouped(HandItem("组", {HandItem("甲"), HandItem("乙")})),
        HandItem("丙"),
        Grouped(HandItem("外组", {Grouped(HandItem("内组", {HandItem("丁")}))})),
        HandItem("戊", {HandItem("戊一")}),
    };
    // SEQNUM counts every item in pre-order from 1; USERNUM counts only non-group items, and a
    // group takes the number before it, 0 for a leading group; every item gets the report id and
    // condition type passed in.
    NumberItems(tree, "31000100", "2");
    struct Expected {
        const TDrawItem &item;
        int seq;
        int number;
    };
    // Trace: 组 0, 甲 1, 乙 2, 丙 3, 外组 and 内组 both 3, 丁 4, 戊 5, 戊一 6.
    const std::vector<Expected> expected = {
        {tree[0], 1, 0},
        {tree[0].Children[0], 2, 1},
        {tree[0].Children[1], 3, 2},
        {tree[1], 4, 3},
        {tree[2], 5, 3},
        {tree[2].Children[0], 6, 3},
        {tree[2].Children[0].Children[0], 7, 4},
        {tree[3], 8, 5},
        {tree[3].Children[0], 9, 6},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.item.NEWNAME.toStdString());
        EXPECT_EQ(e.item.SEQNUM, e.seq);
        EXPECT_EQ(e.item.USERNUM, e.number);
        EXPECT_EQ(e.item.CONDITIONTYPE, "2");
        EXPECT_EQ(e.item.RPTID, "31000100");
    }
}

TEST(CombinedConditionTest, ConditionsCombineDownTheTree)
{
    std::vector<TDrawItem> tree = {
        Measure("党员", "A01.A0159 = '5'", "A01",
            {
                Measure("本期入党", "C02.C0201 >= :RptDurationBegin", "C02, a01",
                    {
                        // No condition of its own: counts what its parent counts.
                        Measure("其中", "", "A08", {Measure("女", "A01.A0104 = '2'", "A01")}),
                    }),
                HandItem("手添"),
            }),
        Measure("无表", "", ""),
        Measure("期末", "C03.C0304 <= :RptDurationEnd", "C03", {Measure("期初", "x >= :RptDurationBegin", "")}),
    };
    // The stored values of an item without a condition are replaced too.
    tree[0].Children[0].Children[0].SQLMUTI = "(stale)";
    // Each item's SQLMUTI is its parent's followed by " AND " and its own enclosed condition,
    // LINKMUTI its parent's tables merged with its own, PARAMETER the names joined with ";"; an
    // item without a condition takes its parent's values.
    CombineConditions(tree);

    struct Expected {
        const TDrawItem &item;
        const char *sql;
        const char *tables;
        const char *parameters;
    };
    const TDrawItem &nested = tree[0].Children[0];
    // "C02, a01" merges into "A01,C02": blanks are trimmed and a01 drops as the parent's A01; 期初
    // has no tables and keeps C03.
    const std::vector<Expected> expected = {
        {tree[0], "(A01.A0159 = '5')", "A01", ""},
        {nested, "(A01.A0159 = '5') AND (C02.C0201 >= ?)", "A01,C02", "RptDurationBegin"},
        {nested.Children[0], "(A01.A0159 = '5') AND (C02.C0201 >= ?)", "A01,C02,A08", "RptDurationBegin"},
        {nested.Children[0].Children[0], "(A01.A0159 = '5') AND (C02.C0201 >= ?) AND (A01.A0104 = '2')", "A01,C02,A08",
            "RptDurationBegin"},
        {tree[0].Children[1], "(A01.A0159 = '5')", "A01", ""},
        {tree[1], "", "", ""},
        {tree[2], "(C03.C0304 <= ?)", "C03", "RptDurationEnd"},
        {tree[2].Children[0], "(C03.C0304 <= ?) AND (x >= ?)", "C03", "RptDurationEnd;RptDurationBegin"},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.item.NEWNAME.toStdString());
        EXPECT_EQ(e.item.SQLMUTI, QString::fromUtf8(e.sql));
        EXPECT_EQ(e.item.LINKMUTI, QString::fromUtf8(e.tables));
        EXPECT_EQ(e.item.PARAMETER, QString::fromUtf8(e.parameters));
    }
}

TEST(CombinedConditionTest, TableListsMergeWithoutCase)
{
    // Merging trims names, skips empty ones and keeps the first spelling of a name met again in
    // any case, in order of first appearance.
    EXPECT_EQ(MergeTables(" A01 ,C01", "c01, A08,,A01"), "A01,C01,A08");
    EXPECT_EQ(MergeTables("", "D01"), "D01");
    // Empty lists are skipped; repeats across lists stay, since each stands for its own "?".
    EXPECT_EQ(JoinParameters({"", "RptDurationEnd", "", "RptDurationBegin;RptDurationEnd"}),
        "RptDurationEnd;RptDurationBegin;RptDurationEnd");
}

} // namespace
