/*
 * Turns a workbook into a framed, hash-checked byte buffer and back, and wraps both directions for
 * files. SaveWorkbook streams fonts, colours, formats, images, print settings, the current sheet
 * index and then each sheet into a payload. It then puts the magic, version and length in front
 * and the SHA-1 of the payload behind. LoadWorkbook checks that frame before WorkbookReader reads
 * the payload in the same field order, testing each value and throwing WorkbookFormatError at the
 * first bad one. The caller's workbook is replaced only after the whole read succeeds. OpenFile
 * and SaveFile add file access and put the file name into the error.
 */
#include "sheet/WorkbookFile.h"

#include "platform/CompleteFile.h"
#include "platform/GridExport.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>

namespace sheet {

namespace {

const QByteArray Magic("TSWB");
// 4 bytes of magic, 2 for the quint16 version and 8 for the quint64 payload length, so 14 bytes;
// HashSize is the length of a SHA-1 digest.
constexpr int HeaderSize = 4 + 2 + 8;
constexpr int HashSize = 20;

// The writer and every reader must share these settings; a different byte order or float precision
// would misread every field after the first. DoublePrecision makes each double 8 bytes.
void prepare(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_6_4);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// Writes the default size, the count, then (index, size) pairs in the axis's iteration order.
// readAxis refuses indexes that do not rise strictly, so that order has to be ascending for the
// file to load again.
void writeAxis(QDataStream &out, const Axis &axis)
{
    out << qint32(axis.defaultSize()) << quint32(axis.customSizes().size());
    for (const auto &[index, size] : axis.customSizes())
        out << qint32(index) << qint32(size);
}

// Being [[noreturn]] lets each check end a branch with this call. Every damage report carries the
// same prefix, with the detail after it.
[[noreturn]] void damaged(const QString &what)
{
    throw WorkbookFormatError(QStringLiteral("表格工作簿数据已损坏：%1").arg(what));
}

} // namespace

// Rebuilds a workbook from the payload, checking as it goes.
class WorkbookReader {
public:
    // m_size is the payload length; count() measures the bytes still unread against it. The reader
    // keeps a reference to the stream, so the stream must outlive it.
    explicit WorkbookReader(QDataStream &in, qint64 size) : m_in(in), m_size(size) { }

