// The date rules of the records: the item-aware date check, the year limit,
// and comparisons of date texts with fixed days. Date texts are "yyyyMMdd"
// or "yyyyMM"; "<无>" marks a date known to be absent.
#pragma once

#include <QDate>
#include <QString>

namespace records {

// Empty and "<无>" are valid; otherwise 6 or 8 ASCII digits: a year from 1890
// up to today's (later years for the term and appointment end items D0177
// and A0634; after 1920 for the joining date C0201A), a month 1-12, and for 8
// digits a real calendar day not after today (the two end items excepted).
bool IsValidItemDate(const QString &item, const QString &value, const QDate &today = QDate::currentDate());

// The year limit: a given date whose year is after today's fails with
// "\"<caption>\" 超过当前系统年份加1年！". A text whose year is not four
// digits fails as well.
QString YearLimitMessage(const QString &value, const QString &caption, const QDate &today = QDate::currentDate());
bool PassesYearLimit(const QString &value, const QDate &today = QDate::currentDate());

// The date text compared with a day "yyyyMMdd" at the text's own precision,
// so "192107" is neither before nor after 19210701: <0, 0 or >0.
int CompareWithDay(const QString &value, const QString &day);

// The day of a date text, a month counting as its 15th; null when the text
// is no real date.
QDate DayOfText(const QString &value);

} // namespace records
