/*
 * Writes a workbook to an .xlsx file through libxlsxwriter. ExportExcel first picks valid,
 * distinct sheet names, then for each sheet writeSheet sets column widths, row heights, merges,
 * cell values, pictures, panes and page setup. Cell looks go through one FormatCache shared by all
 * sheets, so each interned format becomes one lxw_format however many cells use it. Library calls
 * that return an lxw_error go through XlsxFile::check, which throws, and XlsxFile closes the
 * workbook on the way out; the workbook is written into the temporary file that
 * svc::WriteCompleteFile hands over.
 */
#include "sheet/WorkbookExport.h"

#include "platform/CompleteFile.h"
#include "platform/GridExport.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <utility>
#include <xlsxwriter.h>

namespace sheet {

namespace {

// Owns the libxlsxwriter workbook until it is closed, so every error path
// frees it; it writes the temporary file of svc::WriteCompleteFile, and
// names the target in its messages.
class XlsxFile {
public:
    XlsxFile(const QString &partName, const QString &fileName) : m_fileName(fileName)
    {
        // Constant-memory mode is off, so cells may be written in any order; writeSheet writes
        // merges before the cells they cover.
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        m_book = workbook_new_opt(QFile::encodeName(partName).constData(), &options);
        if (!m_book)
            throw svc::TExportError(QStringLiteral("无法创建文件%1").arg(fileName));
    }
    ~XlsxFile()
    {
        // A non-null book is left here only when close() was not reached, as on a throw; the
        // result of this close is dropped.
        if (m_book)
            workbook_close(m_book);
    }
    XlsxFile(const XlsxFile &) = delete;
    XlsxFile &operator=(const XlsxFile &) = delete;

    lxw_workbook *get() const { return m_book; }

    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw svc::TExportError(
                QStringLiteral("无法写入文件%1：%2").arg(m_fileName, QString::fromUtf8(lxw_strerror(error))));
    }

    void close()
    {
        // The pointer is cleared before closing, so the destructor never closes the workbook a
        // second time even when check throws. libxlsxwriter assembles the file at close, so errors
        // of the whole write show up here.
        check(workbook_close(std::exchange(m_book, nullptr)));
    }

private:
    QString m_fileName;
    lxw_workbook *m_book = nullptr;
};

// Drops the top byte, which Rgb ignores.
lxw_color_t rgbOf(Rgb color) { return lxw_color_t(color & 0xffffffu); }

uint8_t lineOf(int line)
{
    // Heavy lines become medium borders; any code other than thin or heavy becomes no border.
    return line == LineHeavy ? LXW_BORDER_MEDIUM : line == LineThin ? LXW_BORDER_THIN : LXW_BORDER_NONE;
}

// One lxw_format per interned cell format, made on first use.
class FormatCache {
public:
    FormatCache(lxw_workbook *xlsx, const Workbook &book) : m_xlsx(xlsx), m_book(book) { }

