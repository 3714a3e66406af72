/*
 * Produces SQL conditions on CODE for an item's combo box, and the message that keeps its code
 * window from opening. CodeFilter upper-cases the item and first tries a fixed table keyed by
 * business and item. Only when that yields nothing does it turn to per-business rules that read
 * other items' current values through IRuleValues. CodeWindowRefusal runs its own checks on the
 * same values, independent of the filters.
 */
#include "rules/CodeChoiceRules.h"

#include "rules/RuleValues.h"
#include "rules/ValueRules.h"

#include <map>

namespace records {

namespace {

// Filters that hold whatever the other values are.
QString fixedFilter(const QString &business, const QString &item)
{
    // Keyed by the business as passed and the item upper-cased; the business key is matched
    // exactly, so its case must agree with the table.
    static const std::map<std::pair<QString, QString>, const char *> filters{
        {{"PartyOrg", "D3007"}, " CODE LIKE 'H%' "},
        {{"PartyMember", "C0211"}, "CODE LIKE '1%'"},
        {{"PartyMember", "C0231"}, " CODE LIKE '2%'"},
        {{"PartyMember", "C0227"}, " CODE LIKE '2%'"},
        {{"PartyMember", "C0307"}, " (CODE ='001' OR CODE = '002' OR  CODE like '1%') "},
        {{"PartyMember", "C0321"}, "(CODE ='003' OR CODE = '004' OR CODE ='005' OR CODE LIKE '2%')  "},
        {{"ApplyPartyMember", "A0215"},
         " CODE <> 'H00'  AND CODE <>'015'  AND CODE <> '017' AND CODE <>'851' AND CODE <>'852' AND CODE<>'855'"},
        {{"ApplyPartyMember", "A1404"}, " CODE LIKE '2%' OR CODE LIKE '3%' OR  CODE LIKE '5%' "},
        {{"ApplyPartyMember", "A1417"}, " CODE <> '2Z12'  AND CODE <>'2Z2' "},
        {{"ApplyPartyMember", "A0159"}, " CODE <> '4'  AND CODE <>'5' AND CODE <>'6'  AND CODE <>'7'"},
    };
    // A missing entry gives an empty string, which CodeFilter reads as no fixed filter.
    const auto it = filters.find({business, item});
    return it == filters.end() ? QString() : QString::fromLatin1(it->second);
}

// Only D1634 and D1664 depend on values. D1634 is narrowed only when D1631 is "11", and D1664 by
// the value of D1660; any unlisted value, empty included, leaves no filter.
QString orgFilter(const QString &item, const IRuleValues &values)
{
    if (item == QLatin1String("D1634"))
        return values.Text(QStringLiteral("D1631")) == QLatin1String("11") ? QStringLiteral("CODE  like 'S%' ")
                                                                            : QString();
    if (item != QLatin1String("D1664"))
        return {};
    const QString economy = values.Text(QStringLiteral("D1660"));
    if (economy == QLatin1String("11") || economy == QLatin1String("12"))
        return QStringLiteral("CODE<>'12' AND CODE<>'142' AND CODE<>'17' AND CODE<>'171' AND CODE<>'172' AND "
                              "CODE<>'173' AND CODE<>'174' AND CODE<>'23' AND CODE<>'33'");
    if (economy == QLatin1String("15"))
        return QStringLiteral("CODE<>'11' AND CODE<>'141' AND CODE<>'151' AND CODE<>'17' AND CODE<>'171' AND "
                              "CODE<>'172' AND CODE<>'173' AND CODE<>'174' AND CODE <>'23' AND CODE<>'33'");
    if (economy == QLatin1String("21"))
        return QStringLiteral("CODE<>'11' AND CODE<>'12' AND CODE<>'151' AND CODE <>'23' AND CODE<>'33'");
    if (economy == QLatin1String("22"))
        return QStringLiteral("CODE<>'1' AND  CODE<>'33'");
    if (economy == QLatin1String("23"))
        return QStringLiteral("CODE<>'1' AND  CODE<>'23'");
    return {};
}

// The front-line situations a work post allows.
QString frontLineFilter(const QString &post)
{
    // The exact posts are tested before the prefix table, whose entries are tried in order with
    // the first match winning. For example, "021" takes the "02" filter, while a post starting
    // with "3", or with "01" other than 011 and 012, gets none.
    if (post == QLatin1String("011") || post == QLatin1String("012"))
        return QStringLiteral("CODE <>'1' AND CODE <> '2' AND CODE <>'3' AND CODE<>'4' AND CODE <>'6'");
    static const std::pair<const char *, const char *> byPrefix[] = {
        {"02", " CODE <> '2' AND  CODE<>'5' AND CODE <>'6'"},
        {"03", " CODE <> '2' AND CODE <>'6'"},
        {"1", " CODE <> '1' AND CODE <>'5' AND CODE <>'6'"},
        {"2", " CODE <> '2' AND CODE <>'5' "},
        {"4", " CODE ='9'  "},
        {"5", " CODE <> '1' AND CODE <>'2' AND CODE <> '3' AND CODE <>'4' AND CODE <> '5' AND CODE <>'6' AND "
              "CODE <> '9' "},
        {"6", " CODE = '9' "},
    };
    for (const auto &[prefix, filter] : byPrefix) {
        if (post.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(filter);
    }
    return {};
}

// Evaluation codes by result: excellent, qualified, unqualified.
QString byResult(const QString &result, const char *excellent, const char *unqualified)
{
    // Any result other than "10", "20" or "30", empty included, leaves the item unfiltered; "20"
    // gives the same code 999 whatever the item.
    if (result == QLatin1String("10"))
        return QString::fromLatin1(excellent);
    if (result == QLatin1String("20"))
        return QStringLiteral(" CODE = '999' ");
    if (result == QLatin1String("30"))
        return QString::fromLatin1(unqualified);
    return {};
}

// A1417 looks at the first character of A1404: 1 to 3 allow codes starting with 1, and 4 or 5
// allow codes starting with 2. The empty check comes first because front() needs a character.
QString memberFilter(const QString &item, const IRuleValues &values)
{
    if (item == QLatin1String("A9831"))
        return frontLineFilter(values.Text(QStringLiteral("A9811")));
    if (item == QLatin1String("A0851"))
        return IsLevelWithoutDegree(values.Text(QStringLiteral("A0801"))) ? QStringLiteral(" CODE =  '999' ")
                                                                         : QString();
    if (item == QLatin1String("A1417")) {
        const QString name = values.Text(QStringLiteral("A1404"));
        if (name.isEmpty())
            return {};
        if (QStringLiteral("123").contains(name.front()))
            return QStringLiteral(" CODE LIKE '1%'");
        if (QStringLiteral("45").contains(name.front()))
            return QStringLiteral(" CODE LIKE '2%'");
        return {};
    }
    // Read once here, since both C0604 and C0607 depend on the same result.
    const QString result = values.Text(QStringLiteral("C0603"));
    if (item == QLatin1String("C0604"))
        return byResult(result, " CODE LIKE  '0%' ", " CODE like '1%' OR  CODE like '2%' ");
    if (item == QLatin1String("C0607"))
        return byResult(result, " CODE LIKE  '1%' ", " CODE like '2%' ");
    return {};
}

} // namespace

// A fixed filter takes precedence and returns before any value is read; for example,
// ("PartyMember", "c0211") becomes C0211, matches the table and returns its condition. A business
// with no branch below, such as ApplyPartyMember, has only the fixed filters.
QString CodeFilter(const QString &business, const QString &item, const IRuleValues &values)
{
    const QString name = item.toUpper();
    if (QString filter = fixedFilter(business, name); !filter.isEmpty())
        return filter;
    if (business == QLatin1String("PartyOrg"))
        return orgFilter(name, values);
    if (business == QLatin1String("PartyMember"))
        return memberFilter(name, values);
    return {};
}

// The first matching check gives the message. For A9831 only posts starting with 3 or 5 are
// refused; all others open the window and rely on the filter.
QString CodeWindowRefusal(const QString &item, const IRuleValues &values)
{
    const QString name = item.toUpper();
    if ((name == QLatin1String("C0604") || name == QLatin1String("C0607"))
        && values.Text(QStringLiteral("C0603")) == QLatin1String("20"))
        return QStringLiteral("\"评议结果\"为\"合格\"时\"评议奖惩情况\"、\"评议奖惩原因\"不可选");
    if (name == QLatin1String("A0851") && IsLevelWithoutDegree(values.Text(QStringLiteral("A0801"))))
        return QStringLiteral(
            "学历\"选\"大专、大学普通班、中央党校大专、省委党校大专、中等职业学校及以下\"的，则\"学位\"不可选");
    if (name == QLatin1String("A9831")) {
        const QString post = values.Text(QStringLiteral("A9811"));
        if (post.startsWith(QLatin1Char('3')))
            return QStringLiteral("选\"学生\"，则\"一线情况\"不可选");
        if (post.startsWith(QLatin1Char('5')))
            return QStringLiteral("选\"离退休人员\"，则\"一线情况\"不可选");
    }
    return {};
}

} // namespace records
