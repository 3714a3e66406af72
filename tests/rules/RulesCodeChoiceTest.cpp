// The codes offered per business and item, refusals of the code window and
// the dependent items of the information sheet, case by case.
#include "codes/CodeSource.h"
#include "codes/CodeTables.h"
#include "rules/CodeChoiceRules.h"
#include "rules/DependentItems.h"
#include "rules/RuleValues.h"
#include "RulesTestValues.h"
#include "support/TestCluster.h"

#include <gtest/gtest.h>

using namespace records;
using rulestest::utf8;
using rulestest::values;

namespace {

// Each case gives the item the code window is opened for, the surrounding values as "item=code"
// text, and the refusal expected; an empty message means the window may open.
TEST(RulesCodeChoiceTest, CodeWindowRefusals)
{
    const struct {
        const char *item;
        const char *values;
        const char *message;
    } cases[] = {
        {"C0604", "C0603=20", "\"评议结果\"为\"合格\"时\"评议奖惩情况\"、\"评议奖惩原因\"不可选"},
        {"C0607", "C0603=20", "\"评议结果\"为\"合格\"时\"评议奖惩情况\"、\"评议奖惩原因\"不可选"},
        {"C0604", "C0603=30", ""},
        {"A0851", "A0801=47",
            "学历\"选\"大专、大学普通班、中央党校大专、省委党校大专、中等职业学校及以下\"的，则\"学位\"不可选"},
        {"A0851", "A0801=11", ""},
        {"A9831", "A9811=31", "选\"学生\"，则\"一线情况\"不可选"},
        {"A9831", "A9811=51", "选\"离退休人员\"，则\"一线情况\"不可选"},
        {"A9831", "A9811=11", ""},
        {"A9811", "A9811=31", ""},
    };
    // The item and the values are streamed so that a failure shows which case it came from.
    for (const auto &c : cases)
        EXPECT_EQ(utf8(CodeWindowRefusal(c.item, values(c.values))), c.message) << c.item << " " << c.values;
}

// DependentItemStates gives, for a set, the dependent items whose state follows from the trigger
// and the values around it. Each expected state pairs an item with a flag and a colour; in these
// cases the flag is false exactly when the colour is Disabled.
TEST(RulesCodeChoiceTest, DependentItems)
{
    using C = TItemColour;
    const struct {
        const char *set;
        const char *trigger;
        const char *values;
        std::vector<TItemState> states;
    } cases[] = {
        {"D01", "D0121", "D0121=631", {{"D0181", true, C::Edit}, {"D0184", true, C::Edit}}},
        {"D01", "D0121", "D0121=711", {{"D0181", false, C::Disabled}, {"D0184", false, C::Disabled}}},
        {"D01", "", "D0121=632", {{"D0181", true, C::Edit}, {"D0184", true, C::Edit}}},
        {"D01", "D0174", "D0121=711", {}},
        {"A01", "A0141", "A0141=12", {{"A0144", false, C::Disabled}}},
        {"A01", "A0141", "A0141=13", {{"A0144", true, C::Normal}}},
        {"A01", "A0141", "", {{"A0144", true, C::Normal}}},
        {"C02", "C0231", "C0231=261", {{"C0227", false, C::Disabled}}},
        {"C02", "C0231", "C0231=231", {{"C0227", true, C::Edit}}},
        {"C12", "C1254", "C1254=1", {{"C1257", true, C::Normal}, {"C1255", true, C::Normal}}},
        {"C12", "C1254", "C1254=2", {{"C1257", false, C::Disabled}, {"C1255", false, C::Disabled}}},
        {"C01", "C0123", "C0123=20200101", {{"C0124", true, C::Normal}}},
        {"C01", "C0123", "", {{"C0124", false, C::Disabled}}},
        {"C62", "C6206", "", {{"C6213", true, C::Normal}}},
        {"A08", "A0801", "A0801=9", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DependentItemStates(c.set, c.trigger, values(c.values)), c.states)
            << c.set << " " << c.trigger << " " << c.values;
        // IsDependencyTrigger is checked only for a named trigger and must hold exactly when that
        // trigger yields states; A0801 in the last case yields none and so is not a trigger.
        if (*c.trigger) {
            EXPECT_EQ(IsDependencyTrigger(c.set, c.trigger), !c.states.empty()) << c.set << " " << c.trigger;
        }
    }
}

// Offering codes reads the standard code tables, so these cases need the test database.
class RulesCodeChoiceDbTest : public DatabaseTest { };

// The codes the code window offers for an item, given the values around it,
// from the standard code tables (groups are never offered).
TEST_F(RulesCodeChoiceDbTest, EachItemOffersTheCodesItsRuleAllows)
{
    // Each case gives a business, an item, its surrounding values, the code table, and the offered
    // codes separated by spaces in list order. The same item can offer different codes per
    // business: with A9811=011, A9831 offers all seven codes under PartyOrg but only "5 9" under
    // PartyMember.
    const struct {
        const char *business;
        const char *item;
        const char *values;
        const char *table;
        const char *offered;
    } cases[] = {
        {"PartyOrg", "D3007", "", "KZ27", "H01 H02 H03 H04 H05 H06 H07 H08 H09 H11 H12"},
        {"PartyOrg", "D1634", "D1631=11", "GB4754", "S94 S95 S96 S97 S98"},
        {"PartyOrg", "D1634", "D1631=21", "GB4754",
            "A01 A03 B C13 C35 C40 D E F G H I J K L M N O P Q R S94 S95 S96 S97 S98 T"},
        {"PartyOrg", "D1664", "D1660=12", "KZ56", "11 141 151 152 153 21 22"},
        {"PartyOrg", "D1664", "D1660=15", "KZ56", "12 142 152 153 21 22"},
        {"PartyOrg", "D1664", "D1660=21", "KZ56", "141 142 152 153 171 172 173 174 21 22"},
        {"PartyOrg", "D1664", "D1660=22", "KZ56", "11 12 141 142 151 152 153 171 172 173 174 21 22 23"},
        {"PartyOrg", "D1664", "D1660=23", "KZ56", "11 12 141 142 151 152 153 171 172 173 174 21 22 33"},
        {"PartyOrg", "D1664", "D1660=31", "KZ56", "11 12 141 142 151 152 153 171 172 173 174 21 22 23 33"},
        {"PartyOrg", "A9831", "A9811=011", "KZ08", "1 2 3 4 5 6 9"},
        {"PartyMember", "A9831", "A9811=011", "KZ08", "5 9"},
        {"PartyMember", "A9831", "A9811=013", "KZ08", "1 2 3 4 5 6 9"},
        {"PartyMember", "A9831", "A9811=021", "KZ08", "1 3 4 9"},
        {"PartyMember", "A9831", "A9811=031", "KZ08", "1 3 4 5 9"},
        {"PartyMember", "A9831", "A9811=11", "KZ08", "2 3 4 9"},
        {"PartyMember", "A9831", "A9811=21", "KZ08", "1 3 4 6 9"},
        {"PartyMember", "A9831", "A9811=41", "KZ08", "9"},
        {"PartyMember", "A9831", "A9811=51", "KZ08", ""},
        {"PartyMember", "A9831", "A9811=61", "KZ08", "9"},
        {"PartyMember", "C0211", "", "ZB61", "111 112 113"},
        {"PartyMember", "C0231", "", "ZB61", "211 212 213 221 222 231 232 241 242 251 261"},
        {"PartyMember", "C0227", "", "KZ43", "21 22 23 24 25 26 29 2Z11 2Z12 2Z2"},
        {"PartyMember", "C0307", "", "ZB60", "001 002 111 121 123 131 132 141 142 151 152 161 162 171 172 173"},
        {"PartyMember", "C0321", "", "ZB60", "003 004 005 211 221 223 231 232 241 242 251 252 261 262 271 272 273 274"},
        {"PartyMember", "A0851", "A0801=2C", "ZB65", "999"},
        {"PartyMember", "A0851", "A0801=21", "ZB65", "1 2 31 32 4 999"},
        {"PartyMember", "A1417", "A1404=31", "KZ43", "11 12 13 19"},
        {"PartyMember", "A1417", "A1404=5", "KZ43", "21 22 23 24 25 26 29 2Z11 2Z12 2Z2"},
        {"PartyMember", "A1417", "", "KZ43", "11 12 13 19 21 22 23 24 25 26 29 2Z11 2Z12 2Z2 999"},
        {"PartyMember", "C0604", "C0603=10", "KZ10", "01 09"},
        {"PartyMember", "C0604", "C0603=20", "KZ10", "999"},
        {"PartyMember", "C0604", "C0603=30", "KZ10", "11 12 13 14 15 21 22 23 24 25 26 27 28"},
        {"PartyMember", "C0604", "", "KZ10", "01 09 11 12 13 14 15 21 22 23 24 25 26 27 28 999"},
        {"PartyMember", "C0607", "C0603=10", "KZ43", "11 12 13 19"},
        {"PartyMember", "C0607", "C0603=20", "KZ43", "999"},
        {"PartyMember", "C0607", "C0603=30", "KZ43", "21 22 23 24 25 26 29 2Z11 2Z12 2Z2"},
        {"ApplyPartyMember", "A0215", "", "KZ27",
            "H01 H02 H03 H04 H05 H06 H07 H08 H09 H11 H12 011 012 013 014 016 021 022 023 024 025"},
        {"ApplyPartyMember", "A1404", "", "ZB18", "2101 2102 2103 2104 3101 3102 5101 5102 5103 5104 5105 5106"},
        {"ApplyPartyMember", "A1417", "A1404=41", "KZ43", "11 12 13 19 21 22 23 24 25 26 29 2Z11 999"},
        {"ApplyPartyMember", "A0159", "", "KZ15", "1 2 3"},
        {"ApplyPartyMember", "C0604", "C0603=10", "KZ10", "01 09 11 12 13 14 15 21 22 23 24 25 26 27 28 999"},
    };
    // The code tables are built once and shared by every case.
    codes::TCodeTables tables(db());
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.business) + " " + c.item + " " + c.values);
        // The rule's filter for the business, item and values is wrapped by ChoosableFilter, which
        // is what leaves groups out of the offer.
        const QString filter = codes::ChoosableFilter(CodeFilter(c.business, c.item, values(c.values)));
        const codes::TCodeListPtr list = tables.GetCodeDataSource(QString::fromLatin1(c.table), filter);
        QStringList offered;
        for (int i = 0; i < list->Count(); ++i)
            offered << list->At(i).Code;
        // The whole list is compared as one string, so order and any extra or missing code both
        // count.
        EXPECT_EQ(utf8(offered.join(u' ')), c.offered);
    }
}

} // namespace
