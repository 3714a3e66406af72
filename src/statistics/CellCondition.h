// The condition of one header cell of a combined statistics table: an item,
// an operator token as the operator list shows it ("=", "--", "为空",
// "LIKE"), the value (two values joined by "&" for the range operators),
// the readable condition text and the title the header shows.
#pragma once

#include "query/SQLCondition.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace stats {

class TCellCondition : public query::TSQLCondition {
public:
    TCellCondition() = default;
    explicit TCellCondition(meta::TDBField *field) : TSQLCondition(field) { }

    QString ConditionText; // STATCON
    QString Title; // USERDIFNAME
    bool IsRow = false; // RCFLAG 2
    QString OperatorToken; // LOGICSIGN

    // The token trimmed and lower-cased, as it is compared.
    QString Token() const { return OperatorToken.trimmed().toLower(); }
    bool HasTwoValues() const;
    // The two values of a range operator ("&" splits at its first place).
    QString FirstValue() const;
    QString SecondValue() const;
};

// The entries of the operator list, in order; the token is the entry up to
// and including its first blank.
const QStringList &OperatorEntries();
QString TokenOfEntry(const QString &entry);
// True for the two-value entries "-- 至--" and ">< 范围之外".
bool EntryNeedsTwoValues(const QString &entry);
bool EntryIsNullTest(const QString &entry);

// What a header cell shows: a title the user typed (one that differs from
// the condition text); otherwise for an item without code table the item's
// name, the operator's word and the value ("出生日期从19600101到19791231"),
// and for a coded item the condition text, else the operator token.
QString HeaderText(const TCellCondition &condition);

// A date item's value where it is a date (six or eight digits, YYYYMM or
// YYYYMMDD), else NULL: the one rule by which statistics read dates. A
// value that is not a date ("abcdefgh", "不详", "<无>") is an unknown date:
// it meets no comparison, range or pattern, counts as empty, and has no age.
QString KnownDate(const QString &column);

// The conditions of the SQL builder a header stands for, each joined by
// AND unless the operator says otherwise: the range "--" is two bounds,
// "><" two bracketed alternatives, "in" a list; every value is written by
// the builder, so it is quoted (a quote doubled) or checked as a number.
// A date item is tested as its KnownDate.
std::vector<std::shared_ptr<query::TSQLCondition>> BuilderConditions(const TCellCondition &condition);

} // namespace stats
