/*
 * Turns typed values into statement text and makes the last pass over an assembled statement.
 * finishStatement walks the text once. Quoted literals (found by literalEnd, stripped by unmarked)
 * and marked SQL regions are copied unchanged. With views, whole words outside them are rewritten,
 * and view tables get the VW prefix. isNumber and listEntries read typed values before they are
 * written.
 */
#include "query/StatementText.h"

#include "metadata/NameKey.h"

#include <QRegularExpression>

namespace query {

namespace {

// The list holds upper-case names, so the caller passes the word as meta::upperName returns it.
bool isViewTable(QStringView upper)
{
    static const QStringList tables = {QStringLiteral("A02"), QStringLiteral("A06"), QStringLiteral("A08"),
                                       QStringLiteral("A14"), QStringLiteral("A98"), QStringLiteral("C06"),
                                       QStringLiteral("D05")};
    return tables.contains(upper);
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The size check makes sure both markers fit, so a text of just the two markers yields an empty
// value.
QStringView unmarked(QStringView literal)
{
    if (literal.size() >= 2 * kOpenMarker.size() && literal.startsWith(kOpenMarker) && literal.endsWith(kCloseMarker))
        return literal.mid(kOpenMarker.size(), literal.size() - kOpenMarker.size() - kCloseMarker.size());
    return literal;
}

// End of the quoted literal that starts at `open` (the index of its closing
// quote, or the text's size when it is not closed); '' is a quote inside.
qsizetype literalEnd(QStringView text, qsizetype open)
{
    // Example: for 'it''s' with open at 0, the doubled quote at 3 and 4 is skipped, and the
    // closing quote at 6 is returned.
    qsizetype i = open + 1;
    while (i < text.size()) {
        if (text[i] == u'\'') {
            if (i + 1 < text.size() && text[i + 1] == u'\'') {
                i += 2;
                continue;
            }
            return i;
        }
        ++i;
    }
    return text.size();
}

} // namespace

bool isNumber(const QString &value)
{
    // Matches "+1.5e3", "1." and " .5 ", but not ".", "1e" or "1,5".
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return number.match(value).hasMatch();
}

QStringList listEntries(const QString &value)
{
    static const QRegularExpression readyList(
        QStringLiteral(R"(^\s*\((.*)\)\s*$)"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch ready = readyList.match(value);
    const QString text = ready.hasMatch() ? ready.captured(1) : value;
    QStringList entries;
    QString entry;
    bool quoted = false; // the entry began with a quote
    bool inQuotes = false;
    const auto finish = [&] {
        // A quoted entry is kept as read, even when empty or holding blanks; an unquoted one is
        // trimmed and dropped when blank.
        if (quoted)
            entries.append(entry);
        else if (!entry.trimmed().isEmpty())
            entries.append(entry.trimmed());
        entry.clear();
        quoted = false;
    };
    // Inside quotes a doubled quote adds one quote. A quote opens an entry only at its start, so
    // a'b keeps its quote as text. After a quoted entry, blanks are skipped. Example: "('01',
    // '0''2')" gives 01 and 0'2.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c != u'\'')
                entry += c;
            else if (i + 1 < text.size() && text[i + 1] == u'\'')
                entry += text[++i];
            else
                inQuotes = false;
        } else if (c == u',' || c == u'，') {
            finish();
        } else if (c == u'\'' && !quoted && entry.trimmed().isEmpty()) {
            entry.clear();
            quoted = inQuotes = true;
        } else if (!(quoted && c.isSpace())) {
            entry += c;
        }
    }
    finish();
    if (entries.isEmpty())
        entries.append(QString());
    return entries;
}

QString finishStatement(QStringView text, bool useViews)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\'') {
            const qsizetype end = literalEnd(text, i);
            out += u'\'';
            out += unmarked(text.mid(i + 1, end - i - 1));
            if (end < text.size())
                out += u'\'';
            i = end + 1;
        } else if (text.mid(i).startsWith(kOpenMarker)) {
            qsizetype end = text.indexOf(kCloseMarker, i + kOpenMarker.size());
            if (end < 0)
                end = text.size();
            out += text.mid(i + kOpenMarker.size(), end - i - kOpenMarker.size());
            // An unclosed marker, like an unclosed literal above, copies the rest of the text as
            // is and ends the loop.
            i = end + kCloseMarker.size();
        } else if (useViews && isWordChar(c)) {
            qsizetype end = i;
            while (end < text.size() && isWordChar(text[end]))
                ++end;
            const QString word = meta::upperName(text.mid(i, end - i));
            // A view table is rewritten only when named as a table: before a dot (A02.A0201
            // becomes VWA02.A0201) or between blanks (FROM A02 WHERE). Words are taken whole, so
            // A021 or XA02 never match.
            const bool qualifies = end < text.size() && text[end] == u'.';
            const bool standsAlone = i > 0 && text[i - 1].isSpace() && (end == text.size() || text[end].isSpace());
            if (isViewTable(word) && (qualifies || standsAlone))
                out += QStringLiteral("VW");
            out += word;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace query