    // Keyed by the workbook's format index: the first call for an index builds the lxw_format from
    // the interned CellFormat, later calls return the same pointer.
    lxw_format *get(std::uint32_t index)
    {
        const auto it = m_made.constFind(index);
        if (it != m_made.constEnd())
            return *it;
        lxw_format *x = workbook_add_format(m_xlsx);
        const CellFormat &f = m_book.formatAt(index);
        format_set_font_name(x, m_book.FontName(f.Font).toUtf8().constData());
        format_set_font_size(x, f.FontSize);
        if (f.Style & StyleBold)
            format_set_bold(x);
        if (f.Style & StyleItalic)
            format_set_italic(x);
        if (f.Style & StyleUnderline)
            format_set_underline(x, LXW_UNDERLINE_SINGLE);
        if (const auto color = m_book.Color(f.TextColor))
            format_set_font_color(x, rgbOf(*color));
        if (const auto color = m_book.Color(f.BackColor))
            format_set_bg_color(x, rgbOf(*color));
        // If several horizontal bits are set, left wins over right and right over centre; the
        // vertical bits below follow the same order of top, bottom, middle.
        if (f.Align & AlignLeft)
            format_set_align(x, LXW_ALIGN_LEFT);
        else if (f.Align & AlignRight)
            format_set_align(x, LXW_ALIGN_RIGHT);
        else if (f.Align & AlignCenter)
            format_set_align(x, LXW_ALIGN_CENTER);
        if (f.Align & AlignTop)
            format_set_align(x, LXW_ALIGN_VERTICAL_TOP);
        else if (f.Align & AlignBottom)
            format_set_align(x, LXW_ALIGN_VERTICAL_BOTTOM);
        else if (f.Align & AlignMiddle)
            format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
        if (f.Wrap == WrapOn)
            format_set_text_wrap(x);
        format_set_left(x, lineOf(f.Border[EdgeLeft]));
        format_set_top(x, lineOf(f.Border[EdgeTop]));
        format_set_right(x, lineOf(f.Border[EdgeRight]));
        format_set_bottom(x, lineOf(f.Border[EdgeBottom]));
        // General sets no number format, leaving the cell on the file's default.
        if (f.Number == NumberFormat::WholeNumber)
            format_set_num_format(x, "0");
        else if (f.Number == NumberFormat::Text)
            format_set_num_format(x, "@");
        // Cells in .xlsx are locked unless told otherwise, so only editable formats need a call.
        if (f.Locked != CellLocked)
            format_set_unlocked(x);
        m_made.insert(index, x);
        return x;
    }

private:
    lxw_workbook *m_xlsx;
    const Workbook &m_book;
    QHash<std::uint32_t, lxw_format *> m_made;
};

// 254 tenths of a millimetre make one inch; for example 190 gives about 0.748.
double inches(int tenthsOfMillimetre) { return tenthsOfMillimetre / 254.0; }

void writeSheet(const XlsxFile &file, lxw_worksheet *ws, FormatCache &formats, const Workbook &book, int index)
{
    const Sheet &s = *book.sheetAt(index);
    // Column widths, the default over the whole sheet first.
    file.check(
        worksheet_set_column_pixels(ws, 0, lxw_col_t(s.ColumnCount - 1), uint32_t(s.Widths.defaultSize()), nullptr));
    // Axis indices count from 1 while libxlsxwriter counts columns and rows from 0, hence the
    // minus one throughout.
    for (const auto &[col, width] : s.Widths.customSizes())
        file.check(worksheet_set_column_pixels(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), uint32_t(width), nullptr));
    // Row heights here are in points: pixels times 0.75 (96 pixels to 72 points), so a 20-pixel
    // default becomes 15 points.
    worksheet_set_default_row(ws, s.Heights.defaultSize() * 0.75, LXW_FALSE);
    for (const auto &[row, height] : s.Heights.customSizes())
        file.check(worksheet_set_row_pixels(ws, lxw_row_t(row - 1), uint32_t(height), nullptr));

    // A merge takes the format of its top-left cell, or format 0 when that cell does not exist;
    // its string is empty because the cell loop below writes the corner's value into the same
    // cell.
    for (const CellRange &m : s.Merges) {
        const Cell *corner = book.cellAt(m.Col1, m.Row1, index);
        file.check(worksheet_merge_range(ws, lxw_row_t(m.Row1 - 1), lxw_col_t(m.Col1 - 1), lxw_row_t(m.Row2 - 1),
            lxw_col_t(m.Col2 - 1), "", formats.get(corner ? corner->Format : 0)));
    }
    for (const auto &[row, cells] : s.Rows)
        for (const Cell &c : cells) {
            const auto r = lxw_row_t(row - 1);
            const auto col = lxw_col_t(c.Column - 1);
            lxw_format *format = formats.get(c.Format);
            double number = 0;
            // A stored number is written as one; a text that passes LooksLikeNumber becomes a
            // number too unless its format is Text, so "12.5" marked as text stays a string; an
            // existing cell with no text is written blank to keep its format.
            if (c.IsNumber)
                file.check(worksheet_write_number(ws, r, col, c.Number, format));
            else if (!c.Text.isEmpty() && book.formatAt(c.Format).Number != NumberFormat::Text
                && LooksLikeNumber(c.Text, &number))
                file.check(worksheet_write_number(ws, r, col, number, format));
            else if (!c.Text.isEmpty())
                file.check(worksheet_write_string(ws, r, col, c.Text.toUtf8().constData(), format));
            else
                file.check(worksheet_write_blank(ws, r, col, format));
            // The picture is anchored at the cell's top-left corner; the value written above stays
            // underneath it.
            if (c.Extra && c.Extra->Picture >= 0) {
                const QByteArray &image = book.Image(c.Extra->Picture);
                file.check(worksheet_insert_image_buffer(
                    ws, r, col, reinterpret_cast<const unsigned char *>(image.constData()), size_t(image.size())));
            }
        }

