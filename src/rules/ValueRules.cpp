/*
 * Holds the value rules of each information set as one function per set, looked up by upper-cased
 * set name in a static map; a set without an entry passes. Each function tests its rules in a
 * fixed order and returns the first message, so a save gets at most one complaint. The C06 rules
 * also count stored evaluations through TStoredFacts, whose db::Error propagates to the caller.
 * The probation and degree helpers are public functions outside the map.
 */
#include "rules/ValueRules.h"

#include "rules/CharacterChecks.h"
#include "rules/DateCheck.h"
#include "rules/RuleRecord.h"
#include "rules/StoredFacts.h"

#include <functional>
#include <map>

namespace records {

namespace {

// Bundles what a set's rule function may read; storedRow is null for a new row.
struct TContext {
    const TRuleRecord &r;
    const TStoredFacts &facts;
    const IRuleValues *storedRow;
};

QString c06(const TContext &c)
{
    const TRuleRecord &r = c.r;
    // Codes starting with 1 or 2 in C0604 require result 30, and a code starting with 0 requires
    // result 10; an empty C0604 matches neither.
    if (r.StartsWithOneOf("C0604", {"1", "2"}) && r["C0603"] != QLatin1String("30"))
        return QStringLiteral(
            "“民主评议”中“评议奖惩情况”有惩罚信息记录的党员，其“评议结果”必须为“不合格”！");
    if (r.StartsWithOneOf("C0604", {"0"}) && r["C0603"] != QLatin1String("10"))
        return QStringLiteral(
            "“民主评议”中“评议奖惩情况”有表彰信息记录的党员，其“评议结果”必须为“优秀”！");
    // Only a row with content but no result is limited. The stored count includes this row's own
    // stored version when that too lacks a result, so that version is subtracted. Example: a count
    // of 1 that is the edited row itself gives 0 and passes, while 1 for another row refuses.
    if (r.Empty("C0603") && r.AnyFilled({"C0601", "C0602", "C0604", "C0607"})) {
        qint64 others = c.facts.EvaluationsWithoutResult(r["A0000"]);
        if (c.storedRow && IsEvaluationWithoutResult(*c.storedRow))
            --others;
        if (others > 0)
            return QStringLiteral("一个人不能存在两条以上没有“评议结果”的“民主评议”记录！");
    }
    // Result 20 with a reward or reason filled is refused; this is tested last.
    if (r.AnyFilled({"C0604", "C0607"}) && r["C0603"] == QLatin1String("20"))
        return QStringLiteral("\"评议结果\"为\"合格\"时,必须不填写\"评议奖惩情况\"、\"评议奖惩原因\"！");
    return {};
}

QString a01(const TContext &c)
{
    const TRuleRecord &r = c.r;
    // Length is checked only when the number is filled; the character test below runs on any
    // value.
    if (r.Filled("A0184") && !IsIdNumberLength(r["A0184"]))
        return QStringLiteral("“身份证号码”只能为15或18位！");
    if (!IsIdNumberText(r["A0184"]))
        return QStringLiteral("“身份证号码”只能为数字或X！");
    if (!IsPhoneText(r["A0124"]))
        return QStringLiteral("“联系电话”不为空时,只能为数字或(,),-！");
    return FirstYearLimit(r, {{"A0134", "参加工作日期"}, {"A0144", "加入其他党团日期"}});
}

QString a02(const TContext &c)
{
    return FirstYearLimit(c.r, {{"A0243", "批准任职日期"}, {"A0265", "批准免职日期"}});
}

QString a06(const TContext &c)
{
    return FirstYearLimit(c.r, {{"A0604", "获得资格日期"}, {"A0631", "聘任开始日期"}, {"A0634", "聘任终止日期"}});
}

QString a08(const TContext &c)
{
    const TRuleRecord &r = c.r;
    if (r.Filled("A0851") && IsLevelWithoutDegree(r["A0801"]))
        return QStringLiteral("学历\"选\"大专、大学普通班、中央党校大专、省委党校大专、中等职业学校及以下\"的，则\"学位\"不可选！");
    if (QString message = FirstYearLimit(r, {{"A0804", "入学日期"}, {"A0807", "毕业日期"}, {"A0854", "学位授予日期"}});
        !message.isEmpty())
        return message;
    // After holds only when both dates are given and enrolment sorts after graduation, so equal
    // dates pass.
    if (r.After("A0804", "A0807"))
        return QStringLiteral("\"毕业日期\"应该晚于\"入学日期\"！");
    return {};
}

QString a98(const TContext &c)
{
    const TRuleRecord &r = c.r;
    if (r.Filled("A9831") && r.StartsWithOneOf("A9811", {"3"}))
        return QStringLiteral("工作岗位选\"学生\"，必须不填写\"一线情况\"！");
    if (r.Filled("A9831") && r.StartsWithOneOf("A9811", {"5"}))
        return QStringLiteral("选\"离退休人员\"，必须不填写\"一线情况\"！");
    return FirstYearLimit(r, {{"A9801", "开始日期"}, {"A9804", "截止日期"}});
}

QString a14(const TContext &c)
{
    const TRuleRecord &r = c.r;
    if (r.Filled("A1404") && r.AnyEmpty({"A1414", "A1407A"}))
        return QStringLiteral("填写\"奖惩名称\"必须填写\"批准机关级别\"和\"奖惩批准日期\"！");
    if (r.OnlyOneFilled("A1404", "A1407A"))
        return QStringLiteral("必须同时填写\"奖惩名称\"和\"奖惩批准日期\"！");
    if (r.StartsWithOneOf("A1404", {"4", "5"}) && r.Empty("A1417"))
        return QStringLiteral("填写\"处分情况\"必须填写\"奖惩原因\"！");
    // Same year test as YearLimitMessage, with fixed message texts.
    if (!PassesYearLimit(r["A1407A"], r.Today()))
        return QStringLiteral("“奖惩批准日期”超过当前系统年份加1年！");
    if (!PassesYearLimit(r["A1424"], r.Today()))
        return QStringLiteral("“奖惩撤销日期”超过当前系统年份加1年！");
    return {};
}

QString c02(const TContext &c)
{
    const TRuleRecord &r = c.r;
    // Compared at the text's precision: "192107" is not before 19210701 and passes, while "192106"
    // fails.
    if (r.Given("C0201A") && CompareWithDay(r["C0201A"], QStringLiteral("19210701")) < 0)
        return QStringLiteral("\"加入中共组织日期\"必须晚于\"1921年7月1日\"！");
    if (r.Given("C0201A") && r.Given("C0217")) {
        // Returns at once, so the year limits below are not checked for these records.
        if (JoinedWithoutProbation(r["C0201A"]))
            return {};
        if (!PassesProbation(r["C0201A"], r["C0217"]))
            return QStringLiteral("转正日期必须大于加入中共组织日期一年以上,小于两年以下！");
    }
    return FirstYearLimit(r, {{"C0217", "转正日期"}, {"C0221A", "离开中共组织日期"}, {"C0247", "恢复党籍日期"}});
}

QString c03(const TContext &c)
{
    return FirstYearLimit(c.r, {{"C0304", "进入党支部日期"}, {"C0317", "转离党支部日期"}});
}

QString c09(const TContext &c) { return FirstYearLimit(c.r, {{"C0904", "流(出)入日期"}}); }

QString c12(const TContext &c) { return FirstYearLimit(c.r, {{"C1237", "出国境日期"}, {"C1255", "回国日期"}}); }

QString d01(const TContext &c) { return FirstYearLimit(c.r, {{"D0171", "领导班子当选日期"}}); }

QString d05(const TContext &c) { return FirstYearLimit(c.r, {{"D0507", "奖惩日期"}}); }

} // namespace

bool JoinedWithoutProbation(const QString &joined)
{
    // Each window includes both of its end days.
    static const std::pair<const char *, const char *> windows[] = {
        {"19210701", "19230609"}, {"19270427", "19450422"}, {"19690401", "19770811"}};
    for (const auto &[from, to] : windows) {
        // Compared at the text's precision: the month text "192306" equals 19230609 at month level
        // and so falls in the first window.
        if (CompareWithDay(joined, QLatin1String(from)) >= 0 && CompareWithDay(joined, QLatin1String(to)) <= 0)
            return true;
    }
    return false;
}

bool PassesProbation(const QString &joined, const QString &fullMember)
{
    const QDate from = DayOfText(joined), to = DayOfText(fullMember);
    // Both texts must be real dates, with a month text read as its 15th, and the full-membership
    // text must sort after the joining text. Example: 20100101 to 20110101 is 365 days and passes;
    // 20100101 to 20120102 is 731 days and fails.
    if (!from.isValid() || !to.isValid() || fullMember <= joined)
        return false;
    const qint64 days = from.daysTo(to);
    return days >= 365 && days <= 730;
}

bool IsLevelWithoutDegree(const QString &education)
{
    // Exact text match: "2C" and "2D" do not match lower-case codes.
    static const QStringList levels{"22", "23", "2C", "2D", "4", "41", "44", "47", "6", "7", "8", "9"};
    return levels.contains(education);
}

QString ValueRulesMessage(const QString &setName, const TRuleRecord &record, const TStoredFacts &facts,
                          const IRuleValues *storedRow)
{
    // Built once. Its keys are upper case to match the upper-cased lookup.
    static const std::map<QString, std::function<QString(const TContext &)>> rules{
        {"C06", c06}, {"A01", a01}, {"A02", a02}, {"A06", a06}, {"A08", a08}, {"A98", a98}, {"A14", a14},
        {"C02", c02}, {"C03", c03}, {"C09", c09}, {"C12", c12}, {"D01", d01}, {"D05", d05}};
    const auto it = rules.find(setName.toUpper());
    return it == rules.end() ? QString() : it->second(TContext{record, facts, storedRow});
}

} // namespace records
