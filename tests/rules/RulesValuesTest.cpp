// How the rules read record values, and the "ITEM=VALUE" notation of the
// administration tool.
#include "rules/RuleValues.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

TEST(RulesValuesTest, ValueMapReadsTrimmedTextByAnyCase)
{
    // The key is stored lower-case and the value padded with blanks. The upper-case lookups below
    // still find it and return the trimmed text.
    TRuleValueMap values({{"a0101", QStringLiteral(" 张三 ")}, {"A0184", QVariant()}});
    EXPECT_EQ(values.Text("A0101"), QStringLiteral("张三"));
    EXPECT_TRUE(values.Has("A0184"));
    // A present null value reads as empty text, while Has still reports the item as present.
    EXPECT_EQ(values.Text("A0184"), QString());
    EXPECT_FALSE(values.Has("A0124"));
    EXPECT_EQ(values.Text("A0124"), QString());
}

TEST(RulesValuesTest, Assignments)
{
    const struct {
        QStringList texts;
        bool ok;
        QString bad;
        QVariantMap parsed;
    } cases[] = {
        {{"a0101=张三", "A0184="}, true, {}, {{"A0101", "张三"}, {"A0184", ""}}},
        {{"C0231=2=1"}, true, {}, {{"C0231", "2=1"}}},
        {{"A0101=x", "A0184"}, false, "A0184", {}},
        {{"=x"}, false, "=x", {}},
    };
    // Only the first '=' splits a text, so "C0231=2=1" keeps "2=1" as its value. A text without
    // '=' or with an empty name fails and is returned in bad. parsed is compared only on success,
    // where names come back upper-cased.
    for (const auto &c : cases) {
        QVariantMap parsed;
        QString bad;
        EXPECT_EQ(ParseAssignments(c.texts, parsed, &bad), c.ok) << c.texts.join(' ').toStdString();
        EXPECT_EQ(bad, c.bad);
        if (c.ok) {
            EXPECT_EQ(parsed, c.parsed);
        }
    }
}

} // namespace