    // The fields are read in exactly the order SaveWorkbook writes them; moving any step on one
    // side only shifts every later field.
    Workbook read()
    {
        Workbook book;
        // Each table is cleared before it is filled, so only the file's entries remain, whatever a
        // new Workbook starts with.
        book.m_fonts.clear();
        for (quint32 n = count(); n > 0; --n)
            book.m_fonts.append(string());
        book.m_colors.clear();
        for (quint32 n = count(); n > 0; --n)
            book.m_colors.push_back(Rgb(u32()) & 0xffffffu);
        book.m_formats.clear();
        book.m_formatIndex.clear();
        for (quint32 n = count(); n > 0; --n) {
            CellFormat f;
            f.Align = u8();
            f.Wrap = u8();
            f.Style = u8();
            f.Locked = u8();
            f.Number = NumberFormat(u8());
            for (auto &line : f.Border)
                line = u8();
            f.Font = qint16(i32());
            f.FontSize = qint16(i32());
            f.BackColor = i32();
            f.TextColor = i32();
            // Fonts and colours are read before formats so these indexes can be checked against
            // the tables just filled. A colour index of -1 is accepted as no colour.
            check(f.Font >= 0 && f.Font < book.FontCount(), "font");
            check(f.BackColor >= -1 && f.BackColor < book.ColorCount(), "colour");
            check(f.TextColor >= -1 && f.TextColor < book.ColorCount(), "colour");
            // Text is taken as the highest NumberFormat value; the byte read could be anything up
            // to 255.
            check(int(f.Number) <= int(NumberFormat::Text), "number format");
            // m_formatIndex maps a format to a single index, so a repeated format is refused
            // rather than left with two indexes.
            check(!book.m_formatIndex.contains(f), "format repeated");
            book.m_formatIndex.insert(f, std::uint32_t(book.m_formats.size()));
            book.m_formats.push_back(f);
        }
        // Index 0 must be the default format; format 0 is what startEditing falls back to for a
        // cell that has no entry.
        check(!book.m_formats.empty() && book.m_formats.front() == CellFormat{}, "format table");
        check(!book.m_fonts.isEmpty(), "font table");
        book.m_images.clear();
        for (quint32 n = count(); n > 0; --n) {
            QByteArray image;
            m_in >> image;
            checkStream();
            book.m_images.push_back(image);
        }
        PrintSettings &p = book.m_print;
        // The eight print fields come in a fixed order and are taken without range checks.
        for (int *field : {&p.PaperWidth, &p.PaperHeight, &p.Orientation, &p.MarginLeft, &p.MarginTop, &p.MarginRight,
                 &p.MarginBottom, &p.Scope})
            *field = i32();
        // The current index is read here but checked only once the sheets are loaded and
        // SheetCount is known.
        const int current = i32();
        const quint32 sheets = count();
        check(sheets >= 1, "no sheet");
        book.m_sheets.clear();
        for (quint32 i = 0; i < sheets; ++i)
            book.m_sheets.push_back(readSheet(book));
        check(current >= 0 && current < book.SheetCount(), "current sheet");
        book.m_current = current;
        book.m_modified = false;
        return book;
    }

private:
    // The size limits, 16384 columns and 1048576 rows, match Excel's sheet limits. Frozen panes
    // may cover the whole sheet but not more.
    Sheet readSheet(const Workbook &book)
    {
        Sheet s;
        s.Label = string();
        s.ColumnCount = i32();
        s.RowCount = i32();
        s.FrozenRows = i32();
        s.FrozenColumns = i32();
        s.ShowGrid = u8() != 0;
        check(s.ColumnCount >= 1 && s.ColumnCount <= 16384 && s.RowCount >= 1 && s.RowCount <= 1048576, "size");
        check(
            s.FrozenRows >= 0 && s.FrozenRows <= s.RowCount && s.FrozenColumns >= 0 && s.FrozenColumns <= s.ColumnCount,
            "frozen panes");
        // The axes come after the counts, so each custom index can be bounded by the column or row
        // count.
        s.Widths = readAxis(s.ColumnCount);
        s.Heights = readAxis(s.RowCount);
        for (quint32 n = count(); n > 0; --n) {
            CellRange m;
            m.Col1 = i32();
            m.Row1 = i32();
            m.Col2 = i32();
            m.Row2 = i32();
            // Merge corners are 1-based and inclusive, ordered, inside the sheet and span more
            // than one cell. Each merge is tested against all earlier ones, so the cost grows with
            // the square of the merge count.
            check(m.Col1 >= 1 && m.Row1 >= 1 && m.Col1 <= m.Col2 && m.Row1 <= m.Row2 && m.Col2 <= s.ColumnCount
                    && m.Row2 <= s.RowCount && !m.isSingleCell(),
                "merge");
            for (const CellRange &other : s.Merges)
                check(!other.intersects(m), "overlapping merges");
            s.Merges.push_back(m);
        }
        // Rows must rise strictly and start at 1 or more: rows 2, 5, 9 are accepted, while 5 then
        // 5 is refused. Columns within a row follow the same rule through lastCol.
        int lastRow = 0;
        for (quint32 n = count(); n > 0; --n) {
            const int row = i32();
            check(row > lastRow && row <= s.RowCount, "row");
            lastRow = row;
            // Because rows rise strictly, each lookup here creates a new, empty row entry.
            RowCells &cells = s.Rows[row];
            int lastCol = 0;
            for (quint32 k = count(); k > 0; --k) {
                Cell c;
                c.Column = i32();
                check(c.Column > lastCol && c.Column <= s.ColumnCount, "column");
                lastCol = c.Column;
                c.Format = u32();
                check(c.Format < book.m_formats.size(), "cell format");
                const quint8 flags = u8();
                // Bit 1 marks a number, bit 2 text and bit 4 the extra note and picture; flags 3
                // means number and text. Any other bit is refused.
                check((flags & ~7u) == 0, "cell");
                c.IsNumber = flags & 1;
                if (c.IsNumber) {
                    m_in >> c.Number;
                    checkStream();
                }
                // Without bit 2 the text stays null, which matches SaveWorkbook's isNull test, so
                // null and empty text both survive a round trip.
                if (flags & 2)
                    c.Text = string();
                if (flags & 4) {
                    c.Extra = std::make_unique<CellExtra>();
                    c.Extra->Note = string();
                    c.Extra->Picture = i32();
                    check(c.Extra->Picture >= -1 && c.Extra->Picture < book.ImageCount(), "picture");
                }
                cells.push_back(std::move(c));
            }
            // A listed row must carry at least one cell.
            check(!cells.empty(), "empty row");
        }
        return s;
    }

