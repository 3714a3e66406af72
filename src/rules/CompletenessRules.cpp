/*
 * Checks one record of an information set for completeness and returns the first failing message,
 * or empty. CompletenessMessage looks up the set's rule function by upper-cased name. Each
 * function reads items through TRuleRecord, and some ask TStoredFacts about stored data. Within a
 * function the tests run in a fixed order and the first failure returns at once, so earlier
 * messages hide later ones.
 */
#include "rules/CompletenessRules.h"

#include "rules/CharacterChecks.h"
#include "rules/DateCheck.h"
#include "rules/RuleRecord.h"
#include "rules/StoredFacts.h"
#include "metadata/PartyCodes.h"
#include "platform/DateText.h"

#include <map>
#include <functional>

namespace records {

namespace {

using Rules = std::function<QString(const TRuleRecord &, const TStoredFacts &)>;

// Both dates are validated against today before their order is compared, so the order test only
// sees dates that passed IsValidItemDate.
QString d30(const TRuleRecord &r, const TStoredFacts &)
{
    if (!IsValidItemDate(QStringLiteral("D3017"), r["D3017"], r.Today()))
        return QStringLiteral("“批准任职日期”格式不正确！");
    if (!IsValidItemDate(QStringLiteral("D3021"), r["D3021"], r.Today()))
        return QStringLiteral("“批准免职日期”格式不正确！");
    if (r.After("D3017", "D3021"))
        return QStringLiteral("“批准任职日期”必须早于“批准免职日期”！");
    return {};
}

// An exact match on the whole unit type code: "14" and "141" are separate entries, so "1411" is
// not in the group.
bool needsLeadershipTerm(const QString &unitType)
{
    static const QStringList group{"111", "121", "123", "131", "132", "133", "134", "14", "141",
                                   "142", "143", "144", "145", "611", "621", "631", "632"};
    return group.contains(unitType);
}

QString d01(const TRuleRecord &r, const TStoredFacts &facts)
{
    if (r.Empty("D0101"))
        return QStringLiteral("“党组织名称”不能为空！");
    if (r.Empty("D0107"))
        return QStringLiteral("“党组织代码”不能为空！");
    // The stored-facts lookup is evaluated last, and only when D0121 is present and not a branch
    // type, because && stops at the first false operand.
    if (r.Has("D0121") && !meta::IsBranchType(r["D0121"]) && facts.UnitHasPersons(r["D0107"]))
        return QStringLiteral("该组织下有人员信息,组织类别只能为“党支部、联合支部、党小组或未建党组织”");
    // An expected count of 0 skips the comparison; for example, expected 30 with present 32 fails,
    // while expected 0 with present 32 passes.
    const auto expected = r.Number("D0178"), present = r.Number("D0179");
    if (!expected || !present || (*expected != 0 && *expected < *present))
        return QStringLiteral("“应到会人数”必须大于等于“实到会人数”！");
    if (r.NotLater("D0177", "D0171"))
        return QStringLiteral("“领导班子当选日期”必须早于“本届满日期”！");
    if (r.Given("D0144") && r.Given("D0171") && r["D0171"] < r["D0144"])
        return QStringLiteral("“批准建立党组织日期”必须早于或等于“领导班子当选日期”！");
    if (r.After("D0181", "D0184"))
        return QStringLiteral("“开展评议日期”必须早于“结束评议日期”！");
    if (r["D0174"] == QLatin1String("9") && r.AnyFilled({"D0178", "D0179"}))
        return QStringLiteral("选举方式为\"其他\",必须不填\"应到会人数\"和\"实到会人数\"！");
    // Tied to the D0174 test above: when D0174 is "9" the counts must be blank and these term
    // dates are not required.
    if (needsLeadershipTerm(r["D0121"]) && r["D0174"] != QLatin1String("9") && r.AnyEmpty({"D0171", "D0177"}))
        return QStringLiteral("地方党委和基层党组织必须有\"领导班子当选日期\"和\"本届届满日期\"！");
    // Length is tested before digits so that a wrong length gets its own message; the phone and
    // fax tests that follow pass empty text.
    if (r.Filled("D0192") && !IsPostalCodeLength(r["D0192"]))
        return QStringLiteral("“邮政编码”不为空时,必须是六位数字！");
    if (r.Filled("D0192") && !IsPostalCode(r["D0192"]))
        return QStringLiteral("“邮政编码”不为空时,只能为数字！");
    if (!IsPhoneText(r["D0193"]))
        return QStringLiteral("“联系电话”不为空时,只能为数字或(,),-！");
    if (!IsPhoneText(r["D0194"]))
        return QStringLiteral("“传真号码”不为空时,只能为数字或(,),-！");
    return {};
}

QString d05(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.AnyEmpty({"D0501", "D0507"}))
        return QStringLiteral("必须同时填写\"奖惩名称\" 和 \"奖惩日期\" ！");
    return {};
}

// Compared only when all three counts are filled; for example, staff 100, workers 60 and
// specialists 120 fails because specialists exceed staff.
QString d16(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.AnyEmpty({"D1691", "D1694", "D1697"}))
        return {};
    const auto staff = r.Number("D1691"), workers = r.Number("D1694"), specialists = r.Number("D1697");
    if (!staff || !workers || !specialists || *staff < *workers || *staff < *specialists)
        return QStringLiteral(
            "\"在岗职工数\"必须分别大于或等于在\"岗职工中的工人数\"和\"在岗专业技术人员数\"！");
    return {};
}

