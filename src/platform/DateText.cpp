/*
 * Validates and reshapes the texts records hold for numbers and dates; the checks are independent
 * functions that share no state, and IsValidMonthOrDate relies on IsDigits before it reads any
 * digits.
 */
#include "platform/DateText.h"

#include <QLocale>
#include <QRegularExpression>

namespace svc {

bool IsNumber(const QString &text)
{
    // Static, so the pattern is compiled once; the alternation accepts "7", "7." and "7.5" as well
    // as ".5", but not a lone "." or sign.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return decimal.match(text).hasMatch();
}

bool IsDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool IsValidMonthOrDate(const QString &text, const QDate &today)
{
    if (text.isEmpty())
        return true;
    if (!IsDigits(text))
        return text.contains(QStringLiteral("<无>"));
    if (text.size() != 6 && text.size() != 8)
        return false;
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    if (year < 1890 || year > today.year())
        return false;
    // Today is passed in, so the result can be fixed in tests: with today in March 2024, "202404"
    // fails here while "202403" and "202312" pass; the day of an 8-digit text is never compared
    // with today.
    if (year == today.year() && month > today.month())
        return false;
    if (month < 1 || month > 12)
        return false;
    // Six digits are valid once they get here; for eight, QDate rejects a day the calendar lacks,
    // such as 20230230.
    return text.size() == 6 || QDate(year, month, text.mid(6, 2).toInt()).isValid();
}

QString CompleteYearMonth(const QString &text)
{
    return text.size() == 6 && IsDigits(text) ? text + QStringLiteral("15") : text;
}

QString FormatDate(const QString &pattern, const QDate &date)
{
    return QLocale::c().toString(date, pattern);
}

QString BirthDateFromIdNumber(const QString &idNumber)
{
    const QString number = idNumber.trimmed();
    if (number.size() == 15)
        return QStringLiteral("19") + number.mid(6, 6);
    if (number.size() == 18)
        return number.mid(6, 8);
    return {};
}

} // namespace svc
