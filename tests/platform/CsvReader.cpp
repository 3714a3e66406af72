/*
 * Parses UTF-8 CSV bytes into rows of fields. It drops a leading byte order mark, splits fields on
 * commas and rows on CR, LF or CRLF, and keeps quoted fields whole. Malformed quoting throws
 * std::runtime_error.
 */
#include "CsvReader.h"

#include <stdexcept>

QList<QStringList> ParseCsv(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes every character is kept, commas and line breaks included. A doubled quote
        // gives one quote, and a single quote ends the quoting; for example "a""b" gives a"b.
        if (quoted) {
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field += text.at(++i);
            else
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A quote after text in the same field, as in ab"c, is refused.
            if (!field.isEmpty())
                throw std::runtime_error("quote inside an unquoted field");
            quoted = fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            fieldStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        throw std::runtime_error("unterminated quoted field");
    // A last row without a line ending is still kept. After "a\n" nothing is pending, so no empty
    // row is added; after "a," or a lone "" one is.
    if (fieldStarted || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}
