#include "platform/GridFormats.h"

#include <QRegularExpression>

namespace svc {

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// Renders the title row and every value row with the given cell and row
// writers, so each format says only how a cell and a row look.
template <class Cell, class Row>
QString renderRows(const TGridTable &table, Cell cell, Row row)
{
    QString out;
    QStringList cells;
    for (const QString &title : table.Titles)
        cells << cell(title, true);
    out += row(cells);
    for (const QVariantList &values : table.Rows) {
        cells.clear();
        for (const QVariant &value : values)
            cells << cell(CellText(value), false);
        out += row(cells);
    }
    return out;
}

QString plainCell(const QString &text, bool)
{
    static const QRegularExpression separators(QStringLiteral("\r\n|[\t\r\n]"));
    return QString(text).replace(separators, QStringLiteral(" "));
}

QString csvCell(const QString &text, bool)
{
    static const QRegularExpression special(QStringLiteral("[,\"\r\n]"));
    if (!text.contains(special))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString htmCell(const QString &text, bool title)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>")).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return title ? QStringLiteral("<th>") + escaped + QStringLiteral("</th>")
                 : QStringLiteral("<td>") + escaped + QStringLiteral("</td>");
}

// RTF is 7-bit: other characters go as \uN? escapes of their UTF-16 units
// (N signed), with "?" for readers without Unicode.
QString rtfText(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out += QStringLiteral("\\line ");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\tab ");
        else if (c.unicode() < 0x20)
            continue;
        else if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(c.unicode()));
    }
    return out;
}

QString rtfCell(const QString &text, bool title)
{
    const QString body = rtfText(text);
    return title ? QStringLiteral("\\intbl{\\b ") + body + QStringLiteral("}\\cell ")
                 : QStringLiteral("\\intbl ") + body + QStringLiteral("\\cell ");
}

// Every column gets the same width: 1.25 inches.
constexpr int RtfColumnTwips = 1800;

} // namespace

QByteArray RenderTxt(const TGridTable &table)
{
    const auto row = [](const QStringList &cells) { return cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n"); };
    return ByteOrderMark + renderRows(table, plainCell, row).toUtf8();
}

QByteArray RenderCsv(const TGridTable &table)
{
    const auto row = [](const QStringList &cells) { return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n"); };
    return ByteOrderMark + renderRows(table, csvCell, row).toUtf8();
}

QByteArray RenderHtm(const TGridTable &table, const QString &title)
{
    const auto row = [](const QStringList &cells) {
        return QStringLiteral("<tr>") + cells.join(QString()) + QStringLiteral("</tr>\n");
    };
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
        + title.toHtmlEscaped() + QStringLiteral("</title>\n</head>\n<body>\n")
        + QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n") + renderRows(table, htmCell, row)
        + QStringLiteral("</table>\n</body>\n</html>\n");
    return page.toUtf8();
}

QByteArray RenderRtf(const TGridTable &table)
{
    QString definition = QStringLiteral("\\trowd\\trgaph60");
    for (int column = 1; column <= table.Titles.size(); ++column)
        definition += QStringLiteral("\\cellx%1").arg(column * RtfColumnTwips);
    const auto row = [&definition](const QStringList &cells) {
        return definition + QLatin1Char('\n') + cells.join(QString()) + QStringLiteral("\\row\n");
    };
    const QString document = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
                                            "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n")
        + renderRows(table, rtfCell, row) + QStringLiteral("}\n");
    return document.toLatin1();
}

} // namespace svc
