/*
 * Loads the function groups and functions of the expression dictionary from two tables, and builds
 * the text of a function call for the expression editor. InsertFunctionCall puts a call at the
 * cursor and moves the cursor to the first parameter slot still to fill. HasEmptyParameter finds
 * any such unfilled slot left in an expression.
 */
#include "query/FunctionDictionary.h"

#include "platform/Database.h"

#include <QRegularExpression>

namespace query {

TFunctionDictionary TFunctionDictionary::Load(db::Connection &connection)
{
    TFunctionDictionary dictionary;
    db::Query groups(
        connection, QStringLiteral("SELECT FGCODE, FGNAME, FGPARENT FROM T_DICT_FUNCGROUP ORDER BY FGCODE"));
    groups.exec();
    while (groups.next())
        dictionary.Groups.push_back({groups.text(0), groups.text(1), groups.text(2)});
    db::Query functions(connection,
        QStringLiteral("SELECT FCODE, FNAME, FGROUP, PROTOTYPE, PARNUMBER "
                       "FROM T_DICT_FUNCTION ORDER BY FGROUP, FCODE"));
    functions.exec();
    while (functions.next())
        dictionary.Functions.push_back({functions.text(0), functions.text(1), functions.text(2), functions.text(3),
            qMax(1, functions.value(4).toInt())});
    return dictionary;
}

const TDictFunction *TFunctionDictionary::Find(const QString &code) const
{
    // A linear, case-insensitive search in which the first match wins. The pointer stays valid
    // only while Functions is unchanged.
    for (const TDictFunction &function : Functions)
        if (function.Code.compare(code, Qt::CaseInsensitive) == 0)
            return &function;
    return nullptr;
}

QString FunctionCall(const TDictFunction &function, const QString &itemReference)
{
    // With code SUM, reference [A] and ParNumber 3 this gives SUM([A] ,  , ). The item fills the
    // first parameter, and each further parameter is an empty slot between separators.
    return function.Code + u'(' + itemReference + QStringLiteral(" , ").repeated(function.ParNumber - 1) + u')';
}

TInsertedCall InsertFunctionCall(
    const QString &expression, int cursor, const TDictFunction &function, const QString &itemReference)
{
    const QString call = FunctionCall(function, itemReference);
    // A cursor outside the expression is clamped to its start or its end.
    const int at = qBound(0, cursor, int(expression.size()));
    TInsertedCall inserted{expression.left(at) + call + expression.mid(at), 0};
    // Just after the first " , ", or after the call when it has no further parameter.
    const int firstComma = call.indexOf(QStringLiteral(" , "));
    // For the expression X+ with the cursor at 2 and the call above, the first separator is at 7
    // in the call. The cursor therefore goes to 2 + 7 + 3 = 12, inside the first empty slot.
    inserted.Cursor = at + (firstComma < 0 ? int(call.size()) : firstComma + 3);
    return inserted;
}

bool HasEmptyParameter(const QString &expression)
{
    // An empty parameter is a comma followed only by blanks before another comma or a closing
    // parenthesis, or a pair of parentheses with only blanks between them. A freshly inserted call
    // with several parameters matches until its slots are filled.
    static const QRegularExpression empty(QStringLiteral(",\\s*(?=[,)])|\\(\\s*\\)"));
    return empty.match(expression).hasMatch();
}

} // namespace query
