// Code filters per business, refusals of the code window and the dependent
// items of the information sheet, case by case; the filters also run against
// the standard code tables.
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

struct FilterCase {
    const char *business;
    const char *item;
    const char *values;
    const char *filter;
};

const FilterCase kFilters[] = {
    {"PartyOrg", "D3007", "", " CODE LIKE 'H%' "},
    {"PartyOrg", "D1634", "D1631=11", "CODE  like 'S%' "},
    {"PartyOrg", "D1634", "D1631=21", ""},
    {"PartyOrg", "D1664", "D1660=12",
     "CODE<>'12' AND CODE<>'142' AND CODE<>'17' AND CODE<>'171' AND CODE<>'172' AND CODE<>'173' AND CODE<>'174' "
     "AND CODE<>'23' AND CODE<>'33'"},
    {"PartyOrg", "D1664", "D1660=15",
     "CODE<>'11' AND CODE<>'141' AND CODE<>'151' AND CODE<>'17' AND CODE<>'171' AND CODE<>'172' AND CODE<>'173' "
     "AND CODE<>'174' AND CODE <>'23' AND CODE<>'33'"},
    {"PartyOrg", "D1664", "D1660=21", "CODE<>'11' AND CODE<>'12' AND CODE<>'151' AND CODE <>'23' AND CODE<>'33'"},
    {"PartyOrg", "D1664", "D1660=22", "CODE<>'1' AND  CODE<>'33'"},
    {"PartyOrg", "D1664", "D1660=23", "CODE<>'1' AND  CODE<>'23'"},
    {"PartyOrg", "D1664", "D1660=31", ""},
    {"PartyOrg", "A9831", "A9811=011", ""}, // a member item is not filtered on the unit screen
    {"PartyMember", "A9831", "A9811=011", "CODE <>'1' AND CODE <> '2' AND CODE <>'3' AND CODE<>'4' AND CODE <>'6'"},
    {"PartyMember", "A9831", "A9811=013", ""},
    {"PartyMember", "A9831", "A9811=021", " CODE <> '2' AND  CODE<>'5' AND CODE <>'6'"},
    {"PartyMember", "A9831", "A9811=031", " CODE <> '2' AND CODE <>'6'"},
    {"PartyMember", "A9831", "A9811=11", " CODE <> '1' AND CODE <>'5' AND CODE <>'6'"},
    {"PartyMember", "A9831", "A9811=21", " CODE <> '2' AND CODE <>'5' "},
    {"PartyMember", "A9831", "A9811=41", " CODE ='9'  "},
    {"PartyMember", "A9831", "A9811=51",
     " CODE <> '1' AND CODE <>'2' AND CODE <> '3' AND CODE <>'4' AND CODE <> '5' AND CODE <>'6' AND CODE <> '9' "},
    {"PartyMember", "A9831", "A9811=61", " CODE = '9' "},
    {"PartyMember", "C0211", "", "CODE LIKE '1%'"},
    {"PartyMember", "C0231", "", " CODE LIKE '2%'"},
    {"PartyMember", "C0227", "", " CODE LIKE '2%'"},
    {"PartyMember", "C0307", "", " (CODE ='001' OR CODE = '002' OR  CODE like '1%') "},
    {"PartyMember", "C0321", "", "(CODE ='003' OR CODE = '004' OR CODE ='005' OR CODE LIKE '2%')  "},
    {"PartyMember", "A0851", "A0801=2C", " CODE =  '999' "},
    {"PartyMember", "A0851", "A0801=21", ""},
    {"PartyMember", "A1417", "A1404=31", " CODE LIKE '1%'"},
    {"PartyMember", "A1417", "A1404=5", " CODE LIKE '2%'"},
    {"PartyMember", "A1417", "", ""},
    {"PartyMember", "C0604", "C0603=10", " CODE LIKE  '0%' "},
    {"PartyMember", "C0604", "C0603=20", " CODE = '999' "},
    {"PartyMember", "C0604", "C0603=30", " CODE like '1%' OR  CODE like '2%' "},
    {"PartyMember", "C0604", "", ""},
    {"PartyMember", "C0607", "C0603=10", " CODE LIKE  '1%' "},
    {"PartyMember", "C0607", "C0603=20", " CODE = '999' "},
    {"PartyMember", "C0607", "C0603=30", " CODE like '2%' "},
    {"ApplyPartyMember", "A0215", "",
     " CODE <> 'H00'  AND CODE <>'015'  AND CODE <> '017' AND CODE <>'851' AND CODE <>'852' AND CODE<>'855'"},
    {"ApplyPartyMember", "A1404", "", " CODE LIKE '2%' OR CODE LIKE '3%' OR  CODE LIKE '5%' "},
    {"ApplyPartyMember", "A1417", "A1404=41", " CODE <> '2Z12'  AND CODE <>'2Z2' "},
    {"ApplyPartyMember", "A0159", "", " CODE <> '4'  AND CODE <>'5' AND CODE <>'6'  AND CODE <>'7'"},
    {"ApplyPartyMember", "C0604", "C0603=10", ""},
};

