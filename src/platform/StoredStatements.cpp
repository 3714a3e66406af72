/*
 * Reads SQL text the way the server tokenises it, marking each character as code, quoted text,
 * quoted name or comment. Each public function answers its question from those marks: whether the
 * text is one statement, which names it calls, whether it ends with a closing ";", the text
 * without comments, and the text with its "?" marks numbered. StoredStatementRun applies the
 * single-statement check and the numbering, then sends the text and its values through
 * PQexecParams inside its read-only transaction. It returns every value as a string QVariant.
 */
#include "platform/StoredStatements.h"

#include "platform/LibpqError.h"

#include <libpq-fe.h>

namespace db {

namespace {

// What each character of a statement is to the server.
enum class Part : char { Code, Text, Name, Comment };

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
bool isTagStart(QChar c) { return c.isLetter() || c == u'_'; }

struct Lexed {
    std::vector<Part> parts;
    bool closed = true; // every quote and comment ended
};

Lexed lex(const QString &sql)
{
    const qsizetype n = sql.size();
    Lexed out;
    // Every character starts as Code, and each branch below overwrites the span it recognises, so
    // parts always has one entry per character of sql.
    out.parts.assign(size_t(n), Part::Code);
    auto mark = [&](qsizetype from, qsizetype to, Part part) {
        for (qsizetype k = from; k < to && k < n; ++k)
            out.parts[size_t(k)] = part;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A "$" that follows a name character belongs to that name, as in a$b, and never opens a
        // dollar quote.
        const bool afterName = i > 0 && isNameChar(sql[i - 1]);
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // The newline itself stays Code. A comment with no newline runs to the end of the text
            // and still counts as closed.
            qsizetype end = sql.indexOf(u'\n', i);
            end = end < 0 ? n : end;
            mark(i, end, Part::Comment);
            i = end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // Block comments nest.
            int depth = 0;
            qsizetype k = i;
            while (k < n) {
                if (sql[k] == u'/' && k + 1 < n && sql[k + 1] == u'*') {
                    ++depth;
                    k += 2;
                } else if (sql[k] == u'*' && k + 1 < n && sql[k + 1] == u'/') {
                    k += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++k;
                }
            }
            out.closed = out.closed && depth == 0;
            mark(i, k, Part::Comment);
            i = k;
        } else if (c == u'\'') {
            // E'...' takes backslash escapes; '' stands for a quote in both.
            const bool escapes =
                i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') && !(i > 1 && isNameChar(sql[i - 2]));
            qsizetype k = i + 1;
            bool ended = false;
            while (k < n) {
                if (escapes && sql[k] == u'\\') {
                    // Skipping two characters lets an escaped quote (\') pass without ending the
                    // string.
                    k += 2;
                } else if (sql[k] == u'\'') {
                    if (k + 1 < n && sql[k + 1] == u'\'') {
                        k += 2;
                    } else {
                        ended = true;
                        ++k;
                        break;
                    }
                } else {
                    ++k;
                }
            }
            out.closed = out.closed && ended;
            mark(i, k, Part::Text);
            i = k;
        } else if (c == u'"') {
            qsizetype k = i + 1;
            bool ended = false;
            while (k < n) {
                if (sql[k] == u'"') {
                    if (k + 1 < n && sql[k + 1] == u'"') {
                        k += 2;
                        continue;
                    }
                    ended = true;
                    ++k;
                    break;
                }
                ++k;
            }
            out.closed = out.closed && ended;
            mark(i, k, Part::Name);
            i = k;
        } else if (c == u'$' && !afterName && i + 1 < n && (sql[i + 1] == u'$' || isTagStart(sql[i + 1]))) {
            qsizetype k = i + 1;
            while (k < n && sql[k] != u'$' && isNameChar(sql[k]))
                ++k;
            if (k >= n || sql[k] != u'$') {
                ++i; // "$name" without a closing "$" is no tag
                continue;
            }
            // The tag includes both dollar signs, as in $fn$, and the body ends at the next
            // identical tag. With no such tag the body runs to the end, and closed becomes false.
            const QString tag = sql.mid(i, k - i + 1);
            const qsizetype close = sql.indexOf(tag, k + 1);
            const qsizetype end = close < 0 ? n : close + tag.size();
            out.closed = out.closed && close >= 0;
            mark(i, end, Part::Text);
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace

QString SingleStatementProblem(const QString &sql)
{
    const Lexed lexed = lex(sql);
    if (!lexed.closed)
        return QStringLiteral("语句中的引号或注释没有结束");
    // ended turns true at the first ";" in code. After that, any character that is neither blank
    // nor comment is a second statement, so "select 1; -- note" passes and "select 1; select 2"
    // does not.
    bool ended = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const Part part = lexed.parts[size_t(i)];
        if (part == Part::Comment || sql[i].isSpace())
            continue;
        if (ended)
            return QStringLiteral("只能是一条语句，“;”之后还有语句");
        if (part == Part::Code && sql[i] == u';')
            ended = true;
    }
    return {};
}

QStringList CalledNames(const QString &sql)
{
    const Lexed lexed = lex(sql);
    const qsizetype n = sql.size();
    QStringList names;
    QString name; // the name read last, dotted parts joined
    bool named = false; // the last thing read (comments and blanks aside) was a name
    auto codeAt = [&](qsizetype i) { return lexed.parts[size_t(i)] == Part::Code; };
    for (qsizetype i = 0; i < n;) {
        const Part part = lexed.parts[size_t(i)];
        const QChar c = sql[i];
        if (part == Part::Comment || (part == Part::Code && c.isSpace())) {
            ++i;
        } else if (part == Part::Name) {
            qsizetype k = i;
            while (k < n && lexed.parts[size_t(k)] == Part::Name)
                ++k;
            // The span includes both quotes, so the name is the k-i-2 characters after the opening
            // one, with doubled quotes undone. Quoted names keep their case.
            QString quoted = sql.mid(i + 1, k - i - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            // A name that follows a dot continues the dotted name, so s."Fn"( lists "s.Fn".
            // Otherwise the name starts afresh.
            name = named && name.endsWith(u'.') ? name + quoted : quoted;
            named = true;
            i = k;
        } else if (part == Part::Code && (isNameChar(c) && !c.isDigit())) {
            qsizetype k = i;
            while (k < n && codeAt(k) && isNameChar(sql[k]))
                ++k;
            const QString word = sql.mid(i, k - i).toLower();
            name = named && name.endsWith(u'.') ? name + word : word;
            named = true;
            i = k;
        } else if (part == Part::Code && c == u'.' && named) {
            name += u'.';
            ++i;
        } else if (part == Part::Code && c == u'(') {
            // A name that ends in a dot, as in "s.(", is not listed. Resetting named means "f(("
            // lists f only once.
            if (named && !name.endsWith(u'.'))
                names << name;
            named = false;
            ++i;
        } else {
            // Any other code character or quoted text breaks the name, so "x + (" lists nothing.
            named = false;
            ++i;
        }
    }
    return names;
}

bool StatementEnds(const QString &sql)
{
    const Lexed lexed = lex(sql);
    if (!lexed.closed)
        return false;
    // Scans backwards past blanks and comments, so "select 1; -- done" counts as ended.
    for (qsizetype i = sql.size() - 1; i >= 0; --i) {
        if (lexed.parts[size_t(i)] == Part::Comment || sql[i].isSpace())
            continue;
        return lexed.parts[size_t(i)] == Part::Code && sql[i] == u';';
    }
    return false;
}

QString WithoutComments(const QString &sql)
{
    const Lexed lexed = lex(sql);
    QString text = sql;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (lexed.parts[size_t(i)] == Part::Comment)
            text[i] = u' ';
    return text;
}

QString NumberedPlaceholders(const QString &sql, int *count)
{
    const Lexed lexed = lex(sql);
    QString numbered;
    int marks = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        // "a = ? and b = '?'" becomes "a = $1 and b = '?'", with a count of 1.
        if (sql[i] == u'?' && lexed.parts[size_t(i)] == Part::Code)
            numbered += QStringLiteral("$%1").arg(++marks);
        else
            numbered += sql[i];
    }
    if (count)
        *count = marks;
    return numbered;
}

StoredStatementRun::StoredStatementRun(Connection &connection) : m_connection(connection), m_transaction(connection)
{
    // Local to the transaction: whatever the session's time-out is (long
    // work lifts it), stored text never runs without one.
    m_connection.exec(QStringLiteral("SET LOCAL statement_timeout = %1")
                          .arg(qMax(1, connection.settings().storedStatementTimeoutMs)));
}

StoredRows StoredStatementRun::run(const QString &sql, const QVariantList &values)
{
    if (const QString problem = SingleStatementProblem(sql); !problem.isEmpty())
        throw svc::TAppError(
            svc::TErrorKind::Refused, QStringLiteral("存储的语句不能执行（%1），已拒绝：\n%2").arg(problem, sql));
    int marks = 0;
    const QByteArray text = NumberedPlaceholders(sql, &marks).toUtf8();
    // A mismatch is reported as kind Build rather than Refused. For example, "x = ? and y = ?"
    // with one value throws here.
    if (marks != values.size())
        throw svc::TAppError(svc::TErrorKind::Build,
            QStringLiteral("语句有%1个参数，给了%2个值：%3").arg(marks).arg(values.size()).arg(sql));
    std::vector<QByteArray> bytes;
    std::vector<const char *> pointers;
    // bytes owns the UTF-8 text that pointers refer to, and it lives until the call below returns.
    // A null value is sent as a null pointer, which the server takes as NULL.
    bytes.reserve(size_t(values.size()));
    for (const QVariant &value : values) {
        bytes.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
        pointers.push_back(value.isNull() ? nullptr : bytes.back().constData());
    }
    PGconn *native = RequireNative(m_connection, QStringLiteral("to run a stored statement"));
    // The extended protocol: the server itself refuses a second statement.
    PGresult *result =
        PQexecParams(native, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK) {
        Error error = LibpqError(native, result, sql);
        PQclear(result);
        // SQLSTATE 57014 is what the server reports when statement_timeout cancels a statement.
        // The message then gives the limit in seconds, so 30000 ms shows as 30.
        if (error.sqlState() == QLatin1String("57014"))
            error = Error(QStringLiteral("存储的语句运行超过%1秒，已停止：%2")
                              .arg(m_connection.settings().storedStatementTimeoutMs / 1000.0)
                              .arg(error.message()),
                error.sqlState(), sql);
        throw error;
    }
    StoredRows rows;
    rows.Columns = PQnfields(result);
    const int count = PQntuples(result);
    rows.Rows.reserve(size_t(count));
    for (int r = 0; r < count; ++r) {
        std::vector<QVariant> row;
        row.reserve(size_t(rows.Columns));
        for (int c = 0; c < rows.Columns; ++c)
            row.push_back(
                PQgetisnull(result, r, c) ? QVariant() : QVariant(QString::fromUtf8(PQgetvalue(result, r, c))));
        rows.Rows.push_back(std::move(row));
    }
    // The result is freed only after every value has been copied into a QString.
    PQclear(result);
    return rows;
}

} // namespace db
