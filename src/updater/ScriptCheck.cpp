/*
 * Detects transaction-control statements in an SQL script. ScriptScanner walks the text once and
 * skips blanks, line comments, nested block comments, quoted strings and names, and dollar-quoted
 * bodies. For each statement it yields the first one or two words in capitals.
 * TransactionControlIn compares each head with BEGIN, COMMIT, ROLLBACK, END, ABORT, SAVEPOINT,
 * RELEASE, and START or PREPARE followed by TRANSACTION. It returns the first match as text, or
 * nothing when no statement matches.
 */
#include "updater/ScriptCheck.h"

#include <QStringList>

namespace updater {

namespace {

// A word starts with a letter or underscore; the characters after it may also be digits or "$".
bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Reads a script statement by statement, skipping what is not SQL text.
class ScriptScanner {
public:
    explicit ScriptScanner(const QString &text) : m_text(text) { }

    // The first word(s) of each statement, in capitals; false at the end.
    bool nextStatementHead(QStringList *words)
    {
        // Cleared first, so a statement that starts with something other than a word, such as "(",
        // yields an empty list that matches nothing.
        words->clear();
        while (m_at < m_text.size()) {
            skipBlanksAndComments();
            if (m_at >= m_text.size())
                return false;
            if (m_text.at(m_at) == u';') {
                // Stray semicolons, as in ";;", are consumed without yielding a head.
                ++m_at; // an empty statement
                continue;
            }
            // The first two words, then the rest of the statement.
            for (int w = 0; w < 2 && m_at < m_text.size() && isWordStart(m_text.at(m_at)); ++w) {
                const qsizetype start = m_at;
                while (m_at < m_text.size() && isWordChar(m_text.at(m_at)))
                    ++m_at;
                words->append(m_text.mid(start, m_at - start).toUpper());
                skipBlanksAndComments();
            }
            // The rest is skipped with quoting respected, so a ";" inside a string or comment does
            // not end the statement early.
            skipToStatementEnd();
            return true;
        }
        return false;
    }

private:
    void skipBlanksAndComments()
    {
        while (m_at < m_text.size()) {
            if (m_text.at(m_at).isSpace())
                ++m_at;
            else if (m_text.mid(m_at, 2) == QLatin1String("--"))
                skipLine();
            else if (m_text.mid(m_at, 2) == QLatin1String("/*"))
                skipBlockComment();
            else
                return;
        }
    }

    // Stops at the newline without consuming it; the caller's isSpace test then skips it.
    void skipLine()
    {
        while (m_at < m_text.size() && m_text.at(m_at) != u'\n')
            ++m_at;
    }

    // Block comments nest in PostgreSQL.
    void skipBlockComment()
    {
        int depth = 0;
        while (m_at < m_text.size()) {
            if (m_text.mid(m_at, 2) == QLatin1String("/*")) {
                ++depth;
                m_at += 2;
            } else if (m_text.mid(m_at, 2) == QLatin1String("*/")) {
                m_at += 2;
                if (--depth == 0)
                    return;
            } else {
                ++m_at;
            }
        }
    }

    // A quoted text or name; backslash escapes only in E'...' strings.
    void skipQuoted(QChar quote, bool backslashEscapes)
    {
        // Steps over the opening quote before looking for the closing one.
        ++m_at;
        while (m_at < m_text.size()) {
            const QChar c = m_text.at(m_at++);
            // The character after a backslash is skipped unread, so an escaped quote such as \'
            // does not close the string.
            if (backslashEscapes && c == u'\\')
                ++m_at;
            else if (c == quote) {
                // A doubled quote, as in 'it''s', belongs to the text and the scan goes on.
                if (m_at < m_text.size() && m_text.at(m_at) == quote)
                    ++m_at; // doubled
                else
                    return;
            }
        }
    }

    // $tag$ ... $tag$; false when the "$" starts no dollar quote ($1).
    bool skipDollarQuoted()
    {
        // Collects the tag characters after "$". Some examples: "$$" gives the tag "$$", and
        // "$body$" gives "$body$". "$1" is refused because its tag starts with a digit. A "$" with
        // no second "$" after the tag is refused too.
        qsizetype end = m_at + 1;
        while (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == u'_'))
            ++end;
        if (end >= m_text.size() || m_text.at(end) != u'$' || (end > m_at + 1 && m_text.at(m_at + 1).isDigit()))
            return false;
        const QString tag = m_text.mid(m_at, end - m_at + 1);
        const qsizetype close = m_text.indexOf(tag, end + 1);
        // An unclosed dollar quote swallows the rest of the script.
        m_at = close < 0 ? m_text.size() : close + tag.size();
        return true;
    }

    void skipToStatementEnd()
    {
        while (m_at < m_text.size()) {
            const QChar c = m_text.at(m_at);
            // A "$" right after a word character belongs to that word, as in "a$b", and so starts
            // no dollar quote.
            const bool wordBefore = m_at > 0 && isWordChar(m_text.at(m_at - 1));
            if (c == u';') {
                ++m_at;
                return;
            }
            if (c == u'\'')
                skipQuoted(c,
                    m_at > 0 && m_text.at(m_at - 1).toUpper() == u'E'
                        && (m_at < 2 || !isWordChar(m_text.at(m_at - 2))));
            else if (c == u'"')
                skipQuoted(c, false);
            else if (m_text.mid(m_at, 2) == QLatin1String("--"))
                skipLine();
            else if (m_text.mid(m_at, 2) == QLatin1String("/*"))
                skipBlockComment();
            else if (c == u'$' && !wordBefore && skipDollarQuoted())
                continue;
            else
                ++m_at;
        }
    }

    // A reference only: the scanned text must outlive the scanner.
    const QString &m_text;
    qsizetype m_at = 0;
};

} // namespace

std::optional<QString> TransactionControlIn(const QString &script)
{
    static const QStringList single = {QStringLiteral("BEGIN"), QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"),
        QStringLiteral("END"), QStringLiteral("ABORT"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    ScriptScanner scanner(script);
    QStringList words;
    while (scanner.nextStatementHead(&words)) {
        const QString first = words.value(0);
        const QString second = words.value(1);
        // Returns the capitalised word itself, for example "COMMIT", so the caller can name what
        // it found.
        if (single.contains(first))
            return first;
        if ((first == QLatin1String("START") || first == QLatin1String("PREPARE"))
            && second == QLatin1String("TRANSACTION"))
            return first + u' ' + second;
    }
    return std::nullopt;
}

} // namespace updater
