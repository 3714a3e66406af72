// The exports read back: the .xlsx by LibreOffice (merges, values as
// numbers, bold, fills), the HTML page by an XML reader (well-formed, every
// row of the table spanning the sheet's columns).
#include "FullWorkbook.h"
#include "platform/GridExport.h"
#include "platform/OfficeReader.h"
#include "sheet/WorkbookExport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace sheet;

namespace {

// One cell of the office reader's HTML: its raw attribute text, with " bold" appended when the
// content held a <b> tag, and its text with every tag removed and the ends trimmed.
struct HtmlCell {
    QString attributes;
    QString text;
};

// The cells of LibreOffice's HTML, attributes and inner text without tags.
QList<HtmlCell> officeCells(const QString &html)
{
    QList<HtmlCell> cells;
    // The lazy match stops each cell at its own closing tag, and DotMatchesEverything lets a
    // cell's content run across line breaks. Capture 1 is the attribute text and capture 2 the
    // inner markup.
    static const QRegularExpression td(
        QStringLiteral("<td([^>]*)>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    for (auto it = td.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString inner = m.captured(2);
        // Bold has to be read before the tags are stripped, because only the text is left
        // afterwards. Adding it to the attributes lets the has and hasNot lists check bold like
        // any other attribute.
        const bool bold = inner.contains(QLatin1String("<b>"));
        inner.remove(tag);
        cells.append({m.captured(1) + (bold ? QStringLiteral(" bold") : QString()), inner.trimmed()});
    }
    return cells;
}

} // namespace

TEST(WorkbookExport, ExcelFileShowsMergesNumbersBoldAndFillsInARealReader)
{
    QTemporaryDir dir;
    // A non-ASCII file name makes both the writer and the reader handle such a path.
    const QString file = dir.filePath(QStringLiteral("统计.xlsx"));
    ExportExcel(sheettest::FullWorkbook(), file);
    OfficeReader office;
    // The exported file is handed to the office reader, and its HTML rendering is what every check
    // below inspects.
    const QString html = office.SpreadsheetHtml(file);
    const QList<HtmlCell> cells = officeCells(html);

    struct Expect {
        const char *text;
        std::vector<const char *> has;
        std::vector<const char *> hasNot;
    };
    // Each entry finds a cell by its visible text. The cell must contain every substring in has
    // and none in hasNot. The "3" entry shows the rounding format changes only the shown text,
    // since sdval still carries 2.6.
    const std::vector<Expect> expected = {
        {"党员统计表", {"colspan=8", "bold", "align=\"center\""}, {"rowspan"}},
        {"项目", {"colspan=2", "rowspan=2"}, {"bold"}},
        {"300.25", {"sdval=\"300.25\"", "bgcolor=\"#FFC8C8\"", "border-bottom: 2px"}, {"colspan"}},
        {"500.25", {"sdval=\"500.25\"", "bgcolor=\"#FFC8C8\""}, {}},
        {"3", {"sdval=\"2.6\""}, {}}, // a whole-number format over 2.6
        {"007", {}, {"sdval"}}, // text format: the code stays text
        {"解释", {}, {"sdval", "bgcolor"}}, // the second sheet
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.text);
        // Only the first cell whose text matches is checked, so each listed text has to pick out
        // the intended cell.
        const auto cell = std::find_if(
            cells.begin(), cells.end(), [&](const HtmlCell &c) { return c.text == QString::fromUtf8(e.text); });
        // On a miss, the whole page is printed so the cell list can be inspected.
        ASSERT_NE(cell, cells.end()) << html.toStdString();
        for (const char *a : e.has)
            EXPECT_TRUE(cell->attributes.contains(QLatin1String(a))) << a << " in " << cell->attributes.toStdString();
        for (const char *a : e.hasNot)
            EXPECT_FALSE(cell->attributes.contains(QLatin1String(a))) << a << " in " << cell->attributes.toStdString();
    }
    // These are plain substring checks against the whole page, not against single cells.
    EXPECT_TRUE(html.contains(QStringLiteral("统计表")));
    EXPECT_TRUE(html.contains(QStringLiteral("指标解释")));
}

