// Checks and conversions of the date texts the records keep: "yyyyMM" for a
// year and month, "yyyyMMdd" for a day, and "<无>" where a date is known to
// be absent.
#pragma once

#include <QDate>
#include <QString>

namespace svc {

// True when the whole text reads as a decimal number ("12", "-3.5", ".5");
// no blanks, no exponent.
bool IsNumber(const QString &text);

// True when the text is not empty and every character is an ASCII digit.
bool IsDigits(const QString &text);

// The plain date check: empty is valid; a text that is not all digits is
// valid only when it contains "<无>"; otherwise 6 or 8 digits, a year from
// 1890 up to today's, a month 1-12 and not after today's month in today's
// year, and for 8 digits a real calendar day.
bool IsValidMonthOrDate(const QString &text, const QDate &today = QDate::currentDate());

// Six digits (a year and month) get day "15"; any other text is returned as it is.
QString CompleteYearMonth(const QString &text);

// The date written with the pattern (callers use "yyyyMMdd").
QString FormatDate(const QString &pattern, const QDate &date);

// The birth date in an identity card number as "yyyyMMdd" ("yyMMdd" of a
// 15-character number gets "19" before it); empty for any other length.
QString BirthDateFromIdNumber(const QString &idNumber);

} // namespace svc