TEST(RulesCodeChoiceTest, CodeFilters)
{
    for (const FilterCase &c : kFilters)
        EXPECT_EQ(utf8(CodeFilter(c.business, c.item, values(c.values))), c.filter)
            << c.business << " " << c.item << " " << c.values;
}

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
    for (const auto &c : cases)
        EXPECT_EQ(utf8(CodeWindowRefusal(c.item, values(c.values))), c.message) << c.item << " " << c.values;
}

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
        if (*c.trigger) {
            EXPECT_EQ(IsDependencyTrigger(c.set, c.trigger), !c.states.empty()) << c.set << " " << c.trigger;
        }
    }
}

class RulesCodeChoiceDbTest : public DatabaseTest {};

// Every filter, with the test of CODE_LEAF added as the combo boxes add it,
// is a condition the server takes and that offers only choosable codes.
TEST_F(RulesCodeChoiceDbTest, FiltersRunOnTheCodeTables)
{
    const struct {
        const char *business;
        const char *item;
        const char *values;
        const char *table;
        const char *prefixes; // every code offered starts with one of these
    } cases[] = {
        {"PartyMember", "C0604", "C0603=30", "KZ10", "12"},
        {"PartyMember", "C0604", "C0603=10", "KZ10", "0"},
        {"PartyMember", "C0607", "C0603=30", "KZ43", "2"},
        {"PartyMember", "C0231", "", "ZB61", "2"},
        {"PartyMember", "C0307", "", "ZB60", "01"},
        {"PartyMember", "C0321", "", "ZB60", "02"},
        {"ApplyPartyMember", "A1404", "", "ZB18", "235"},
        {"PartyMember", "A9831", "A9811=21", "KZ08", "134679"},
        {"PartyOrg", "D1664", "D1660=22", "KZ56", "0123456789"},
        {"PartyOrg", "D3007", "", "KZ27", "H"},
    };
    codes::TCodeTables tables(db());
    for (const auto &c : cases) {
        const QString filter = codes::ChoosableFilter(CodeFilter(c.business, c.item, values(c.values)));
        const codes::TCodeListPtr list = tables.GetCodeDataSource(c.table, filter);
        EXPECT_GT(list->Count(), 0) << c.item << " " << c.values;
        for (int i = 0; i < list->Count(); ++i) {
            const codes::TCodeItem &code = list->At(i);
            EXPECT_GT(code.Kind, QStringLiteral("0")) << c.item << " offers the group " << utf8(code.Code);
            EXPECT_TRUE(QString::fromLatin1(c.prefixes).contains(code.Code.left(1)))
                << c.item << " offers " << utf8(code.Code);
        }
    }
}

} // namespace
