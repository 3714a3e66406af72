/*
 * Lays a result grid out on sheet 0 of a workbook, writes it to a CSV or Excel file, and turns a
 * selection of grid cells into the values and labels of a chart. Workbook places are (column, row,
 * sheet) from 1, with row 1 and column 1 holding the headers, so data starts at column 2 and row
 * 2, and ChartData reads the headers back from those places. The Excel export adds its title row
 * only for the time of the export and keeps the book's modified flag as it was.
 */
#include "statistics/StatSheet.h"

#include "platform/CompleteFile.h"
#include "platform/GridExport.h"
#include "platform/GridFormats.h"
#include "platform/GridTable.h"
#include "sheet/Workbook.h"
#include "sheet/WorkbookExport.h"
#include "statistics/StatDesign.h"

#include <set>

namespace stats {

namespace {

// Sets text, background colour index and centred alignment of a header cell on sheet 0.
void header(sheet::Workbook &book, int col, int row, const QString &text, int colour)
{
    book.SetCellText(col, row, 0, text);
    book.SetCellBackColor(col, row, 0, colour);
    book.SetCellAlign(col, row, 0, sheet::AlignCenter | sheet::AlignMiddle);
}

// The title row inserted for an export, gone again when the export ends.
class TTitleRow {
public:
    TTitleRow(sheet::Workbook &book, const QString &title) : m_book(book)
    {
        // At least one column is merged, so a book without columns still gets a title cell.
        const int last = std::max(1, book.ColumnCount(0));
        // Inserting at row 1 moves the column headers to row 2 in the written file.
        book.InsertRows(1, 1, 0);
        book.MergeCells(1, 1, last, 1, 0);
        book.SetCellAlign(1, 1, 0, sheet::AlignCenter | sheet::AlignMiddle);
        book.SetCellFontStyle(1, 1, 0, sheet::StyleBold);
        book.SetCellFontSize(1, 1, 0, 16);
        book.SetCellText(1, 1, 0, title);
    }
    ~TTitleRow()
    {
        // Unmerges across the current column count and deletes the inserted row, putting the book
        // back to its grid.
        m_book.UnmergeCells(1, 1, m_book.ColumnCount(0), 1, 0);
        m_book.DeleteRows(1, 1, 0);
    }

private:
    sheet::Workbook &m_book;
};

} // namespace

void FillStatWorkbook(sheet::Workbook &book, const TStatResult &result)
{
    book.ResetWorkbook();
    // One extra column and row hold the headers: 3 column titles and 2 row titles make a grid of 4
    // columns by 3 rows.
    const int columns = int(result.ColumnTitles.size()) + 1, rows = int(result.RowTitles.size()) + 1;
    book.SetColumnCount(columns, 0);
    book.SetRowCount(rows, 0);
    const int green = book.ColorIndex(kHeaderColour, true);
    for (int col = 2; col <= columns; ++col)
        header(book, col, 1, result.ColumnTitles[col - 2], green);
    for (int row = 2; row <= rows; ++row) {
        header(book, 1, row, result.RowTitles[row - 2], green);
        // Row headers are switched to left alignment after the centred header style.
        book.SetCellAlign(1, row, 0, sheet::AlignLeft | sheet::AlignMiddle);
        for (int col = 2; col <= columns; ++col) {
            const QString &text = result.Cells[size_t(row - 2)][col - 2];
            double number = 0;
            // Texts that look like numbers are stored as numbers so the spreadsheet can compute
            // with them; all others stay text.
            if (sheet::LooksLikeNumber(text, &number))
                book.SetCellNumber(col, row, 0, number);
            else
                book.SetCellText(col, row, 0, text);
            book.SetCellAlign(col, row, 0, sheet::AlignCenter | sheet::AlignMiddle);
        }
    }
    book.SetColumnWidth(0, 160, 1, 0);
    // A freshly filled book counts as unmodified.
    book.ClearModified();
}

void ExportStatWorkbook(sheet::Workbook &book, const QString &title, const QString &fileName)
{
    // Inserting and removing the title row modify the book, so a clear flag is cleared again
    // afterwards.
    const bool modified = book.IsModified();
    {
        // The block ends before the flag is restored; an export error still removes the title row
        // through the destructor but skips restoring the flag.
        TTitleRow titleRow(book, title);
        sheet::ExportExcel(book, fileName);
    }
    if (!modified)
        book.ClearModified();
}

void WriteStatFile(const TStatResult &result, const QString &fileName)
{
    if (fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        svc::TGridTable table;
        // The empty first title stands over the row-title column.
        table.Titles << QString() << result.ColumnTitles;
        for (size_t row = 0; row < result.Cells.size(); ++row) {
            QVariantList values{result.RowTitles[int(row)]};
            for (const QString &text : result.Cells[row])
                values << text;
            table.Rows << values;
        }
        const QByteArray csv = svc::RenderCsv(table);
        // A failed or short write throws TExportError with the file name and the device's error
        // text.
        svc::WriteCompleteStream(fileName, [&](QIODevice &out) {
            if (out.write(csv) != csv.size())
                throw svc::TExportError(QStringLiteral("无法写入文件%1：%2").arg(fileName, out.errorString()));
        });
        return;
    }
    // Other suffixes go through a temporary workbook, so the file gets the same layout and title
    // row as an export of a shown grid.
    sheet::Workbook book;
    FillStatWorkbook(book, result);
    ExportStatWorkbook(book, result.Title, fileName);
}

TStatChartData ChartData(const sheet::Workbook &book, const TCellPlaces &selected, const QString &title, bool skipZero)
{
    struct TPlace {
        int Col, Row;
    };
    // Duplicate places stay in cells but count once in the column and row sets.
    std::vector<TPlace> cells;
    std::set<int> cols, rows;
    for (const auto &[col, row] : selected) {
        cells.push_back({col, row});
        cols.insert(col);
        rows.insert(row);
    }
    TStatChartData data;
    // Refusals are checked in order: a single cell, a block over several rows and columns, then a
    // line that is itself a header row or column.
    if (cells.size() <= 1) {
        data.Message = QStringLiteral("不能对一个单元格进行分析，请选择需要分析的数据行或列！");
        return data;
    }
    if (cols.size() > 1 && rows.size() > 1) {
        data.Message = QStringLiteral("只能对一行或一列的数据进行分析！");
        return data;
    }
    // Places that share both one row and one column are taken as a row.
    const bool oneRow = rows.size() == 1;
    if (oneRow && *rows.begin() < 2) {
        data.Message = QStringLiteral("请选择需要分析的数据行！");
        return data;
    }
    if (!oneRow && *cols.begin() < 2) {
        data.Message = QStringLiteral("请选择需要分析的数据列！");
        return data;
    }
    for (const TPlace &place : cells) {
        // Header cells inside the selected line are left out rather than refused.
        if ((oneRow ? place.Col : place.Row) < 2)
            continue;
        const QString text = book.CellText(place.Col, place.Row, 0);
        if (skipZero && text == u"0")
            continue;
        data.Values << text;
        data.Labels << (oneRow ? book.CellText(place.Col, 1, 0) : book.CellText(1, place.Row, 0));
    }
    if (data.Values.isEmpty()) {
        data.Message = QStringLiteral("没有可分析的数据！");
        return data;
    }
    // Every kept value must parse as a whole number, so a decimal or percentage text refuses the
    // chart and clears what was collected.
    for (const QString &value : data.Values) {
        bool integer = false;
        value.toLongLong(&integer);
        if (!integer) {
            data.Message = QStringLiteral("只能分析数字！");
            data.Values.clear();
            data.Labels.clear();
            return data;
        }
    }
    // A row takes its row header, a column its column header: title "T" and header " Male " give
    // "T[Male]".
    const QString header = oneRow ? book.CellText(1, *rows.begin(), 0) : book.CellText(*cols.begin(), 1, 0);
    data.Title = title + u'[' + header.trimmed() + u']';
    return data;
}

} // namespace stats