QString a01(const TRuleRecord &r, const TStoredFacts &)
{
    if (r["A0101"].contains(QLatin1Char('\'')))
        return QStringLiteral("姓名中不能含英文单引号！");
    // CompareWithDay compares only the length the value has, so a year-month such as 189912 is set
    // against 190001 and fails, while 190001 passes.
    if (r.Given("A0107A")
        && (CompareWithDay(r["A0107A"], QStringLiteral("19000101")) < 0
            || CompareWithDay(r["A0107A"], svc::FormatDate(QStringLiteral("yyyyMMdd"), r.Today())) > 0))
        return QStringLiteral("必须输入正确的出生日期！");
    if (r.Filled("A0141") && r["A0141"] != QLatin1String("12") && r.Empty("A0144"))
        return QStringLiteral("\"其他党团\"中有其他党团名称必须填写\"开始时间\"！");
    return {};
}

QString a02(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.After("A0243", "A0265"))
        return QStringLiteral("\"批准免职日期\"必须晚于该职务的\"批准任职日期\"！");
    if (r.OnlyOneFilled("A0243", "A0215"))
        return QStringLiteral("必须同时填写\"职务名称\" 和 \"批准任职日期\"！");
    return {};
}

QString a06(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.OnlyOneFilled("A0601", "A0604"))
        return QStringLiteral("必须同时填写\"专业技术资格\" 和 \"获得资格日期\"！");
    if (r.Filled("A0624") && r.AnyEmpty({"A0601", "A0604", "A0631"}))
        return QStringLiteral(
            "填写\"专业技术职务\"必需填写\"专业技术资格\"、\"获得资格日期\"和\"聘任起始日期\"！");
    if (r.After("A0631", "A0634"))
        return QStringLiteral("\"聘任终止日期\"必须晚于\"聘任起始日期\"！");
    return {};
}

QString a08(const TRuleRecord &r, const TStoredFacts &)
{
    // Two tests in order: the listed A0801 values need A0837, then A0807 is always required
    // together with at least one of A0801 and A0851.
    if (r.IsOneOf("A0801", {"22", "21", "1B", "1a", "13", "12", "11"}) && r.Empty("A0837"))
        return QStringLiteral("学历为大专及以上，必须填写教育类别！");
    if (r.Empty("A0807") || (r.Empty("A0801") && r.Empty("A0851")))
        return QStringLiteral("毕业日期必须填写，且学历、学位至少有一项不为空！");
    return {};
}

// The stages of an application, each later than the ones before it.
struct TOrderRule {
    const char *later;
    const char *earlier;
    const char *message;
};

