// A list grid exported in every format and opened in a real reader: the
// titles and values come back, Chinese included; the save dialog's entry
// decides the format and the file name gets its extension.
#include "CsvReader.h"
#include "OfficeReader.h"
#include "platform/GridExport.h"
#include "platform/GridFormats.h"

#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace svc;

namespace {

// U+20000, outside the basic plane: a surrogate pair in UTF-16.
const QString RareCharacter = QString::fromUcs4(U"\U00020000");

// A member list as the screens show it: codes with leading zeros, an
// 18-digit number that must stay text, numbers, an empty cell, and texts
// with the characters each format escapes.
class MemberGrid : public QStandardItemModel {
public:
    // Cells keep their QVariant types. 12.5, 3 and 0 are numbers, the codes keep their leading
    // zeros as text, and the third row's id number is an invalid QVariant, an empty cell.
    MemberGrid()
    {
        setHorizontalHeaderLabels({u"姓名"_s, u"组织代码"_s, u"身份证号码"_s,
                                   u"党费(元)"_s, u"备注, \"说明\""_s});
        addRow({u"张三"_s, u"001.002"_s, u"110101198001150011"_s, 12.5,
                u"a,b \"c\""_s});
        addRow({u"李"_s + RareCharacter + u"四"_s, u"001"_s, u"11010119850301002X"_s, 3,
                u"{括号} \\ <标签> & 50%"_s});
        addRow({u"王五"_s, u"002"_s, QVariant(), 0, u"无"_s});
    }

    // What a reader should see: titles, then each row's cell texts.
    QList<QStringList> Expected() const
    {
        QList<QStringList> rows;
        QStringList titles;
        // Each header and cell is turned to text with toString, so 12.5 becomes "12.5" and the
        // empty cell an empty string. Every format's reader output is compared against these rows.
        for (int column = 0; column < columnCount(); ++column)
            titles << headerData(column, Qt::Horizontal).toString();
        rows << titles;
        for (int row = 0; row < rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < columnCount(); ++column)
                cells << data(index(row, column)).toString();
            rows << cells;
        }
        return rows;
    }

private:
    // Each value becomes the display role of a new item. appendRow hands the items' ownership to
    // the model.
    void addRow(const QVariantList &values)
    {
        QList<QStandardItem *> items;
        for (const QVariant &value : values) {
            auto *item = new QStandardItem;
            item->setData(value, Qt::DisplayRole);
            items << item;
        }
        appendRow(items);
    }
};

