/*
 * Renders a workbook as plain text lines. Header lines give the sheet count, fonts, colours, image
 * count and print settings. Each sheet then gets a summary line, its widths and heights, its
 * merges and one line per stored cell. A cell line holds its name, value, note and picture,
 * followed by words for only those format fields that differ from a default CellFormat. Strings
 * are quoted with escapes, so each cell always fits on one line.
 */
#include "sheet/WorkbookText.h"

namespace sheet {

namespace {

// Color gives an optional value; a present colour prints as six zero-padded hex digits, so
// 0x00ff00 becomes #00ff00, and no colour prints as none.
QString colorText(const Workbook &book, int index)
{
    const auto rgb = book.Color(index);
    return rgb ? QStringLiteral("#%1").arg(*rgb & 0xffffffu, 6, 16, QLatin1Char('0')) : QStringLiteral("none");
}

// Backslashes are escaped first so the backslashes added for quotes and newlines are not doubled.
// For example, a"b becomes "a\"b".
QString quoted(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The format's differences from the default, as words.
QStringList formatWords(const Workbook &book, const CellFormat &f)
{
    const CellFormat plain;
    QStringList words;
    if (f.Font != plain.Font)
        words << QStringLiteral("font=") + book.FontName(f.Font);
    if (f.FontSize != plain.FontSize)
        words << QStringLiteral("size=%1").arg(f.FontSize);
    // The three styles are taken as consecutive bits starting at StyleBold; a Style of StyleBold
    // << 2 prints underline. Higher bits are ignored.
    const char *const styles[] = {"bold", "italic", "underline"};
    for (int bit = 0; bit < 3; ++bit)
        if (f.Style & (StyleBold << bit))
            words << QLatin1String(styles[bit]);
    if (f.Align != plain.Align)
        words << QStringLiteral("align=%1").arg(f.Align);
    if (f.Wrap != plain.Wrap)
        words << QStringLiteral("wrap");
    if (f.BackColor != plain.BackColor)
        words << QStringLiteral("back=") + colorText(book, f.BackColor);
    if (f.TextColor != plain.TextColor)
        words << QStringLiteral("color=") + colorText(book, f.TextColor);
    if (f.Border != plain.Border) {
        // Each side is masked to two bits to index the four names, so the value 1 prints as ?. The
        // sides print in their stored order.
        const char *const lines[] = {"none", "?", "thin", "heavy"};
        words << QStringLiteral("border=%1/%2/%3/%4")
                     .arg(QLatin1String(lines[f.Border[0] & 3]), QLatin1String(lines[f.Border[1] & 3]),
                         QLatin1String(lines[f.Border[2] & 3]), QLatin1String(lines[f.Border[3] & 3]));
    }
    // Locked is compared with CellLocked rather than with the default.
    if (f.Locked == CellLocked)
        words << QStringLiteral("locked");
    // Only WholeNumber and Text get a word; any other number format prints nothing.
    if (f.Number == NumberFormat::WholeNumber)
        words << QStringLiteral("whole-number");
    else if (f.Number == NumberFormat::Text)
        words << QStringLiteral("text-format");
    return words;
}

// Column indexes are named by cutting the last character from CellName(index, 1), which drops the
// one-digit row 1. Rows print as numbers, for example "heights default 20, 3=30 7=0".
QString sizes(const Axis &axis, bool columns)
{
    QStringList parts;
    for (const auto &[index, size] : axis.customSizes())
        parts
            << QStringLiteral("%1=%2").arg(columns ? CellName(index, 1).chopped(1) : QString::number(index)).arg(size);
    return QStringLiteral("%1 default %2%3")
        .arg(columns ? QStringLiteral("widths") : QStringLiteral("heights"))
        .arg(axis.defaultSize())
        .arg(parts.isEmpty() ? QString() : QStringLiteral(", ") + parts.join(QLatin1Char(' ')));
}

} // namespace

// Orientation 1 prints as landscape and Scope 1 as current sheet; every other value prints as the
// other choice.
QStringList DescribeWorkbook(const Workbook &book)
{
    QStringList lines;
    QStringList fonts;
    for (int i = 0; i < book.FontCount(); ++i)
        fonts << book.FontName(i);
    QStringList colors;
    for (int i = 0; i < book.ColorCount(); ++i)
        colors << colorText(book, i);
    lines << QStringLiteral("workbook: %1 sheet(s), current %2").arg(book.SheetCount()).arg(book.CurrentSheet());
    lines << QStringLiteral("fonts: ") + fonts.join(QStringLiteral(", "));
    lines << QStringLiteral("colours: ") + colors.join(QStringLiteral(", "));
    lines << QStringLiteral("images: %1").arg(book.ImageCount());
    const PrintSettings &p = book.Print();
    lines << QStringLiteral("paper %1 x %2 (0.1 mm), %3, margins %4/%5/%6/%7, print %8")
                 .arg(p.PaperWidth)
                 .arg(p.PaperHeight)
                 .arg(p.Orientation == 1 ? QStringLiteral("landscape") : QStringLiteral("portrait"))
                 .arg(p.MarginLeft)
                 .arg(p.MarginTop)
                 .arg(p.MarginRight)
                 .arg(p.MarginBottom)
                 .arg(p.Scope == 1 ? QStringLiteral("current sheet") : QStringLiteral("all sheets"));
    for (int i = 0; i < book.SheetCount(); ++i) {
        const Sheet &s = *book.sheetAt(i);
        lines << QStringLiteral("sheet %1 %2: %3 columns x %4 rows, frozen %5 rows %6 columns%7")
                     .arg(i)
                     .arg(quoted(s.Label))
                     .arg(s.ColumnCount)
                     .arg(s.RowCount)
                     .arg(s.FrozenRows)
                     .arg(s.FrozenColumns)
                     .arg(s.ShowGrid ? QString() : QStringLiteral(", no grid"));
        lines << QStringLiteral("  ") + sizes(s.Widths, true);
        lines << QStringLiteral("  ") + sizes(s.Heights, false);
        for (const CellRange &m : s.Merges)
            lines << QStringLiteral("  merge %1:%2").arg(CellName(m.Col1, m.Row1), CellName(m.Col2, m.Row2));
        for (const auto &[row, cells] : s.Rows)
            for (const Cell &c : cells) {
                QStringList words{QStringLiteral("  ") + CellName(c.Column, row)};
                // 17 significant digits let a double be read back exactly. Text shows only when
                // there is no number, and empty text is skipped.
                if (c.IsNumber)
                    words << QStringLiteral("number=") + QString::number(c.Number, 'g', 17);
                else if (!c.Text.isEmpty())
                    words << quoted(c.Text);
                if (c.Extra && !c.Extra->Note.isEmpty())
                    words << QStringLiteral("note=") + quoted(c.Extra->Note);
                if (c.Extra && c.Extra->Picture >= 0)
                    words << QStringLiteral("picture=%1").arg(c.Extra->Picture);
                // The format words are always appended, even when empty, so a plain cell line
                // holds just its name and value.
                words << formatWords(book, book.formatAt(c.Format));
                lines << words.join(QLatin1Char(' '));
            }
    }
    return lines;
}

} // namespace sheet