// Each stage is paired with every stage before it, not only its neighbour, so C0187 is checked
// against C0101, C0177, C0181 and C0184; pairs are tried in table order.
const TOrderRule kApplicationOrder[] = {
    {"C0177", "C0101", "申请入党人的\"列为入党积极分子日期\"必须晚于\"申请入党日期\"！"},
    {"C0181", "C0101", "申请入党人的\"列为发展对象日期\"必须晚于\"申请入党日期\"！"},
    {"C0184", "C0101", "申请入党人的\"支部大会通过该人的入党日期\"必须晚于\"申请入党日期\"！"},
    {"C0187", "C0101", "申请入党人的\"上级党组织批准该人入党日期\"必须晚于\"申请入党日期\"！"},
    {"C0181", "C0177", "申请入党人的\"列为发展对象日期\"必须晚于\"列为入党积极分子日期\"！"},
    {"C0184", "C0177", "申请入党人的\"支部大会通过该人的入党日期\"必须晚于\"列为入党积极分子日期\"！"},
    {"C0187", "C0177", "申请入党人的\"上级党组织批准该人入党日期\"必须晚于\"列为入党积极分子日期\"！"},
    {"C0184", "C0181", "申请入党人的\"支部大会通过该人的入党日期\"必须晚于\"列为发展对象日期\"！"},
    {"C0187", "C0181", "申请入党人的\"上级党组织批准该人入党日期\"必须晚于\"列为发展对象日期\"！"},
    {"C0187", "C0184", "申请入党人的\"上级党组织批准该人入党日期\"必须晚于\"支部大会通过该人的入党日期\"！"},
    {"C0123", "C0101", "申请入党人的\"最近培训日期\"必须晚于\"申请入党日期\"！"},
    {"C0123", "C0177", "申请入党人的\"最近培训日期\"必须晚于\"列为入党积极分子日期\"！"},
};

QString c01(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.OnlyOneFilled("C0123", "C0124"))
        return QStringLiteral("必须同时填写\"最近培训日期\"和\"最近培训结果\"！");
    // The pair check on C0123 and C0124 comes first, then the C0187-to-C0184 dependency, so a
    // missing C0184 is reported before any order failure.
    if (r.Given("C0187") && r.Empty("C0184"))
        return QStringLiteral("填了\"上级组织批准日期\"，必须填写\"支部大会通过日期\"！");
    // The first pair for which NotLater holds returns its message; later pairs are not checked.
    for (const TOrderRule &rule : kApplicationOrder) {
        if (r.NotLater(QLatin1String(rule.later), QLatin1String(rule.earlier)))
            return QString::fromUtf8(rule.message);
    }
    if (r.Given("C0177") && r.Empty("C0122"))
        return QStringLiteral("入党积极分子必须填写\"培养联系人\"！");
    return {};
}

QString c02(const TRuleRecord &r, const TStoredFacts &)
{
    // Leaving types 211, 212, 213, 231 and 261 need no reason; when C0231 does not yield a number,
    // a reason is required.
    const auto leaving = r.Number("C0231");
    const bool needsReason = !leaving || !QList<qint64>{211, 212, 213, 231, 261}.contains(*leaving);
    // The leaving items are tested first, before the required joining items C0201A and C0211 are
    // checked.
    if (r.AnyFilled({"C0227", "C0231"}) && r.Empty("C0221A"))
        return QStringLiteral("填了“离开中共类型”或“原因”，必须填写“离开中共日期”！");
    if (r.Given("C0221A") && r.Empty("C0231"))
        return QStringLiteral("填了“离开中共日期”，必须填写“离开中共类型”！");
    if (r.Filled("C0221A") && needsReason && r.Empty("C0227"))
        return QStringLiteral("填了“离开中共日期、类型”，必须填写“出党原因”！");
    if (r.AnyEmpty({"C0201A", "C0211"}))
        return QStringLiteral("必须填写\"加入中共组织日期\"和\"加入中共组织类型\"！");
    // Dates are compared as text, which orders digit dates of the same length by time; for
    // example, 20190101 < 20200101.
    if (r.Given("C0221A") && r.Given("C0201A") && r["C0221A"] < r["C0201A"])
        return QStringLiteral("\"离开中共组织日期\"必须晚于\"加入中共组织日期\"！");
    if (r.Filled("C0221A") && needsReason && r.AnyEmpty({"C0231", "C0227"}))
        return QStringLiteral("填写\"离开中共组织日期\"，必须填写\"离开中共组织类型\"和\"出党原因\"！");
    return {};
}