    // last is the column or row count that bounds the custom indexes; the default size must not be
    // negative.
    Axis readAxis(int last)
    {
        Axis axis(i32());
        check(axis.defaultSize() >= 0, "size");
        int previous = 0;
        for (quint32 n = count(); n > 0; --n) {
            const int index = i32();
            const int size = i32();
            check(index > previous && index <= last && size >= 0, "column width or row height");
            previous = index;
            axis.setSize(index, size);
        }
        return axis;
    }

    // A short read leaves the stream status other than Ok and the value zero, so each read is
    // checked at once, before its value is used.
    void checkStream()
    {
        if (m_in.status() != QDataStream::Ok)
            damaged(QStringLiteral("数据不完整"));
    }
    // The stream is tested first, so truncated data is reported as incomplete rather than as
    // invalid content.
    void check(bool ok, const char *what)
    {
        checkStream();
        if (!ok)
            damaged(QStringLiteral("内容不合法（%1）").arg(QLatin1String(what)));
    }
    // A count of items that follow, each taking at least one byte.
    quint32 count()
    {
        // A count larger than the bytes left cannot be honest: with 10 bytes left, a count of 1000
        // is refused before any loop or allocation runs.
        const quint32 n = u32();
        check(qint64(n) <= m_size - m_in.device()->pos(), "count");
        return n;
    }
    quint32 u32()
    {
        quint32 v = 0;
        m_in >> v;
        checkStream();
        return v;
    }
    qint32 i32()
    {
        qint32 v = 0;
        m_in >> v;
        checkStream();
        return v;
    }
    quint8 u8()
    {
        quint8 v = 0;
        m_in >> v;
        checkStream();
        return v;
    }
    QString string()
    {
        QString v;
        m_in >> v;
        checkStream();
        return v;
    }

    QDataStream &m_in;
    qint64 m_size;
};

// The inner scope ends the payload stream before the payload is used below.
QByteArray SaveWorkbook(const Workbook &book)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        prepare(out);
        out << quint32(book.FontCount());
        for (int i = 0; i < book.FontCount(); ++i)
            out << book.FontName(i);
        out << quint32(book.ColorCount());
        for (int i = 0; i < book.ColorCount(); ++i)
            out << quint32(*book.Color(i) & 0xffffffu);
        out << quint32(book.FormatCount());
        for (int i = 0; i < book.FormatCount(); ++i) {
            const CellFormat &f = book.formatAt(std::uint32_t(i));
            out << f.Align << f.Wrap << f.Style << f.Locked << quint8(f.Number);
            for (const auto line : f.Border)
                out << line;
            out << qint32(f.Font) << qint32(f.FontSize) << qint32(f.BackColor) << qint32(f.TextColor);
        }
        out << quint32(book.ImageCount());
        for (int i = 0; i < book.ImageCount(); ++i)
            out << book.Image(i);
        const PrintSettings &p = book.Print();
        for (int field : {p.PaperWidth, p.PaperHeight, p.Orientation, p.MarginLeft, p.MarginTop, p.MarginRight,
                 p.MarginBottom, p.Scope})
            out << qint32(field);
        out << qint32(book.CurrentSheet()) << quint32(book.SheetCount());
        for (int i = 0; i < book.SheetCount(); ++i) {
            const Sheet &s = *book.sheetAt(i);
            out << s.Label << qint32(s.ColumnCount) << qint32(s.RowCount) << qint32(s.FrozenRows)
                << qint32(s.FrozenColumns) << quint8(s.ShowGrid ? 1 : 0);
            writeAxis(out, s.Widths);
            writeAxis(out, s.Heights);
            out << quint32(s.Merges.size());
            for (const CellRange &m : s.Merges)
                out << qint32(m.Col1) << qint32(m.Row1) << qint32(m.Col2) << qint32(m.Row2);
            out << quint32(s.Rows.size());
            for (const auto &[row, cells] : s.Rows) {
                out << qint32(row) << quint32(cells.size());
                for (const Cell &c : cells) {
                    // These flag bits are the ones readSheet decodes; the optional parts follow in
                    // the same order: number, text, then note and picture.
                    const quint8 flags = (c.IsNumber ? 1 : 0) | (c.Text.isNull() ? 0 : 2) | (c.Extra ? 4 : 0);
                    out << qint32(c.Column) << quint32(c.Format) << flags;
                    if (c.IsNumber)
                        out << c.Number;
                    if (!c.Text.isNull())
                        out << c.Text;
                    if (c.Extra)
                        out << c.Extra->Note << qint32(c.Extra->Picture);
                }
            }
        }
    }
    QByteArray bytes;
    // Reserves the exact total: 14 header bytes, the payload and a 20-byte hash.
    bytes.reserve(HeaderSize + payload.size() + HashSize);
    QDataStream head(&bytes, QIODevice::WriteOnly);
    prepare(head);
    head.writeRawData(Magic.constData(), int(Magic.size()));
    // The quint16 version and the quint64 length fill the rest of HeaderSize after the magic.
    head << WorkbookFormatVersion << quint64(payload.size());
    bytes.append(payload);
    bytes.append(QCryptographicHash::hash(payload, QCryptographicHash::Sha1));
    return bytes;
}