    // The frozen counts serve directly as the 0-based first row and column below and right of the
    // panes.
    if (s.FrozenRows > 0 || s.FrozenColumns > 0)
        worksheet_freeze_panes(ws, lxw_row_t(s.FrozenRows), lxw_col_t(s.FrozenColumns));
    // The frozen rows also repeat at the top of every printed page.
    if (s.FrozenRows > 0)
        file.check(worksheet_repeat_rows(ws, 0, lxw_row_t(s.FrozenRows - 1)));
    if (!s.ShowGrid)
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
    // The workbook has one set of print settings, so every sheet gets the same page setup.
    const PrintSettings &p = book.Print();
    if (p.Orientation == 1)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    // Only a paper of 2100 by 2970 tenths of a millimetre selects paper code 9; any other size
    // leaves the library's default paper.
    if (p.PaperWidth == 2100 && p.PaperHeight == 2970)
        worksheet_set_paper(ws, 9);
    worksheet_set_margins(ws, inches(p.MarginLeft), inches(p.MarginRight), inches(p.MarginTop), inches(p.MarginBottom));
}

} // namespace

bool LooksLikeNumber(const QString &text, double *value)
{
    // Accepts an optional minus sign, an integer part of at most 15 digits without a leading zero,
    // and an optional fraction: "-12.50" and "0.5" pass, while "007", "+3", "1e5", ".5" and
    // "1,000" fail and stay text. Fifteen digits keep the integer part within the integers a
    // double holds exactly.
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
    if (!plain.match(text).hasMatch())
        return false;
    if (value)
        *value = text.toDouble();
    return true;
}

QStringList ExcelSheetNames(const Workbook &book)
{
    // Characters that .xlsx sheet names cannot hold: both brackets, colon, star, question mark and
    // both slashes.
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    QStringList names;
    for (int i = 0; i < book.SheetCount(); ++i) {
        QString base = book.SheetLabel(i);
        base.remove(forbidden);
        base = base.trimmed();
        // A sheet name may not start with an apostrophe; one is removed here.
        if (base.startsWith(QLatin1Char('\'')))
            base.remove(0, 1);
        if (base.isEmpty())
            base = QStringLiteral("Sheet%1").arg(i + 1);
        // Names are cut to 31 characters and compared without case; a clash gets a suffix from (2)
        // upward, with the base cut to leave room, so "Data" and "data" become "Data" and
        // "data(2)".
        QString name = base.left(31);
        for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n) {
            const QString suffix = QStringLiteral("(%1)").arg(n);
            name = base.left(31 - suffix.size()) + suffix;
        }
        names << name;
    }
    return names;
}

void ExportExcel(const Workbook &book, const QString &fileName)
{
    // The workbook is built in the temporary file named partName that WriteCompleteFile passes in.
    svc::WriteCompleteFile(fileName, [&](const QString &partName) {
        XlsxFile file(partName, fileName);
        FormatCache formats(file.get(), book);
        const QStringList names = ExcelSheetNames(book);
        for (int i = 0; i < book.SheetCount(); ++i) {
            // Names were computed once up front so each sheet index takes its deduplicated name.
            lxw_worksheet *ws = workbook_add_worksheet(file.get(), names[i].toUtf8().constData());
            if (!ws)
                throw svc::TExportError(QStringLiteral("无法写入文件%1：工作表%2").arg(fileName, names[i]));
            writeSheet(file, ws, formats, book, i);
            // The workbook's current sheet opens as the active one.
            if (i == book.CurrentSheet())
                worksheet_activate(ws);
        }
        // Closing inside the lambda lets a write error throw before the lambda returns; the
        // destructor then has nothing left to close.
        file.close();
    });
}

} // namespace sheet
