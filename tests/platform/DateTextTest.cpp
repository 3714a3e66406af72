// The date, number and identity-number helpers on tables of cases.
#include "platform/DateText.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;
using namespace svc;

namespace {

// Checks run "on" 15 July 2025, so the cases around today stay fixed.
const QDate Today(2025, 7, 15);

// Each text of the table given to the helper gives the expected result.
template <class Result, class Helper>
void ExpectEach(Helper helper, std::initializer_list<std::pair<QString, Result>> cases)
{
    // A failing case prints its text in quotes, so an empty or space-padded input stays visible in
    // the output.
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(helper(text), expected) << '"' << text.toStdString() << '"';
}

// Uses the real current date, not Today: this month must count as valid, and the same month a year
// later must not.
TEST(DateText, TodaysMonthIsTheLatestValidMonthOfTheCurrentYear)
{
    const QDate today = QDate::currentDate();
    const QString thisMonth = FormatDate(u"yyyyMM"_s, today);
    EXPECT_TRUE(IsValidMonthOrDate(thisMonth));
    EXPECT_FALSE(IsValidMonthOrDate(FormatDate(u"yyyyMM"_s, today.addYears(1))));
}

// Only a six-digit year and month gains a day: 200507 becomes 20050715. Eight digits, a bare year,
// other text, a dotted month and a null string all come back unchanged.
TEST(DateText, CompleteYearMonth)
{
    ExpectEach<QString>(CompleteYearMonth,
        {
            {u"200507"_s, u"20050715"_s},
            {u"20050701"_s, u"20050701"_s},
            {u"2005"_s, u"2005"_s},
            {u"<无>"_s, u"<无>"_s},
            {u"2005.7"_s, u"2005.7"_s},
            {QString(), QString()},
        });
}

// An optional sign, digits and at most one point with digits on either side count as a number. An
// exponent, a space, a comma, full-width digits or a second point do not.
TEST(DateText, IsNumber)
{
    ExpectEach<bool>(IsNumber,
        {
            {u"12"_s, true},
            {u"-3.5"_s, true},
            {u"+7"_s, true},
            {u".5"_s, true},
            {u"5."_s, true},
            {QString(), false},
            {u"-"_s, false},
            {u"1e5"_s, false},
            {u" 1"_s, false},
            {u"1,5"_s, false},
            {u"１２"_s, false},
            {u"1.2.3"_s, false},
        });
}

// A 15-digit number gets 19 placed before its six date digits (800115 becomes 19800115). An
// 18-digit one reads eight digits, may end in X and is trimmed of spaces. Seventeen or thirteen
// digits give an empty string.
TEST(DateText, BirthDateFromIdNumber)
{
    ExpectEach<QString>(BirthDateFromIdNumber,
        {
            {u"110101800115001"_s, u"19800115"_s},
            {u"110101198001150011"_s, u"19800115"_s},
            {u"11010119800115001X"_s, u"19800115"_s},
            {u"  110101198001150011 "_s, u"19800115"_s},
            {u"11010119800115001"_s, QString()},
            {u"1101018001150"_s, QString()},
            {QString(), QString()},
        });
}

TEST(DateText, FormatDateWritesThePattern)
{
    EXPECT_EQ(FormatDate(u"yyyyMMdd"_s, QDate(2005, 3, 9)), u"20050309"_s);
    EXPECT_EQ(FormatDate(u"yyyy.MM.dd"_s, QDate(1999, 12, 31)), u"1999.12.31"_s);
}

} // namespace
