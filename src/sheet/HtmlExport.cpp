/*
 * Writes the workbook as one XHTML page: a heading and a table for each sheet, with column widths
 * in a colgroup, row heights on each tr, merges as colspan and rowspan, cell formats as inline CSS
 * and pictures as base64 data URIs. ExportHtml writes the head, whose style block gives every td
 * the default look, then calls writeSheet for each sheet in order. One style cache keyed by format
 * index lives across all sheets, so each format's CSS is built once. QXmlStreamWriter does the
 * escaping, and its error state is checked once at the end.
 */
#include "sheet/WorkbookExport.h"

#include "platform/CompleteFile.h"
#include "platform/GridExport.h"

#include <QHash>
#include <QXmlStreamWriter>

namespace sheet {

namespace {

// Six hex digits, zero-padded, alpha dropped: 0x00ff00 gives #00ff00.
QString cssColor(Rgb rgb) { return QStringLiteral("#%1").arg(rgb & 0xffffffu, 6, 16, QLatin1Char('0')); }

QString cssLine(int line)
{
    // Empty for LineNone or any other code, which cssOf takes as no border declaration.
    return line == LineHeavy ? QStringLiteral("2px solid #000")
        : line == LineThin   ? QStringLiteral("1px solid #000")
                             : QString();
}

QString cssOf(const Workbook &book, const CellFormat &f)
{
    QStringList parts;
    // Single quotes are removed from the font name so it cannot end the quoted CSS string early.
    parts << QStringLiteral("font-family:'%1'").arg(book.FontName(f.Font).remove(QLatin1Char('\'')))
          << QStringLiteral("font-size:%1pt").arg(f.FontSize);
    if (f.Style & StyleBold)
        parts << QStringLiteral("font-weight:bold");
    if (f.Style & StyleItalic)
        parts << QStringLiteral("font-style:italic");
    if (f.Style & StyleUnderline)
        parts << QStringLiteral("text-decoration:underline");
    if (const auto c = book.Color(f.TextColor))
        parts << QStringLiteral("color:") + cssColor(*c);
    if (const auto c = book.Color(f.BackColor))
        parts << QStringLiteral("background:") + cssColor(*c);
    // Same precedence as the .xlsx export: left, then right, then centre; top, then bottom, then
    // middle.
    if (f.Align & AlignLeft)
        parts << QStringLiteral("text-align:left");
    else if (f.Align & AlignRight)
        parts << QStringLiteral("text-align:right");
    else if (f.Align & AlignCenter)
        parts << QStringLiteral("text-align:center");
    if (f.Align & AlignTop)
        parts << QStringLiteral("vertical-align:top");
    else if (f.Align & AlignBottom)
        parts << QStringLiteral("vertical-align:bottom");
    else if (f.Align & AlignMiddle)
        parts << QStringLiteral("vertical-align:middle");
    // pre keeps the cell's spaces and line breaks without wrapping; pre-wrap keeps them and also
    // wraps at the column width.
    parts << (f.Wrap == WrapOn ? QStringLiteral("white-space:pre-wrap") : QStringLiteral("white-space:pre"));
    // The names follow the Edge codes, so Border[e] is the edge named at position e.
    const char *const edges[] = {"left", "top", "right", "bottom"};
    for (int e = 0; e < 4; ++e)
        if (const QString line = cssLine(f.Border[size_t(e)]); !line.isEmpty())
            parts << QStringLiteral("border-%1:%2").arg(QLatin1String(edges[e]), line);
    return parts.join(QLatin1Char(';'));
}

void writeSheet(QXmlStreamWriter &xml, const Workbook &book, int index, QHash<std::uint32_t, QString> &styles)
{
    const Sheet &s = *book.sheetAt(index);
    xml.writeTextElement(QStringLiteral("h2"), s.Label);
    xml.writeStartElement(QStringLiteral("table"));
    xml.writeStartElement(QStringLiteral("colgroup"));
    for (int col = 1; col <= s.ColumnCount; ++col) {
        xml.writeEmptyElement(QStringLiteral("col"));
        // Axis::size gives the default width for columns without a custom size.
        xml.writeAttribute(QStringLiteral("style"), QStringLiteral("width:%1px").arg(s.Widths.size(col)));
    }
    xml.writeEndElement();
    // The cells a merge covers beyond its top-left one are left out.
    QHash<qint64, CellRange> mergeAt;
    // Every cell a merge covers maps to that merge; the key puts the row above bit 20 and the
    // column below it, which stays distinct while columns stay under 2^20.
    for (const CellRange &m : s.Merges)
        for (int r = m.Row1; r <= m.Row2; ++r)
            for (int c = m.Col1; c <= m.Col2; ++c)
                mergeAt.insert(qint64(r) << 20 | c, m);
    for (int row = 1; row <= s.RowCount; ++row) {
        xml.writeStartElement(QStringLiteral("tr"));
        xml.writeAttribute(QStringLiteral("style"), QStringLiteral("height:%1px").arg(s.Heights.size(row)));
        const auto rowCells = s.Rows.find(row);
        // Cells in a row are sorted by column, so one iterator advances along with col instead of
        // searching each column; the default iterator is never used because every use is guarded
        // by rowCells.
        auto next = rowCells == s.Rows.end() ? RowCells::const_iterator{} : rowCells->second.cbegin();
        for (int col = 1; col <= s.ColumnCount; ++col) {
            const Cell *cell = nullptr;
            if (rowCells != s.Rows.end()) {
                while (next != rowCells->second.cend() && next->Column < col)
                    ++next;
                if (next != rowCells->second.cend() && next->Column == col)
                    cell = &*next;
            }
            const auto merge = mergeAt.constFind(qint64(row) << 20 | col);
            // Covered cells other than the merge's top-left get no td; the spans on the corner
            // take their place.
            if (merge != mergeAt.constEnd() && (merge->Col1 != col || merge->Row1 != row))
                continue;
            xml.writeStartElement(QStringLiteral("td"));
            if (merge != mergeAt.constEnd()) {
                if (merge->width() > 1)
                    xml.writeAttribute(QStringLiteral("colspan"), QString::number(merge->width()));
                if (merge->height() > 1)
                    xml.writeAttribute(QStringLiteral("rowspan"), QString::number(merge->height()));
            }
            if (cell) {
                // Format 0 gets no style attribute and keeps the td rule of the head's style
                // block.
                if (cell->Format != 0) {
                    auto style = styles.find(cell->Format);
                    if (style == styles.end())
                        style = styles.insert(cell->Format, cssOf(book, book.formatAt(cell->Format)));
                    xml.writeAttribute(QStringLiteral("style"), *style);
                }
                if (cell->Extra && cell->Extra->Picture >= 0) {
                    xml.writeEmptyElement(QStringLiteral("img"));
                    const QByteArray image = book.Image(cell->Extra->Picture);
                    // The type is read from the leading bytes for PNG, JPEG and GIF; anything else
                    // is labelled bmp, the remaining kind the workbook accepts.
                    const char *type = image.startsWith("\x89PNG") ? "png"
                        : image.startsWith("\xff\xd8")             ? "jpeg"
                        : image.startsWith("GIF")                  ? "gif"
                                                                   : "bmp";
                    xml.writeAttribute(QStringLiteral("src"),
                        QStringLiteral("data:image/%1;base64,").arg(QLatin1String(type))
                            + QString::fromLatin1(image.toBase64()));
                    xml.writeAttribute(QStringLiteral("alt"), QString());
                }
            }
            // The text follows any picture inside the same td; a cell that does not exist gives an
            // empty td.
            xml.writeCharacters(cell ? book.DisplayText(*cell) : QString());
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

void ExportHtml(const Workbook &book, const QString &fileName)
{
    svc::WriteCompleteStream(fileName, [&](QIODevice &file) {
        QXmlStreamWriter xml(&file);
        xml.setAutoFormatting(false);
        // The doctype string goes out as it stands through writeDTD.
        xml.writeDTD(QStringLiteral("<!DOCTYPE html>"));
        xml.writeStartElement(QStringLiteral("html"));
        // The default namespace marks every element as XHTML.
        xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/1999/xhtml"));
        xml.writeStartElement(QStringLiteral("head"));
        xml.writeEmptyElement(QStringLiteral("meta"));
        xml.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
        xml.writeTextElement(QStringLiteral("title"), book.SheetLabel(book.CurrentSheet()));
        // These rules give every td the look of format 0, the workbook's first font at 10 points
        // without wrapping, so only other formats need an inline style.
        xml.writeTextElement(QStringLiteral("style"),
            QStringLiteral("table{border-collapse:collapse;table-layout:fixed}"
                           "td{padding:1px 3px;overflow:hidden;white-space:pre;font-family:'宋体';font-size:10pt}"));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("body"));
        QHash<std::uint32_t, QString> styles;
        for (int i = 0; i < book.SheetCount(); ++i)
            writeSheet(xml, book, i, styles);
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndDocument();
        // Errors are checked once after the whole document; the message takes the device's error
        // text.
        if (xml.hasError())
            throw svc::TExportError(QStringLiteral("无法写入文件%1：%2").arg(fileName, file.errorString()));
    });
}

} // namespace sheet