// Joins all rows into one list, titles first, in the order the document readers return their
// lines.
QStringList Flattened(const QList<QStringList> &rows)
{
    QStringList cells;
    for (const QStringList &row : rows)
        cells << row;
    return cells;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed open
// yields an empty array.
QByteArray ReadAll(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

// Answers the save dialog with a fixed file and entry, and remembers what it was offered.
class FixedChooser : public IFileChooser {
public:
    explicit FixedChooser(std::optional<TChosenFile> answer) : m_answer(std::move(answer)) {}
    // Records the filters the dialog was given and returns the fixed answer. nullopt acts as a
    // cancelled dialog.
    std::optional<TChosenFile> saveFile(const QString &, const QString &, const QStringList &filters) override
    {
        offered = filters;
        return m_answer;
    }
    QStringList offered;

private:
    std::optional<TChosenFile> m_answer;
};

class GridExportTest : public ::testing::Test {
protected:
    // Writes the grid to 党员名册 with the format's extension in the temporary folder and returns the
    // path.
    QString Export(TExportFormat format)
    {
        const QString file = m_dir.filePath(u"党员名册."_s + ExportExtension(format));
        WriteGrid(m_grid, format, file);
        return file;
    }

    QTemporaryDir m_dir;
    MemberGrid m_grid;
    OfficeReader m_reader;
};

TEST_F(GridExportTest, WorkbookOpensInASpreadsheetWithTitlesAndValues)
{
    EXPECT_EQ(m_reader.SheetRows(Export(TExportFormat::Xlsx)), m_grid.Expected());
}

TEST_F(GridExportTest, RichTextOpensAsADocumentWithEveryCellInOrder)
{
    EXPECT_EQ(m_reader.DocumentLines(Export(TExportFormat::Rtf)), Flattened(m_grid.Expected()));
}

// LibreOffice's HTML reader drops characters beyond the basic plane (a rare
// character of a name); browsers show them, and the page holds them as UTF-8.
TEST_F(GridExportTest, HtmlOpensAsADocumentWithEveryCellInOrder)
{
    const QString file = Export(TExportFormat::Htm);
    QStringList expected = Flattened(m_grid.Expected());
    // First the raw bytes must hold the cell with the rare character as UTF-8. That character is
    // then removed from the expectation before comparing with the reader's lines.
    EXPECT_TRUE(ReadAll(file).contains(expected.filter(RareCharacter).first().toUtf8()));
    expected.replaceInStrings(RareCharacter, QString());
    EXPECT_EQ(m_reader.DocumentLines(file), expected);
}

TEST_F(GridExportTest, HtmlOpensAsATableWithTheSameRowsAndColumns)
{
    // The file is read as a spreadsheet through the named import filter. It must have as many rows
    // as the grid, each row must have the grid's column count, and the first row must be the
    // titles.
    const QList<QStringList> rows = m_reader.SheetRows(Export(TExportFormat::Htm), u"calc_HTML_WebQuery"_s);
    ASSERT_EQ(rows.size(), m_grid.Expected().size());
    for (int row = 0; row < rows.size(); ++row)
        EXPECT_EQ(rows.at(row).size(), m_grid.columnCount()) << "row " << row;
    EXPECT_EQ(rows.first(), m_grid.Expected().first());
}

TEST_F(GridExportTest, CommaSeparatedValuesParseBackToTheGrid)
{
    const QByteArray bytes = ReadAll(Export(TExportFormat::Csv));
    // The file must begin with these three bytes and still parse back to exactly the grid's texts.
    // The reader, given the CSV option string, must agree on the titles.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(ParseCsv(bytes), m_grid.Expected());
    EXPECT_EQ(m_reader.SheetRows(m_dir.filePath(u"党员名册.csv"_s), u"CSV:44,34,76"_s).first(),
              m_grid.Expected().first());
}

TEST_F(GridExportTest, PlainTextHasOneTabSeparatedLinePerRow)
{
    const QByteArray bytes = ReadAll(Export(TExportFormat::Txt));
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // mid(3) drops the three prefix bytes before decoding. Rows then split on CRLF and cells on
    // tabs.
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> rows;
    for (const QString &line : text.split(u"\r\n"_s, Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
    EXPECT_EQ(rows, m_grid.Expected());
}

TEST_F(GridExportTest, LineBreaksInsideAValueKeepEachFormatsRowsIntact)
{
    // One cell holds a CRLF and a tab. Plain text turns each into a space so line and cell counts
    // hold, CSV keeps both inside the field, HTML writes <br>, and RTF writes a \line control
    // word.
    TGridTable table{{u"地址"_s}, {{u"北京\r\n朝阳\t区"_s}}};
    EXPECT_EQ(RenderTxt(table), QByteArray("\xEF\xBB\xBF") + u"地址\r\n北京 朝阳 区\r\n"_s.toUtf8());
    EXPECT_EQ(ParseCsv(RenderCsv(table)), (QList<QStringList>{{u"地址"_s}, {u"北京\r\n朝阳\t区"_s}}));
    EXPECT_TRUE(RenderHtm(table, {}).contains(u"北京<br>朝阳"_s.toUtf8()));
    EXPECT_TRUE(RenderRtf(table).contains("\\line "));
}

// An extension is added unless the name already ends in the format's own extension, ignoring case.
// 名册.txt exported as CSV becomes 名册.txt.csv, and 名册rtf, with no dot, gains .rtf.
TEST_F(GridExportTest, FileNamesGetTheFormatsExtensionUnlessTheyEndInIt)
{
    const struct {
        QString chosen;
        TExportFormat format;
        QString written;
    } cases[] = {
        {u"名册"_s, TExportFormat::Xlsx, u"名册.xlsx"_s},
        {u"名册.XLSX"_s, TExportFormat::Xlsx, u"名册.XLSX"_s},
        {u"名册.rtf"_s, TExportFormat::Rtf, u"名册.rtf"_s},
        {u"名册.txt"_s, TExportFormat::Csv, u"名册.txt.csv"_s},
        {u"名册rtf"_s, TExportFormat::Rtf, u"名册rtf.rtf"_s},
        {u"名册.Htm"_s, TExportFormat::Htm, u"名册.Htm"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithExportExtension(c.chosen, c.format), c.written) << c.chosen.toStdString();
}

TEST_F(GridExportTest, TheChosenEntryDecidesTheFormatOfTheFileWritten)
{
    const struct {
        QString name;
        TExportFormat format;
        QString written;
        QByteArray start; // how a file of that format begins
    } cases[] = {
        {u"a.rtf"_s, TExportFormat::Rtf, u"a.rtf"_s, "{\\rtf1"},
        {u"b"_s, TExportFormat::Xlsx, u"b.xlsx"_s, "PK"},
        {u"c.rtf"_s, TExportFormat::Htm, u"c.rtf.htm"_s, "<!DOCTYPE html>"},
        {u"d"_s, TExportFormat::Csv, u"d.csv"_s, "\xEF\xBB\xBF\xE5\xA7\x93\xE5\x90\x8D,"},
        {u"e"_s, TExportFormat::Txt, u"e.txt"_s, "\xEF\xBB\xBF\xE5\xA7\x93\xE5\x90\x8D\t"},
    };
    for (const auto &c : cases) {
        // The chosen entry's index is the format cast to int, so the entry decides the format
        // rather than the typed name: c.rtf with the HTML entry is written as c.rtf.htm and begins
        // like an HTML page.
        FixedChooser chooser(TChosenFile{m_dir.filePath(c.name), int(c.format)});
        const std::optional<QString> written = ExportGrid(m_grid, chooser);
        ASSERT_TRUE(written.has_value()) << c.name.toStdString();
        EXPECT_EQ(*written, m_dir.filePath(c.written));
        EXPECT_TRUE(ReadAll(*written).startsWith(c.start)) << c.written.toStdString();
        // Every dialog must have been offered exactly the ExportFilters list.
        EXPECT_EQ(chooser.offered, ExportFilters());
    }
}

TEST_F(GridExportTest, CancellingTheSaveDialogWritesNothing)
{
    FixedChooser chooser(std::nullopt);
    EXPECT_FALSE(ExportGrid(m_grid, chooser).has_value());
    // After a cancelled dialog the temporary folder must still be empty.
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

// Rows made as they are asked for, as a statement streams them.
class CountedRows : public IGridRows {
public:
    // Next numbers rows from 1 and stops after the given count. asked() tells how many rows the
    // writer pulled.
    explicit CountedRows(int rows) : m_rows(rows) {}
    QStringList Titles() const override { return {u"序号"_s, u"姓名"_s}; }
    bool Next(QVariantList &values) override
    {
        if (m_next >= m_rows)
            return false;
        ++m_next;
        values = {QString::number(m_next), u"党员%1"_s.arg(m_next)};
        return true;
    }
    int asked() const { return m_next; }

private:
    int m_rows;
    int m_next = 0;
};

// The progress callback returns false on its first call. WriteGrid must then throw a Cancelled
// TAppError and have pulled fewer than all 20000 rows. The path must be left as it was: absent, or
// holding the earlier bytes.
TEST_F(GridExportTest, AStoppedExportLeavesNoFileAndKeepsAnEarlierOne)
{
    for (const TExportFormat format : {TExportFormat::Xlsx, TExportFormat::Csv, TExportFormat::Htm}) {
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(ExportExtension(format).toStdString() + (existed ? " over an earlier file" : ""));
            const QString file = m_dir.filePath(u"stopped."_s + ExportExtension(format));
            // Removing the file first keeps a pass without an earlier file from seeing the file
            // the previous pass left.
            QFile::remove(file);
            if (existed) {
                QFile before(file);
                ASSERT_TRUE(before.open(QIODevice::WriteOnly));
                before.write("earlier export\n");
            }
            CountedRows rows(20000);
            qint64 told = 0;
            try {
                WriteGrid(rows, format, file, [&told](qint64 written) {
                    told = written;
                    return false;
                });
                ADD_FAILURE() << "the export reported success";
            } catch (const TAppError &error) {
                EXPECT_EQ(error.kind(), TErrorKind::Cancelled);
            }
            // Stopped at the first part written, not after reading every row.
            EXPECT_GT(told, 0);
            EXPECT_LT(rows.asked(), 20000);
            QFile after(file);
            EXPECT_EQ(after.exists(), existed);
            if (existed) {
                ASSERT_TRUE(after.open(QIODevice::ReadOnly));
                EXPECT_EQ(after.readAll(), QByteArray("earlier export\n"));
            }
        }
    }
}

TEST_F(GridExportTest, RowsWrittenAsTheyComeMakeTheWholeFile)
{
    for (const TExportFormat format : {TExportFormat::Xlsx, TExportFormat::Csv}) {
        SCOPED_TRACE(ExportExtension(format).toStdString());
        const QString file = m_dir.filePath(u"streamed."_s + ExportExtension(format));
        CountedRows rows(20000);
        qint64 told = 0;
        WriteGrid(rows, format, file, [&told](qint64 written) {
            told = written;
            return true;
        });
        // The last value told equals the 20000 rows. The file read back has 20001 rows: the titles
        // plus every row.
        EXPECT_EQ(told, 20000);
        // 0x0077 covers the group and other permission bits, so none of them may be set.
        EXPECT_EQ(QFile(file).permissions() & 0x0077, 0) << "open to others";
        const QList<QStringList> read =
            format == TExportFormat::Csv ? ParseCsv(ReadAll(file)) : m_reader.SheetRows(file);
        ASSERT_EQ(read.size(), 20001);
        EXPECT_EQ(read.first(), (QStringList{u"序号"_s, u"姓名"_s}));
        EXPECT_EQ(read.last(), (QStringList{u"20000"_s, u"党员20000"_s}));
    }
}

// The target lies in a folder that does not exist. WriteGrid must throw TExportError and leave no
// file at that path.
TEST_F(GridExportTest, AFileThatCannotBeWrittenIsAnErrorAndLeavesNoFile)
{
    for (const TExportFormat format : {TExportFormat::Xlsx, TExportFormat::Csv}) {
        const QString file = m_dir.filePath(u"missing/folder/x."_s + ExportExtension(format));
        EXPECT_THROW(WriteGrid(m_grid, format, file), TExportError);
        EXPECT_FALSE(QFile::exists(file));
    }
}

} // namespace
