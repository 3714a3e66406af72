// The date rules and character checks of the records, case by case.
#include "rules/CharacterChecks.h"
#include "rules/DateCheck.h"
#include "rules/ValueRules.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

const QDate kToday(2024, 6, 15);

struct DateCase {
    const char *item;
    const char *value;
    bool valid;
};

TEST(RulesDateTest, ItemDateCheck)
{
    const DateCase cases[] = {
        {"A0134", "", true},
        {"A0134", "<无>", true},
        {"A0134", "x<无>", false},          // the marker only as the whole value
        {"A0134", "abc", false},
        {"A0134", "2001", false},           // four characters
        {"A0134", "2001011", false},        // seven
        {"A0134", "200113", false},         // month 13
        {"A0134", "200100", false},
        {"A0134", "200112", true},
        {"A0134", "20010229", false},       // not a leap year
        {"A0134", "20000229", true},
        {"A0134", "20010132", false},
        {"A0134", "18891231", false},
        {"A0134", "18900101", true},
        {"A0134", "20240615", true},        // today
        {"A0134", "20240616", false},       // tomorrow
        {"A0134", "202406", true},
        {"A0134", "202501", false},         // next year
        {"D0177", "20290101", true},        // term end may lie ahead
        {"A0634", "20270616", true},
        {"a0634", "202706", true},
        {"D0177", "18891231", false},
        {"C0201A", "19201231", false},      // joined before the party existed
        {"C0201A", "19210101", true},
        {"C0201A", "192012", false},
        {"A0134", "２００１０１", false},    // full-width digits are no number
    };
    for (const DateCase &c : cases)
        EXPECT_EQ(IsValidItemDate(QString::fromUtf8(c.item), QString::fromUtf8(c.value), kToday), c.valid)
            << c.item << " " << c.value;
}

struct LimitCase {
    const char *value;
    bool passes;
};

TEST(RulesDateTest, YearLimit)
{
    const LimitCase cases[] = {
        {"", true}, {"<无>", true}, {"20241231", true}, {"202412", true}, {"20250101", false},
        {"202501", false}, {"2025", false}, {"99999999", false}, {"ab", false}, {"2o240101", false},
    };
    for (const LimitCase &c : cases) {
        const QString message = YearLimitMessage(QString::fromUtf8(c.value), QStringLiteral("入学日期"), kToday);
        EXPECT_EQ(message.isEmpty(), c.passes) << c.value;
        if (!c.passes) {
            EXPECT_EQ(message, QStringLiteral("\"入学日期\" 超过当前系统年份加1年！"));
        }
    }
}

TEST(RulesDateTest, CompareWithDayUsesTheTextsPrecision)
{
    EXPECT_EQ(CompareWithDay("192107", "19210701"), 0);
    EXPECT_LT(CompareWithDay("192106", "19210701"), 0);
    EXPECT_LT(CompareWithDay("19210630", "19210701"), 0);
    EXPECT_GT(CompareWithDay("19210702", "19210701"), 0);
    EXPECT_EQ(DayOfText("200103"), QDate(2001, 3, 15));
    EXPECT_FALSE(DayOfText("20010230").isValid());
    EXPECT_FALSE(DayOfText("<无>").isValid());
}

struct ProbationCase {
    const char *joined;
    const char *fullMember;
    bool passes;
};

TEST(RulesDateTest, ProbationPeriod)
{
    const ProbationCase cases[] = {
        {"20010101", "20020101", true},   // 365 days
        {"20010101", "20011231", false},  // 364
        {"20010101", "20021231", true},   // 729
        {"20000101", "20011231", true},   // 730 over a leap year
        {"20010101", "20030102", false},  // 731
        {"200101", "200201", true},       // months count as their 15th
        {"20010101", "20010101", false},
        {"20020101", "20010101", false},
        {"20010101", "2002013x", false},  // no date: refused, not raised
    };
    for (const ProbationCase &c : cases)
        EXPECT_EQ(PassesProbation(QString::fromUtf8(c.joined), QString::fromUtf8(c.fullMember)), c.passes)
            << c.joined << " " << c.fullMember;

    const std::pair<const char *, bool> windows[] = {
        {"19210701", true}, {"19230609", true}, {"19230610", false}, {"19270426", false}, {"19300101", true},
        {"19450422", true}, {"196904", true},   {"19771231", false}, {"20010101", false},
    };
    for (const auto &[joined, free] : windows)
        EXPECT_EQ(JoinedWithoutProbation(QString::fromLatin1(joined)), free) << joined;
}

struct CharacterCase {
    const char *check;
    bool (*test)(const QString &);
    const char *text;
    bool passes;
};

TEST(RulesDateTest, CharacterChecks)
{
    const CharacterCase cases[] = {
        {"phone", IsPhoneText, "(010)-65123456", true},
        {"phone", IsPhoneText, "", true},
        {"phone", IsPhoneText, "(010) 65123456", false},
        {"phone", IsPhoneText, "010/6512", false},
        {"id text", IsIdNumberText, "11010519491231002x", true},
        {"id text", IsIdNumberText, "11010519491231002X", true},
        {"id text", IsIdNumberText, "11010519491231002Y", false},
        {"id length", IsIdNumberLength, "110105491231002", true},
        {"id length", IsIdNumberLength, " 11010519491231002x ", true},
        {"id length", IsIdNumberLength, "1101051949123100", false},
        {"postal", IsPostalCode, "100010", true},
        {"postal", IsPostalCode, "10001a", false},
        {"postal length", IsPostalCodeLength, "10001a", true},
        {"postal length", IsPostalCodeLength, "1000101", false},
    };
    for (const CharacterCase &c : cases)
        EXPECT_EQ(c.test(QString::fromUtf8(c.text)), c.passes) << c.check << " " << c.text;
}

} // namespace