QString c03(const TRuleRecord &r, const TStoredFacts &)
{
    // C0317 and C0321 are checked as a pair first; the required C0301, C0304 and C0307 are checked
    // only after that.
    if (r.Empty("C0317") && r.Filled("C0321"))
        return QStringLiteral("填了“转离支部类型”，必须填写“转离支部日期”！");
    if (r.Given("C0317") && r.Empty("C0321"))
        return QStringLiteral("填了“转离支部日期”，必须填写“转离支部类型”！");
    if (r.AnyEmpty({"C0301", "C0304", "C0307"}))
        return QStringLiteral("必须同时填写\"所在党支部\"、\"进入党支部日期\"、\"进入党支部类型\"！");
    return {};
}

QString c06(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.AnyFilled({"C0603", "C0604", "C0607"}) && r.Empty("C0602"))
        return QStringLiteral("填了“评议结果、评议奖惩情况、原因”，必须填写“评议结束日期”！");
    if (r.Given("C0602") && r.Empty("C0603"))
        return QStringLiteral("填了“评议结束日期”，必须填写“评议结果”！");
    if (r.IsOneOf("C0604", {"15", "22", "23", "24", "25", "26", "27", "28"}) && r.Empty("C0607"))
        return QStringLiteral("填了“评议奖惩情况”，必须填写“评议奖惩原因”！");
    if (r.IsOneOf("C0604", {"11", "12", "13", "14", "15", "21", "22", "23", "24", "25", "26", "27", "28"})
        && r.Empty("C0607"))
        return QStringLiteral(
            "\"评议奖惩情况\"为\"纪律处分\"和\"其他处理情况\"，必须填写\"评议奖惩原因\"！");
    if (r.Given("C0602") && r.Given("C0601") && r["C0602"] < r["C0601"])
        return QStringLiteral("\"结束评议日期\"必须晚于\"开展评议日期\"！");
    return {};
}

QString c09(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.AnyFilled({"C0903", "C0904", "C0911", "C0912", "C0914", "C0915", "C0917", "C0931", "C0941"})
        && r.Empty("C0921"))
        return QStringLiteral("流动党员信息籍中填写了任何内容的,必须填写\"流动党员类型\"！");
    return {};
}

QString c12(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.Given("C1237") && r.Given("C1255") && r["C1255"] < r["C1237"])
        return QStringLiteral("\"回国日期\"必须晚于\"出国（境）日期\"！");
    return {};
}

QString c62(const TRuleRecord &r, const TStoredFacts &)
{
    if (r.Filled("C6206") && r.Empty("C6210"))
        return QStringLiteral("选择建国前入党没有工作老党员的，必须填写是否享受优抚对象抚恤补助！");
    if (r.Filled("C6212") && r.Empty("C6213"))
        return QStringLiteral("填写生活困难党员类型的必须填写是否享受城镇最低生活保障费！");
    return {};
}

} // namespace

// The map is built once. Upper-casing lets "d01" reach d01, and a set without an entry returns
// empty, which counts as passing.
QString CompletenessMessage(const QString &setName, const TRuleRecord &record, const TStoredFacts &facts)
{
    static const std::map<QString, Rules> rules{
        {"D30", d30}, {"D01", d01}, {"D05", d05}, {"D16", d16}, {"A01", a01}, {"A02", a02}, {"A06", a06},
        {"A08", a08}, {"C01", c01}, {"C02", c02}, {"C03", c03}, {"C06", c06}, {"C09", c09}, {"C12", c12},
        {"C62", c62}};
    const auto it = rules.find(setName.toUpper());
    return it == rules.end() ? QString() : it->second(record, facts);
}

} // namespace records
