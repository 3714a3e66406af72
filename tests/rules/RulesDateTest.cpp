// The date rules and character checks of the records, case by case.
#include "rules/CharacterChecks.h"
#include "rules/DateCheck.h"
#include "rules/ValueRules.h"
#include "platform/DateText.h"

#include <gtest/gtest.h>

using namespace records;

namespace {

const QDate kToday(2024, 6, 15);

// The three date checks side by side, so that where they differ it shows:
// the plain check of the shared services (entry fields without an item's
// rules), the item-aware check of a saved record (here of an ordinary item)
// and the year limit.
TEST(RulesDateTest, TheDateChecksSideBySide)
{
    const struct {
        const char *value;
        bool plain, item, yearLimit;
    } cases[] = {
        {"", true, true, true},
        {"<无>", true, true, true},
        // The plain check takes any text holding the marker; a record only
        // the marker itself.
        {"日期<无>", true, false, false},
        {"无", false, false, false},
        {"abc", false, false, false},
        {"2005-01", false, false, true},
        {"2001", false, false, true},
        {"20050", false, false, true},
        {"2001011", false, false, true},
        {"200112", true, true, true},
        {"200113", false, false, true},
        {"200100", false, false, true},
        {"20010229", false, false, true}, // not a leap year
        {"20000229", true, true, true},
        {"19000229", false, false, true},
        {"20010132", false, false, true},
        {"20010431", false, false, true},
        {"18891231", false, false, true},
        {"188912", false, false, true},
        {"18900101", true, true, true},
        {"189001", true, true, true},
        {"202406", true, true, true}, // this month
        {"20240615", true, true, true}, // today
        // A day later this month: the plain check looks at the month only.
        {"20240616", true, false, true},
        // Next month: a record checks a month against the year only.
        {"202407", false, true, true},
        {"20241231", false, false, true},
        {"202501", false, false, false}, // next year
        {"20250101", false, false, false},
        {"99999999", false, false, false},
        {"2o240101", false, false, false},
        // Digits are ASCII digits only, with nothing around them.
        {"２００１０１", false, false, false},
        {"+20501", false, false, false},
        {" 200501", false, false, false},
        {"2005.1", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromUtf8(c.value);
        EXPECT_EQ(svc::IsValidMonthOrDate(value, kToday), c.plain);
        EXPECT_EQ(IsValidItemDate(QStringLiteral("A0134"), value, kToday), c.item);
        EXPECT_EQ(PassesYearLimit(value, kToday), c.yearLimit);
    }
    EXPECT_EQ(YearLimitMessage(QStringLiteral("20250101"), QStringLiteral("入学日期"), kToday),
        QStringLiteral("\"入学日期\" 超过当前系统年份加1年！"));
    EXPECT_EQ(YearLimitMessage(QStringLiteral("20241231"), QStringLiteral("入学日期"), kToday), QString());
}

// Items whose dates may lie ahead, or not before the party existed.
TEST(RulesDateTest, ItemsWithTheirOwnDateRange)
{
    const struct {
        const char *item;
        const char *value;
        bool valid;
    } cases[] = {
        {"D0177", "20290101", true}, // term end may lie ahead
        {"A0634", "20270616", true},
        {"a0634", "202706", true},
        {"D0177", "18891231", false},
        {"C0201A", "19201231", false}, // joined before the party existed
        {"C0201A", "19210101", true},
        {"C0201A", "192012", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidItemDate(QString::fromUtf8(c.item), QString::fromUtf8(c.value), kToday), c.valid)
            << c.item << " " << c.value;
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
        {"20010101", "20020101", true}, // 365 days
        {"20010101", "20011231", false}, // 364
        {"20010101", "20021231", true}, // 729
        {"20000101", "20011231", true}, // 730 over a leap year
        {"20010101", "20030102", false}, // 731
        {"200101", "200201", true}, // months count as their 15th
        {"20010101", "20010101", false}, {"20020101", "20010101", false},
        {"20010101", "2002013x", false}, // no date: refused, not raised
    };
    for (const ProbationCase &c : cases)
        EXPECT_EQ(PassesProbation(QString::fromUtf8(c.joined), QString::fromUtf8(c.fullMember)), c.passes)
            << c.joined << " " << c.fullMember;

    const std::pair<const char *, bool> windows[] = {
        {"19210701", true},
        {"19230609", true},
        {"19230610", false},
        {"19270426", false},
        {"19300101", true},
        {"19450422", true},
        {"196904", true},
        {"19771231", false},
        {"20010101", false},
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
