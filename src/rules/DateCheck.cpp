/*
 * Validates date texts of six digits (year-month) or eight digits (year-month-day) against a lower
 * year bound and today, lets two items lie in the future, and compares partial dates with full
 * ones by prefix.
 */
#include "rules/DateCheck.h"

#include "platform/DateText.h"
#include "rules/RuleValues.h"

namespace records {

namespace {

bool mayLieAhead(const QString &item)
{
    return item == QLatin1String("D0177") || item == QLatin1String("A0634");
}

} // namespace

// Empty text passes, and non-digit text passes only as NoneMark; for example, 188912 fails on the
// year, 202313 on the month and 20230230 on QDate validity.
bool IsValidItemDate(const QString &item, const QString &value, const QDate &today)
{
    if (value.isEmpty())
        return true;
    if (!svc::IsDigits(value))
        return value == NoneMark();
    if (value.size() != 6 && value.size() != 8)
        return false;
    const QString name = item.toUpper();
    const int year = value.left(4).toInt();
    if (year < 1890 || (year > today.year() && !mayLieAhead(name)))
        return false;
    if (name == QLatin1String("C0201A") && year <= 1920)
        return false;
    const int month = value.mid(4, 2).toInt();
    if (month < 1 || month > 12)
        return false;
    if (value.size() == 6)
        return true;
    const QDate day(year, month, value.mid(6, 2).toInt());
    return day.isValid() && (day <= today || mayLieAhead(name));
}

bool PassesYearLimit(const QString &value, const QDate &today)
{
    if (!IsGiven(value))
        return true;
    const QString year = value.left(4);
    return year.size() == 4 && svc::IsDigits(year) && year.toInt() <= today.year();
}

QString YearLimitMessage(const QString &value, const QString &caption, const QDate &today)
{
    if (PassesYearLimit(value, today))
        return {};
    return QLatin1Char('"') + caption + QStringLiteral("\" 超过当前系统年份加1年！");
}

// Only as many characters of day as value has are compared; for example, 202305 against 20230517
// is compared with 202305 and gives 0.
int CompareWithDay(const QString &value, const QString &day)
{
    return value.compare(day.left(value.size()));
}

// Returns an invalid QDate when the completed text is not eight digits.
QDate DayOfText(const QString &value)
{
    const QString full = svc::CompleteYearMonth(value);
    if (full.size() != 8 || !svc::IsDigits(full))
        return {};
    return QDate(full.left(4).toInt(), full.mid(4, 2).toInt(), full.mid(6, 2).toInt());
}

} // namespace records
