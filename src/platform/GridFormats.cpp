/*
 * Streams grid rows into the text export formats. textFormat picks, per format, a begin text, a
 * cell encoder, a row joiner and an end text, and WriteTextGrid drives them over IGridRows,
 * writing the output in chunks. The Render functions run the same path into a memory buffer.
 */
#include "platform/GridFormats.h"

#include "platform/GridExport.h"

#include <QBuffer>
#include <QRegularExpression>
#include <functional>
#include <stdexcept>

namespace svc {

namespace {

// The UTF-8 byte-order mark, written ahead of the text only for Txt and Csv.
const QByteArray ByteOrderMark("\xEF\xBB\xBF");

QString plainCell(const QString &text, bool)
{
    // The CRLF alternative comes first, so a Windows line break becomes one blank, not two.
    static const QRegularExpression separators(QStringLiteral("\r\n|[\t\r\n]"));
    return QString(text).replace(separators, QStringLiteral(" "));
}

QString csvCell(const QString &text, bool)
{
    static const QRegularExpression special(QStringLiteral("[,\"\r\n]"));
    // Only values holding a comma, quote or line break are quoted, with inner quotes doubled: a"b
    // becomes "a""b".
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
    // A title's text sits in a bold group, so the bold ends with the cell.
    return title ? QStringLiteral("\\intbl{\\b ") + body + QStringLiteral("}\\cell ")
                 : QStringLiteral("\\intbl ") + body + QStringLiteral("\\cell ");
}

// Every column gets the same width: 1.25 inches.
constexpr int RtfColumnTwips = 1800;

// What a text format writes: before the rows, each cell (a title or a
// value), each row of cells, and after the rows.
struct TTextFormat {
    QString begin;
    std::function<QString(const QString &text, bool title)> cell;
    std::function<QString(const QStringList &cells)> row;
    QString end;
    bool byteOrderMark = false;
};

// columns matters only for RTF, where every row repeats a definition with one right edge per
// column: three columns give \cellx1800\cellx3600\cellx5400.
TTextFormat textFormat(TExportFormat format, int columns, const QString &title)
{
    switch (format) {
    case TExportFormat::Txt:
        return {{}, plainCell,
            [](const QStringList &cells) { return cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n"); }, {},
            true};
    case TExportFormat::Csv:
        return {{}, csvCell,
            [](const QStringList &cells) { return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n"); }, {}, true};
    case TExportFormat::Htm:
        return {QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>")
                + title.toHtmlEscaped() + QStringLiteral("</title>\n</head>\n<body>\n")
                + QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n"),
            htmCell,
            [](const QStringList &cells) {
                return QStringLiteral("<tr>") + cells.join(QString()) + QStringLiteral("</tr>\n");
            },
            QStringLiteral("</table>\n</body>\n</html>\n")};
    case TExportFormat::Rtf: {
        QString definition = QStringLiteral("\\trowd\\trgaph60");
        for (int column = 1; column <= columns; ++column)
            definition += QStringLiteral("\\cellx%1").arg(column * RtfColumnTwips);
        return {QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"),
            rtfCell,
            [definition](const QStringList &cells) {
                return definition + QLatin1Char('\n') + cells.join(QString()) + QStringLiteral("\\row\n");
            },
            QStringLiteral("}\n")};
    }
    case TExportFormat::Xlsx:
        break;
    }
    // Xlsx is written by WriteXlsx, so reaching here is a logic error.
    throw std::logic_error("not a text format");
}

void writeBytes(QIODevice &out, const QByteArray &bytes)
{
    // A short write counts as failure, so a full disk shows up as TExportError with the device's
    // message.
    if (out.write(bytes) != bytes.size())
        throw TExportError(QStringLiteral("无法写入文件：%1").arg(out.errorString()));
}

QByteArray render(const TGridTable &table, TExportFormat format, const QString &title = {})
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TTableGridRows rows(table);
    WriteTextGrid(rows, format, title, out);
    return out.data();
}

} // namespace

void WriteTextGrid(IGridRows &rows, TExportFormat format, const QString &title, QIODevice &out,
    const TGridRowsWritten &written)
{
    const QStringList titles = rows.Titles();
    const TTextFormat text = textFormat(format, int(titles.size()), title);
    // The begin text and title row are only buffered, so the byte-order mark, written at once,
    // still comes first.
    QString pending = text.begin;
    QStringList cells;
    for (const QString &heading : titles)
        cells << text.cell(heading, true);
    pending += text.row(cells);
    if (text.byteOrderMark)
        writeBytes(out, ByteOrderMark);
    QVariantList values;
    qint64 count = 0;
    const auto flush = [&] {
        writeBytes(out, pending.toUtf8());
        pending.clear();
        // The callback runs after each flush with the rows so far; the last call follows the end
        // text, so it sees the total.
        if (written && !written(count))
            throw TAppError(TErrorKind::Cancelled, QStringLiteral("导出已取消"));
    };
    while (rows.Next(values)) {
        cells.clear();
        for (const QVariant &value : values)
            cells << text.cell(CellText(value), false);
        pending += text.row(cells);
        ++count;
        // Written as the rows come, so memory stays the same for any count.
        if (pending.size() > 1 << 15)
            flush();
    }
    pending += text.end;
    flush();
}

// Each Render call wraps the table as rows and runs WriteTextGrid into a fresh buffer, without
// progress reporting.
QByteArray RenderTxt(const TGridTable &table) { return render(table, TExportFormat::Txt); }
QByteArray RenderCsv(const TGridTable &table) { return render(table, TExportFormat::Csv); }
QByteArray RenderHtm(const TGridTable &table, const QString &title) { return render(table, TExportFormat::Htm, title); }
QByteArray RenderRtf(const TGridTable &table) { return render(table, TExportFormat::Rtf); }

} // namespace svc
