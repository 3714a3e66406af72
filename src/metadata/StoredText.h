// Checks of text read from the database that becomes part of a statement:
// names from the OS_* tables, the brackets of saved conditions, and the
// expressions of computed items and of saved function values. Stored text
// is data anyone with write access to those tables can change, so it is
// checked when it is loaded, before it can reach the server.
#pragma once

#include "platform/AppError.h"

#include <QString>

namespace meta {

class TOpenStructure;

// Stored text refused as SQL; the message names what and where.
class TStoredTextError : public svc::TAppError {
public:
    explicit TStoredTextError(const QString &message) : svc::TAppError(svc::TErrorKind::Refused, message) {}
};

// Throws TStoredTextError unless db::IsPlainName, naming what the name is
// (e.g. "信息集名称").
void CheckStoredName(const QString &name, const QString &what);

// Blanks and the one bracket character only ("((", ")", "").
bool IsBracketsOnly(const QString &text, QChar bracket);

// Why the expression is not one the program runs, or empty. An expression
// may hold names of the model's sets and items (plain or "SET.ITEM"),
// quoted text and numbers, operators, brackets and commas, a few keywords
// (AND, OR, NOT, NULL, IS, IN, LIKE, BETWEEN, CASE ... END, CAST ... AS
// type) and calls of the functions of FunctionAllowed; never a statement
// separator, a comment, a quoted name or a subquery.
QString ExpressionProblem(const QString &expression, const TOpenStructure &model);
// Throws TStoredTextError with what and the problem.
void CheckStoredExpression(const QString &expression, const QString &what, const TOpenStructure &model);

// The functions stored expressions may call (any case).
bool FunctionAllowed(const QString &name);

} // namespace meta
