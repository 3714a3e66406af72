// Finding the entry a user means by what they typed, and narrowed copies.
#include "codes/CodeList.h"

#include <gtest/gtest.h>

using namespace codes;

namespace {

TCodeList sampleList()
{
    TCodeList list;
    const TCodeItem items[] = {
        {"01", "汉族", "hz", "", "1"},     {"02", "蒙古族", "mgz", "", "1"}, {"03", "回族", "hz", "", "1"},
        {"1a", "大学本科", "dxbk", "", "1"}, {"10", "哈尼族", "hnz", "", "1"}, {"HZ", "其他", "qt", "", "1"},
    };
    for (const TCodeItem &item : items)
        list.Append(item);
    return list;
}

TEST(CodeListTest, TypedTextFindsTheEntryMeant)
{
    struct Case {
        const char *typed;
        const char *code; // "" when nothing fits
    };
    const Case cases[] = {
        {"02", "02"},       // exact code
        {"1A", "1a"},       // codes compare without case
        {"回族", "03"},     // exact name
        {"mgz", "02"},      // exact initials
        {"MG", "02"},       // initials prefix, any case
        {"hz", "HZ"},       // an exact code beats two exact spellings
        {"hn", "10"},       // spelling prefix
        {"1", "1a"},        // code prefix beats name prefix, first in list order
        {"蒙", "02"},       // name prefix
        {"本科", "1a"},     // name contains
        {" 汉族 ", "01"},   // blanks around the text
        {"xyz", ""},
        {"", ""},
    };
    const TCodeList list = sampleList();
    for (const Case &c : cases) {
        const int row = list.FindTyped(QString::fromUtf8(c.typed));
        EXPECT_EQ(row < 0 ? std::string() : list.At(row).Code.toStdString(), c.code) << c.typed;
    }
}

TEST(CodeListTest, TheBestMatchesOfTypedTextAreAllFound)
{
    TCodeList list;
    list.Append({"01", QStringLiteral("汉族"), "HZ", {}, {}});
    list.Append({"03", QStringLiteral("回族"), "HZ", {}, {}});
    list.Append({"38", QStringLiteral("锡伯族"), "XBZ", {}, {}});
    const struct {
        const char *typed;
        std::vector<int> rows;
    } cases[] = {{"hz", {0, 1}}, {"03", {1}}, {"x", {2}}, {"族", {0, 1, 2}}, {"xyzq", {}}, {"", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(list.MatchesOfTyped(QString::fromUtf8(c.typed)), c.rows) << c.typed;
}

TEST(CodeListTest, FilteredCopyKeepsOrderAndLeavesTheSourceAlone)
{
    const TCodeList list = sampleList();
    const TCodeList narrowed = list.Filtered({"10", "01", "zz"});
    ASSERT_EQ(narrowed.Count(), 2);
    EXPECT_EQ(narrowed.At(0).Code, "01");
    EXPECT_EQ(narrowed.At(1).Code, "10");
    EXPECT_EQ(narrowed.IndexOf("10"), 1);
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.TextOf("10"), QStringLiteral("哈尼族"));
    EXPECT_EQ(list.TextOf("99"), QString());
}

TEST(CodeListTest, TheFirstEntryOfACodeWins)
{
    TCodeList list;
    list.Append({"1", "first", "", "", ""});
    list.Append({"1", "second", "", "", ""});
    EXPECT_EQ(list.IndexOf("1"), 0);
    EXPECT_EQ(list.TextOf("1"), "first");
}

} // namespace
