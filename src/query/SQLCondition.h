// One condition of a query description: an item (or an expression over it),
// an operator, a value, brackets and the link to the next condition. It
// writes its own part of a WHERE text and its readable Chinese form.
#pragma once

#include "query/SQLField.h"

#include <memory>
#include "platform/AppError.h"

namespace query {

class IOperatorTexts;

// A condition that cannot be written: a value a numeric item cannot take,
// an empty list, or no left side at all. The message is for the user.
class TSQLBuildError : public svc::TAppError {
public:
    explicit TSQLBuildError(const QString &message) : svc::TAppError(svc::TErrorKind::Build, message) {}
};

class TSQLCondition {
public:
    TSQLCondition() = default;
    // The condition's SQL field is made from the item.
    explicit TSQLCondition(meta::TDBField *field);
    // Typically a TComputeSQLField; the condition's item is that field's item.
    explicit TSQLCondition(std::shared_ptr<TSQLField> sqlField);
    // A copy that shares nothing that can change (its SQL field is copied).
    std::shared_ptr<TSQLCondition> Copy() const;

    // The condition's part of a WHERE text followed by its connective, with
    // literal values inside protection markers. Sets ProtectedValue. Throws
    // TSQLBuildError when the value cannot be written (see ValueProblem).
    QString GetConditionSQL();
    // Brackets, caption, operator text, shown value and the link's text.
    QString GetConditionText(const IOperatorTexts &texts) const;
    // Why the value cannot be written for the item, or empty: a numeric
    // item takes numbers only, and a list of SQL text must not be empty.
    QString ValueProblem() const;

    // The left side: the SQL field's text without alias.
    QString LeftSide() const;
    bool IsNumeric() const;

    int OrderNum = 0;
    meta::TDBField *Field = nullptr;
    QString LeftBracket;
    TConditionOperator Operator = coEqual;
    QString RightBracket;
    TConditionLink Link = clAnd;
    QString Value;
    QString FunctionText;
    // Shown instead of Value in readable texts (the name of a code).
    QString DisplayValue;
    // The literal text GetConditionSQL wrote (quotes doubled), or empty.
    QString ProtectedValue;
    std::shared_ptr<TSQLField> SQLField;
    TConditionValueType ValueType = cvNormal;
    // Order comparisons on a coded item are read the other way round.
    bool ReverseCompare = false;
    // The empty test also matches "<无>". A builder sets it on the copy it
    // builds from, never on the conditions it holds.
    bool TreatNoneAsEmpty = false;
    // "%" and "_" in the value of a "contains" or "begins/ends with" test
    // stand for themselves instead of any text and any one character (the
    // management screens' name search). A backslash always stands for itself.
    bool LiteralPattern = false;
    // A "begins with" test on a dotted unit code that matches whole
    // sections: the value itself or a code below it (UnitScope.h), the value
    // standing for itself.
    bool WholeSections = false;

private:
    QString nullTestTail(const QString &left) const;
    QString valueList() const;
};

// A condition of its own in brackets, joined with AND.
std::shared_ptr<TSQLCondition> BracketedCondition(meta::TDBField *item, TConditionOperator op, const QString &value);

// Text for a LIKE pattern whose characters all stand for themselves: the
// pattern characters "%", "_" and the escape character (backslash) are escaped.
QString EscapeLikeText(const QString &text);

} // namespace query
