/*
 * Checks text taken from the database before it is spliced into SQL. Names must pass
 * db::IsPlainName, and bracket strings may hold only one bracket character and blanks. Expressions
 * are scanned left to right by ExpressionProblem, which accepts quoted text, numbers, names the
 * TOpenStructure model knows or the keyword list holds, calls of FunctionAllowed's functions and
 * short operators. It returns the first problem it meets as a message, and CheckStoredName and
 * CheckStoredExpression turn a refusal into TStoredTextError.
 */
#include "metadata/StoredText.h"

#include "metadata/OpenStructure.h"
#include "platform/SqlName.h"

#include <QSet>

namespace meta {

namespace {

// Upper-case words the scanner passes without a model lookup. Callers upper-case the name first,
// so "and" and "And" match too. The set is built once, on first use.
const QSet<QString> &keywords()
{
    static const QSet<QString> words = {
        QStringLiteral("AND"),  QStringLiteral("OR"),      QStringLiteral("NOT"),      QStringLiteral("NULL"),
        QStringLiteral("IS"),   QStringLiteral("IN"),      QStringLiteral("LIKE"),     QStringLiteral("BETWEEN"),
        QStringLiteral("CASE"), QStringLiteral("WHEN"),    QStringLiteral("THEN"),     QStringLiteral("ELSE"),
        QStringLiteral("END"),  QStringLiteral("AS"),      QStringLiteral("TRUE"),     QStringLiteral("FALSE"),
        QStringLiteral("DISTINCT"), QStringLiteral("CURRENT_DATE"),
        // Type names, for CAST(... AS type).
        QStringLiteral("INTEGER"), QStringLiteral("INT"), QStringLiteral("NUMERIC"), QStringLiteral("DECIMAL"),
        QStringLiteral("VARCHAR"), QStringLiteral("CHAR"), QStringLiteral("TEXT"), QStringLiteral("DATE")};
    return words;
}

// Operators of one or two characters; longer runs are refused.
bool isOperator(const QString &text)
{
    static const QSet<QString> operators = {
        QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"),  QStringLiteral("/"),
        QStringLiteral("%"),  QStringLiteral("||"), QStringLiteral("="),  QStringLiteral("<>"),
        QStringLiteral("!="), QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
        QStringLiteral(">=")};
    return operators.contains(text);
}

// ASCII letters and underscore only. Any other letter, such as a Chinese character, starts no name
// and falls to the operator branch, where it is refused.
bool isNameStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool isNamePart(QChar c) { return isNameStart(c) || (c >= u'0' && c <= u'9'); }

// A name is a set, an item, or "SET.ITEM" of the model.
bool knownName(const QString &name, const TOpenStructure &model)
{
    // Only the first dot splits the name, so "A01.A0101" looks up item A0101 of set A01. A name
    // without a dot may be either a set or an item anywhere in the model.
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return model.FindTable(name) || model.FindField(name);
    return model.FindField(QStringView(name).left(dot), QStringView(name).mid(dot + 1)) != nullptr;
}

} // namespace

void CheckStoredName(const QString &name, const QString &what)
{
    if (!db::IsPlainName(name))
        throw TStoredTextError(
            QStringLiteral("%1“%2”不合法（只能以字母开头，由字母、数字和下划线组成），已拒绝使用").arg(what, name));
}

bool IsBracketsOnly(const QString &text, QChar bracket)
{
    // Empty text, or text of blanks only, counts as brackets only.
    for (const QChar c : text)
        if (c != bracket && !c.isSpace())
            return false;
    return true;
}

bool FunctionAllowed(const QString &name)
{
    static const QSet<QString> functions = {
        QStringLiteral("SUBSTR"),   QStringLiteral("SUBSTRING"), QStringLiteral("TRIM"),    QStringLiteral("LTRIM"),
        QStringLiteral("RTRIM"),    QStringLiteral("UPPER"),     QStringLiteral("LOWER"),   QStringLiteral("LENGTH"),
        QStringLiteral("CHAR_LENGTH"), QStringLiteral("LEFT"),   QStringLiteral("RIGHT"),   QStringLiteral("REPLACE"),
        QStringLiteral("LPAD"),     QStringLiteral("RPAD"),      QStringLiteral("STRPOS"),  QStringLiteral("CONCAT"),
        QStringLiteral("COALESCE"), QStringLiteral("NULLIF"),    QStringLiteral("CAST"),    QStringLiteral("ROUND"),
        QStringLiteral("ABS"),      QStringLiteral("FLOOR"),     QStringLiteral("CEIL"),    QStringLiteral("MOD"),
        QStringLiteral("GREATEST"), QStringLiteral("LEAST"),     QStringLiteral("TO_CHAR"), QStringLiteral("TO_DATE"),
        QStringLiteral("TO_NUMBER"), QStringLiteral("DATE_PART"), QStringLiteral("AGE"),    QStringLiteral("NOW"),
        QStringLiteral("COUNT"),    QStringLiteral("SUM"),       QStringLiteral("AVG"),     QStringLiteral("MAX"),
        QStringLiteral("MIN")};
    // Matching ignores case: "substr" and "Substr" are both allowed.
    return functions.contains(name.toUpper());
}

QString ExpressionProblem(const QString &text, const TOpenStructure &model)
{
    const qsizetype n = text.size();
    // Each branch consumes one token and leaves i at the character after it, so the loop always
    // advances. The first refused token ends the scan with its message.
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isSpace() || c == u'(' || c == u')' || c == u',') {
            ++i;
        } else if (c == u'\'') {
            // Quoted text; a doubled quote stands for itself.
            qsizetype end = i + 1;
            // The closing quote is a quote not followed by another; a doubled quote is skipped two
            // at a time. In 'it''s' the scan steps over the pair and stops at the last quote. In
            // 'a'' it runs past the end and reports unpaired quotes.
            while (end < n && !(text[end] == u'\'' && (end + 1 >= n || text[end + 1] != u'\'')))
                end += text[end] == u'\'' ? 2 : 1;
            if (end >= n)
                return QStringLiteral("引号不成对");
            i = end + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && text[i + 1].isDigit())) {
            // Digits and dots are taken as one run without checking their shape. A leading dot
            // counts only before a digit, as in ".5".
            while (i < n && (text[i].isDigit() || text[i] == u'.'))
                ++i;
        } else if (isNameStart(c)) {
            qsizetype end = i;
            // A dot joins the name only when a letter or underscore follows. So "A01.A0101" is one
            // name, while the dot of "A01." is left for the operator branch, which refuses it.
            while (end < n && (isNamePart(text[end]) || (text[end] == u'.' && end + 1 < n && isNameStart(text[end + 1]))))
                ++end;
            const QString name = text.mid(i, end - i);
            qsizetype next = end;
            while (next < n && text[next].isSpace())
                ++next;
            // A name followed, after any blanks, by an opening bracket counts as a call.
            const bool call = next < n && text[next] == u'(';
            // SELECT is refused in any case and in any position, before the call and name checks
            // run.
            if (name.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("不能含有子查询");
            // A key word before a bracket ("AND (", "IN (") is no call.
            if (call && !FunctionAllowed(name) && !keywords().contains(name.toUpper()))
                return QStringLiteral("函数“%1”不在允许使用的函数之列").arg(name);
            // An allowed function name is only accepted when called. As a bare name it must be a
            // keyword or known to the model, so "UPPER" without a bracket is refused unless the
            // model has a set or item of that name.
            if (!call && !keywords().contains(name.toUpper()) && !knownName(name, model))
                return QStringLiteral("“%1”不是信息集、信息项或允许的关键字").arg(name);
            i = end;
        } else {
            qsizetype end = i;
            // Takes the longest run of operator characters, so "x>-1" reads ">-" as one token and
            // is refused, while "x > -1" passes.
            while (end < n && QStringLiteral("+-*/%|=<>!").contains(text[end]))
                ++end;
            const QString op = text.mid(i, end - i);
            if (op.isEmpty() || op == QLatin1String("--") || op.contains(QLatin1String("/*")))
                return c == u';' ? QStringLiteral("不能含有语句分隔符“;”")
                                 : op.isEmpty() ? QStringLiteral("不能含有字符“%1”").arg(c)
                                                : QStringLiteral("不能含有注释");
            if (!isOperator(op))
                return QStringLiteral("运算符“%1”不能使用").arg(op);
            i = end;
        }
    }
    return {};
}

void CheckStoredExpression(const QString &expression, const QString &what, const TOpenStructure &model)
{
    // The message wraps what, the expression itself and the scanner's reason.
    if (const QString problem = ExpressionProblem(expression, model); !problem.isEmpty())
        throw TStoredTextError(QStringLiteral("%1“%2”不是允许的表达式（%3），已拒绝执行").arg(what, expression, problem));
}

} // namespace meta