TEST(WorkbookExport, ExcelSheetNamesAreMadeValidAndUnique)
{
    Workbook b;
    b.InsertSheet(1, 3);
    // The first label loses its bracket, colon, slash, question-mark and star characters. That
    // makes it equal to the second label.
    b.SetSheetLabel(0, QStringLiteral("No.1_第一[支部]:/?*"));
    b.SetSheetLabel(1, QStringLiteral("No.1_第一支部"));
    b.SetSheetLabel(2, QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三"));
    b.SetSheetLabel(3, QStringLiteral("[]"));
    const QStringList names = ExcelSheetNames(b);
    // The rules shown: forbidden characters are dropped, and a repeat gets "(2)". The 33-character
    // label is cut to 31 characters, the thirty-character run plus one more. A label left empty
    // ("[]" with its brackets removed) falls back to "Sheet" plus its one-based position, here 4.
    const QStringList expected = {QStringLiteral("No.1_第一支部"), QStringLiteral("No.1_第一支部(2)"),
        QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"), QStringLiteral("Sheet4")};
    EXPECT_EQ(names, expected);
}

TEST(WorkbookExport, AFailedExportLeavesNoFile)
{
    QTemporaryDir dir;
    const Workbook b = sheettest::FullWorkbook();
    // The nested folders do not exist, so opening the target must fail. It also shows the exporter
    // does not create them.
    const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/folder/out.xlsx"));
    EXPECT_THROW(ExportExcel(b, inMissingFolder), svc::TExportError);
    EXPECT_THROW(ExportHtml(b, dir.filePath(QStringLiteral("no/such/folder/out.html"))), svc::TExportError);
    // After both failed exports the temporary folder is still empty: no partial file, no created
    // folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(WorkbookExport, HtmlIsWellFormedAndEveryRowSpansTheSheet)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.html"));
    const Workbook book = sheettest::FullWorkbook();
    ExportHtml(book, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);

    struct Found {
        QString style;
        int colspan = 1;
        int rowspan = 1;
    };
    // Maps each cell's text to its style and spans. If a text repeats, the later cell overwrites
    // the earlier one.
    QMap<QString, Found> byText;
    // Tables are counted from -1, so the first table gets index 0 and matches sheet 0.
    int table = -1;
    int row = 0;
    int col = 0;
    QString text;
    Found current;
    // Rows and columns are one-based. The two extra slots in each direction keep the look-ahead at
    // col + 1, and spans ending on the last row or column, inside the grid.
    std::vector<std::vector<int>> covered; // per table row: columns taken from above by rowspans
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"table") {
            ++table;
            row = 0;
            covered.assign(size_t(book.RowCount(table)) + 2, std::vector<int>(size_t(book.ColumnCount(table)) + 2, 0));
        } else if (xml.isStartElement() && xml.name() == u"tr") {
            ++row;
            col = 0;
        } else if (xml.isStartElement() && xml.name() == u"td") {
            ++col;
            // The new cell's column is the first free one after the previous cell, skipping slots
            // already filled by a rowspan from a row above.
            while (covered[size_t(row)][size_t(col)])
                ++col;
            const auto a = xml.attributes();
            current = {a.value(QLatin1String("style")).toString(),
                a.hasAttribute(QLatin1String("colspan")) ? a.value(QLatin1String("colspan")).toInt() : 1,
                a.hasAttribute(QLatin1String("rowspan")) ? a.value(QLatin1String("rowspan")).toInt() : 1};
            // Marks the whole rectangle the cell covers, including its own row, so later rows skip
            // the columns it reaches down into.
            for (int r = row; r < row + current.rowspan; ++r)
                for (int c = col; c < col + current.colspan; ++c)
                    covered[size_t(r)][size_t(c)] = 1;
            // col ends on the last column the span takes. The next cell's ++col then lands just
            // after it.
            col += current.colspan - 1;
            // Text is reset at each cell start, so characters between cells never reach the next
            // cell's key.
            text.clear();
        } else if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isEndElement() && xml.name() == u"td") {
            // Empty cells are not recorded, so byText holds only cells with visible text.
            if (!text.isEmpty())
                byText.insert(text, current);
        } else if (xml.isEndElement() && xml.name() == u"tr") {
            // Columns at the end of the row taken by rowspans from above still count. Only after
            // skipping them must col equal the sheet's column count.
            while (covered[size_t(row)][size_t(col + 1)])
                ++col;
            EXPECT_EQ(col, book.ColumnCount(table)) << "table " << table << " row " << row;
        }
    }
    // A parse error means the page is not well-formed XML. Checking it after the loop catches
    // errors that stop the walk early.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // One table per sheet, in order: the last table index is the sheet count minus one.
    EXPECT_EQ(table, book.SheetCount() - 1);

    ASSERT_TRUE(byText.contains(QStringLiteral("党员统计表")));
    EXPECT_EQ(byText[QStringLiteral("党员统计表")].colspan, 8);
    EXPECT_TRUE(byText[QStringLiteral("党员统计表")].style.contains(QLatin1String("font-weight:bold")));
    EXPECT_EQ(byText[QStringLiteral("项目")].rowspan, 2);
    EXPECT_TRUE(byText[QStringLiteral("300.25")].style.contains(QLatin1String("background:#ffc8c8")));
    // A line break survives, and the page keeps it on screen.
    EXPECT_TRUE(byText.contains(QStringLiteral("两行\n文字")));
    // The XML reader has consumed the file, so it is rewound before the raw page is read as text.
    f.seek(0);
    const QString page = QString::fromUtf8(f.readAll());
    // The page's td rule must contain white-space:pre, which keeps the line break in the cell's
    // text visible in a browser.
    EXPECT_TRUE(page.contains(QLatin1String("td{")) && page.contains(QLatin1String("white-space:pre;")));
    // Notes are hidden: never in the page.
    EXPECT_FALSE(page.contains(QLatin1String("@1.1")));
}
