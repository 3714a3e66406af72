// The workbook at roster size: 60,000 rows x 20 columns filled, saved in the
// workbook format, loaded, exported to .xlsx (against libxlsxwriter writing
// the same cells bare), and one screen of the grid painted at row 50,000.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bin/tessaly_sheet_bench
#include "platform/UiService.h"
#include "sheet/WorkbookExport.h"
#include "sheet/WorkbookFile.h"
#include "sheet/ui/Cell.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

using namespace sheet;

namespace {

// The data fills rows 3 to Rows + 2 below a title row, so a sheet has 60,002 rows and 1,200,000
// counted cells.
constexpr int Rows = 60000;
constexpr int Columns = 20;

// Resident and peak memory of the process, in MB (from /proc/self/status).
double memoryMb(const char *field)
{
    // A missing file or field gives 0. The lines read as "VmRSS:   204800 kB"; the first word
    // after the field is in kB, so 204800 / 1024 gives 200 MB.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The value depends only on row and column, so fill and the bare writer produce the same cells.
// col % 4 picks the kind. For row 3, column 5 gives "2001-4-4" (no zero padding), and column 7
// gives 21 padded to "000021".
QString valueText(int row, int col)
{
    static const QStringList names = {QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("李娜"),
        QStringLiteral("刘洋"), QStringLiteral("陈静")};
    switch (col % 4) {
    case 0:
        return names[row % names.size()] + QString::number(row);
    case 1:
        return QStringLiteral("2001-%1-%2").arg(row % 12 + 1).arg(row % 28 + 1);
    case 2:
        return QStringLiteral("第%1党支部").arg(row % 300);
    default:
        return QStringLiteral("%1").arg(row * 7 % 100000, 6, 10, QLatin1Char('0'));
    }
}

// A roster sheet as the roster builder makes it: numbered rows, text
// fields with a text format and wrap, lines under every row.
void fill(Workbook &book)
{
    // Column and row are 1-based here, column before row, with sheet 0 in every call; column 1
    // holds the running number 1..Rows with no format or border.
    book.SetColumnCount(Columns, 0);
    book.SetRowCount(Rows + 2, 0);
    book.MergeCells(1, 1, Columns, 1, 0);
    book.SetCellText(1, 1, 0, QStringLiteral("党员名册"));
    for (int row = 3; row <= Rows + 2; ++row) {
        book.SetCellNumber(1, row, 0, row - 2);
        for (int col = 2; col <= Columns; ++col) {
            book.SetCellText(col, row, 0, valueText(row, col));
            book.SetCellNumberFormat(col, row, 0, NumberFormat::Text);
            book.SetCellBorder(col, row, 0, EdgeBottom, LineThin);
        }
    }
    book.SetFrozen(2, 1, 0);
}

const Workbook &roster()
{
    // The lambda runs only on the first call, so the benchmarks after it share one filled workbook
    // and never time the fill.
    static const Workbook book = [] {
        Workbook b;
        fill(b);
        return b;
    }();
    return book;
}

void Fill(benchmark::State &state)
{
    // RSS is read once before the loop, so the growth counts the workbook still alive inside the
    // round.
    const double before = memoryMb("VmRSS:");
    double grown = 0;
    for (auto _ : state) {
        Workbook book;
        fill(book);
        grown = std::max(grown, memoryMb("VmRSS:") - before); // the first round: later ones reuse freed memory
        benchmark::DoNotOptimize(book);
    }
    state.counters["cells"] = double(Rows) * Columns;
    state.counters["rss_growth_MB"] = grown;
}
BENCHMARK(Fill)->Unit(benchmark::kMillisecond)->Iterations(3);

void Save(benchmark::State &state)
{
    const Workbook &book = roster();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = SaveWorkbook(book);
        size = bytes.size();
    }
    state.counters["MB"] = double(size) / (1024 * 1024);
}
BENCHMARK(Save)->Unit(benchmark::kMillisecond);

void Load(benchmark::State &state)
{
    // The bytes are made once outside the loop, so only loading is timed.
    const QByteArray bytes = SaveWorkbook(roster());
    for (auto _ : state) {
        Workbook book;
        LoadWorkbook(book, bytes);
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

void ExportXlsx(benchmark::State &state)
{
    // The temporary folder lives until the function ends, so the file size can still be read after
    // the loop; each round overwrites the same file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("roster.xlsx"));
    for (auto _ : state)
        ExportExcel(roster(), file);
    state.counters["MB"] = double(QFile(file).size()) / (1024 * 1024);
}
BENCHMARK(ExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same cells written with libxlsxwriter alone: strings and numbers, one format.
void BareLibxlsxwriter(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("bare.xlsx")));
    // The texts are made before the timed loop, in fill's row and column order, so the loop times
    // libxlsxwriter alone.
    std::vector<QByteArray> texts;
    for (int row = 3; row <= Rows + 2; ++row)
        for (int col = 2; col <= Columns; ++col)
            texts.push_back(valueText(row, col).toUtf8());
    for (auto _ : state) {
        lxw_workbook *book = workbook_new(file.constData());
        lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
        lxw_format *format = workbook_add_format(book);
        format_set_num_format(format, "@");
        format_set_bottom(format, LXW_BORDER_THIN);
        size_t i = 0;
        for (int row = 3; row <= Rows + 2; ++row) {
            // libxlsxwriter counts rows and columns from 0, hence row - 1 and col - 1.
            worksheet_write_number(ws, lxw_row_t(row - 1), 0, row - 2, nullptr);
            for (int col = 2; col <= Columns; ++col)
                worksheet_write_string(ws, lxw_row_t(row - 1), lxw_col_t(col - 1), texts[i++].constData(), format);
        }
        // workbook_close writes the file and frees the workbook, so each round starts fresh.
        workbook_close(book);
    }
}
BENCHMARK(BareLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(2);

// Answers every message with Ok, shows no progress and chooses no file, so the grid runs without
// dialogs.
class NoUi : public IUiService {
public:
    Answer message(const QString &, const QString &, Buttons, Icon) override { return Answer::Ok; }
    std::unique_ptr<IProgress> progress(const QString &, int, int, bool) override { return nullptr; }
    std::optional<svc::TChosenFile> saveFile(const QString &, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
};

// One screen (1280 x 800) of the grid at row 50,000, painted into an image.
void PaintScreenAtRow50000(benchmark::State &state)
{
    NoUi ui;
    TCell cell(ui);
    cell.resize(1280, 800);
    cell.LoadWorkbook(SaveWorkbook(roster()));
    // The widget is shown so that the viewport takes its size on the offscreen platform before the
    // image is sized from it.
    cell.show();
    cell.MoveTo(2, 50000);
    QImage screen(cell.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        cell.viewport()->render(&screen);
        benchmark::DoNotOptimize(screen.bits());
    }
    state.counters["peak_rss_MB"] = memoryMb("VmHWM:");
}
BENCHMARK(PaintScreenAtRow50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so it must be set first; a value
    // the user already gave is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before the paint benchmark creates its widget.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