// Checks proceed from cheap to costly: magic, minimum size, version, exact length, hash, then a
// full parse.
void LoadWorkbook(Workbook &book, const QByteArray &bytes)
{
    // A buffer shorter than the magic fails here as not a workbook; one that has the magic but
    // fewer than 14 bytes is reported as incomplete.
    if (!bytes.startsWith(Magic))
        throw WorkbookFormatError(QStringLiteral("数据不是表格工作簿"));
    if (bytes.size() < HeaderSize)
        damaged(QStringLiteral("数据不完整"));
    QDataStream head(bytes);
    prepare(head);
    head.skipRawData(int(Magic.size()));
    quint16 version = 0;
    quint64 length = 0;
    head >> version >> length;
    // A newer version is refused with both version numbers in the message; version 0 is treated as
    // damage.
    if (version > WorkbookFormatVersion)
        throw WorkbookFormatError(QStringLiteral("表格工作簿的格式版本%1比本程序能读的版本%2新，请升级程序")
                                      .arg(version)
                                      .arg(WorkbookFormatVersion));
    if (version == 0)
        damaged(QStringLiteral("格式版本为0"));
    // The length must account for every byte: a 100-byte buffer must declare 100 − 14 − 20 = 66.
    if (length != quint64(bytes.size() - HeaderSize - HashSize))
        damaged(QStringLiteral("数据不完整"));
    const QByteArray payload = bytes.mid(HeaderSize, qsizetype(length));
    // The hash is compared with the last 20 bytes of the buffer.
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha1) != bytes.right(HashSize))
        damaged(QStringLiteral("校验和不符"));
    QDataStream in(payload);
    prepare(in);
    Workbook loaded = WorkbookReader(in, payload.size()).read();
    // Bytes left over after a complete workbook are refused, just like missing ones.
    if (!in.atEnd())
        damaged(QStringLiteral("结尾有多余数据"));
    // Reached only when nothing threw, so a failed load leaves the caller's workbook untouched.
    book = std::move(loaded);
}

// A failure to open is reported directly; errors from reading are rethrown with the file name in
// front of their message.
void OpenFile(Workbook &book, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookFormatError(QStringLiteral("无法打开文件%1：%2").arg(fileName, file.errorString()));
    try {
        LoadWorkbook(book, file.readAll());
    } catch (const WorkbookFormatError &e) {
        throw WorkbookFormatError(QStringLiteral("%1：%2").arg(fileName, e.message()));
    }
}

// The bytes are built before the file is touched. A short write throws inside the callback, and
// any export error is turned into WorkbookFormatError, so callers catch one type.
void SaveFile(const Workbook &book, const QString &fileName)
{
    const QByteArray bytes = SaveWorkbook(book);
    try {
        svc::WriteCompleteStream(fileName, [&](QIODevice &out) {
            if (out.write(bytes) != bytes.size())
                throw svc::TExportError(QStringLiteral("无法写入文件%1：%2").arg(fileName, out.errorString()));
        });
    } catch (const svc::TExportError &error) {
        throw WorkbookFormatError(error.message());
    }
}

} // namespace sheet
