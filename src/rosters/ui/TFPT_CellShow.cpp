/*
 * Preview window for a roster being built. Once shown, it starts its worker. Each sheet the worker
 * reads arrives as a queued signal and is written into the read-only grid. For each sheet, the
 * window also records the sheet's code and record count at the sheet's index, and adds a page menu
 * entry. While a run is on, the toolbar is disabled, and close or Escape only ask the worker to
 * stop. runEnded restores the controls, applies the paper settings and reports any notes. The
 * toolbar and the cell menu act on the selected cells or the whole data area of the current sheet,
 * and redraw afterwards.
 */
#include "rosters/ui/TFPT_CellShow.h"

#include "platform/AppError.h"
#include "platform/UiService.h"
#include "rosters/RosterFile.h"
#include "rosters/RosterKind.h"
#include "rosters/RosterSheetWriter.h"
#include "rosters/threadFoundCell.h"
#include "sheet/Workbook.h"
#include "sheet/ui/Cell.h"
#include "sheet/ui/FontTextMeasure.h"
#include "sheet/ui/ExcelExportDialog.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace rosters {

namespace {

enum MenuCommand { NoBackground = 1, RowStripes = 2, ColumnStripes = 3 };

const sheet::Rgb kGrey = sheet::MakeRgb(192, 192, 192);
const sheet::Rgb kWhite = sheet::MakeRgb(255, 255, 255);

// Kinds that FindRosterKind does not know get the fixed caption instead.
QString previewCaption(const QString &kind)
{
    const TRosterKind *found = FindRosterKind(kind);
    return found ? found->PreviewCaption : QStringLiteral("打印预览");
}

} // namespace

TFPT_CellShow::TFPT_CellShow(
    db::ConnectionSettings settings, IUiService &ui, TRosterWork work, TRosterLimits limits, QWidget *parent)
    : QDialog(parent), m_ui(ui), m_worker(std::make_unique<threadFoundCell>(std::move(settings), work, limits)),
      m_work(std::move(work))
{
    setObjectName(QStringLiteral("TFPT_CellShow"));
    setWindowTitle(previewCaption(m_work.Kind));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolBar"));
    layout->addWidget(m_toolbar);
    m_state = new QLabel(QStringLiteral("后台正在创建名册，请耐心等待..."), this);
    m_state->setObjectName(QStringLiteral("lblState"));
    m_stop = new QPushButton(QStringLiteral("中止生成名册"), this);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_stop->setToolTip(QStringLiteral("中止当前名册生成"));
    m_stop->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // One step per planned sheet; the progress signal's position sets the value and its total is
    // ignored.
    m_progress->setRange(0, int(m_work.Sheets.size()));
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(m_state, 1);
    stateRow->addWidget(m_stop);
    stateRow->addWidget(m_progress, 1);
    layout->addLayout(stateRow);
    m_cell = new sheet::TCell(ui, this);
    m_cell->setObjectName(QStringLiteral("Cell"));
    m_cell->SetWorkbookReadonly(true);
    // Hidden until the first sheet arrives in addSheet, or until runEnded finds sheets to show.
    m_cell->hide();
    layout->addWidget(m_cell, 1);
    auto *status = new QStatusBar(this);
    m_code = new QLabel(status);
    m_code->setObjectName(QStringLiteral("lblCode"));
    m_page = new QLabel(status);
    m_page->setObjectName(QStringLiteral("lblPage"));
    status->addWidget(m_code);
    status->addWidget(m_page, 1);
    layout->addWidget(status);
    buildToolbar();

    // A double click on the state shows the stop button for a while.
    m_state->installEventFilter(this);
    connect(m_stop, &QPushButton::clicked, this, [this] { AskStop(); });
    connect(m_worker.get(), &threadFoundCell::progress, this,
        [this](int position, int) { m_progress->setValue(position); });
    connect(m_worker.get(), &threadFoundCell::sheetStarted, this,
        [this](const QString &label) { m_state->setText(QStringLiteral("正在创建名册:") + label); });
    // Handlers run on this window's thread because the connection is queued, so writing into the
    // workbook never races the worker.
    connect(m_worker.get(), &threadFoundCell::sheetRead, this,
        [this](const std::shared_ptr<TRosterSheet> &sheet) { svc::Guarded(m_ui, [&] { addSheet(sheet); }); });
    connect(m_worker.get(), &threadFoundCell::runFinished, this,
        [this](const TRosterOutcome &outcome) { svc::Guarded(m_ui, [&] { runEnded(outcome); }); });
    connect(m_cell, &sheet::TCell::OnMouseLClick, this, [this](int col, int row) { showCellFormat(col, row); });
    // Cell-area menu entries are offered only after the run, since they repaint the workbook.
    connect(m_cell, &sheet::TCell::OnMenuStart, this, [this](int, int, int section) {
        if (section != sheet::TCell::MenuCell || m_running)
            return;
        m_cell->AddMenuItem(NoBackground, QStringLiteral("无背景色(&B)..."), 0);
        m_cell->AddMenuItem(RowStripes, QStringLiteral("行背景色黑白相间(&R)"), 0);
        m_cell->AddMenuItem(ColumnStripes, QStringLiteral("列背景色黑白相间(&C)"), 0);
    });
    connect(m_cell, &sheet::TCell::OnMenuCommand, this, [this](int, int, int id) {
        svc::Guarded(m_ui, [&] {
            if (id == NoBackground)
                ClearBackground();
            else if (id == RowStripes)
                StripeRows();
            else if (id == ColumnStripes)
                StripeColumns();
        });
    });
}

TFPT_CellShow::~TFPT_CellShow()
{
    // The worker is stopped and joined before the window's members go away, so no run is still
    // emitting to a half-destroyed window.
    m_worker->requestStop();
    m_worker->wait();
}

bool TFPT_CellShow::Running() const { return m_running; }

int TFPT_CellShow::CurrentSheet() const { return m_cell->CurrentSheet(); }

void TFPT_CellShow::buildToolbar()
{
    // Every action gets an object name; updatePaging finds actPrior and actNext by those names, so
    // renaming them breaks paging.
    const auto add = [this](const QString &text, const QString &name, auto handler) {
        QAction *action = m_toolbar->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, handler] { svc::Guarded(m_ui, handler); });
        return action;
    };
    add(QStringLiteral("上一页"), QStringLiteral("actPrior"), [this] { PriorPage(); });
    add(QStringLiteral("下一页"), QStringLiteral("actNext"), [this] { NextPage(); });
    auto *pages = new QToolButton(m_toolbar);
    pages->setObjectName(QStringLiteral("btnPages"));
    pages->setText(QStringLiteral("页选择"));
    pages->setPopupMode(QToolButton::InstantPopup);
    m_pages = new QMenu(pages);
    m_pages->setObjectName(QStringLiteral("pageMenu"));
    pages->setMenu(m_pages);
    m_toolbar->addWidget(pages);
    m_toolbar->addSeparator();
    m_fonts = new QComboBox(m_toolbar);
    m_fonts->setObjectName(QStringLiteral("cbFont"));
    m_fonts->setToolTip(QStringLiteral("字体"));
    m_fonts->addItems(QFontDatabase::families());
    m_toolbar->addWidget(m_fonts);
    connect(m_fonts, &QComboBox::textActivated, this, [this](const QString &name) { SetFontName(name); });
    m_sizes = new QComboBox(m_toolbar);
    m_sizes->setObjectName(QStringLiteral("cbSize"));
    m_sizes->setToolTip(QStringLiteral("字号"));
    for (int size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_sizes->addItem(QString::number(size));
    // Starts at 10, the same fallback showCellFormat uses for cells without a size.
    m_sizes->setCurrentText(QStringLiteral("10"));
    m_toolbar->addWidget(m_sizes);
    connect(m_sizes, &QComboBox::textActivated, this, [this](const QString &size) { SetFontSize(size.toInt()); });
    add(QStringLiteral("粗体"), QStringLiteral("actBold"), [this] { ToggleStyle(sheet::StyleBold); });
    add(QStringLiteral("斜体"), QStringLiteral("actItalic"), [this] { ToggleStyle(sheet::StyleItalic); });
    add(QStringLiteral("下划线"), QStringLiteral("actUnderline"), [this] { ToggleStyle(sheet::StyleUnderline); });
    const auto colour = [this](bool back) {
        QColorDialog dialog(Qt::white, this);
        dialog.setObjectName(QStringLiteral("colorDialog"));
        // A cancelled colour dialog changes nothing.
        if (m_ui.execWindow(dialog) != QDialog::Accepted)
            return;
        const QColor c = dialog.selectedColor();
        const int index = m_cell->workbook().ColorIndex(sheet::MakeRgb(c.red(), c.green(), c.blue()), true);
        changeSelection([&](sheet::Workbook &book, int col, int row, int s) {
            back ? book.SetCellBackColor(col, row, s, index) : book.SetCellTextColor(col, row, s, index);
        });
    };
    // The same dialog serves both actions; the flag picks whether the background or the text
    // colour of each selected cell is set.
    add(QStringLiteral("背景色"), QStringLiteral("actBackColor"), [colour] { colour(true); });
    add(QStringLiteral("字体颜色"), QStringLiteral("actTextColor"), [colour] { colour(false); });
    add(QStringLiteral("拆行显示"), QStringLiteral("actWrap"), [this] {
        const sheet::CellRange range = m_cell->SelectedRange();
        // Wrapping toggles from the top-left selected cell: if it is WrapOn, the whole selection
        // loses wrapping; otherwise all of it gets it.
        SetWrap(m_cell->workbook().CellWrap(range.Col1, range.Row1, CurrentSheet()) != sheet::WrapOn);
    });
    add(QStringLiteral("居左"), QStringLiteral("actLeft"),
        [this] { SetAlignment(sheet::AlignLeft, sheet::AlignHorizontalMask); });
    add(QStringLiteral("水平居中"), QStringLiteral("actCenter"),
        [this] { SetAlignment(sheet::AlignCenter, sheet::AlignHorizontalMask); });
    add(QStringLiteral("居右"), QStringLiteral("actRight"),
        [this] { SetAlignment(sheet::AlignRight, sheet::AlignHorizontalMask); });
    add(QStringLiteral("居上"), QStringLiteral("actTop"),
        [this] { SetAlignment(sheet::AlignTop, sheet::AlignVerticalMask); });
    add(QStringLiteral("垂直居中"), QStringLiteral("actMiddle"),
        [this] { SetAlignment(sheet::AlignMiddle, sheet::AlignVerticalMask); });
    add(QStringLiteral("居下"), QStringLiteral("actBottom"),
        [this] { SetAlignment(sheet::AlignBottom, sheet::AlignVerticalMask); });
    m_toolbar->addSeparator();
    add(QStringLiteral("打印当前页"), QStringLiteral("actPrint"), [this] {
        // The print actions differ only in the scope passed before Print or PrintPreview.
        m_cell->SetPrintScope(1);
        m_cell->Print(0);
    });
    add(QStringLiteral("打印全部"), QStringLiteral("actPrintAll"), [this] {
        m_cell->SetPrintScope(0);
        m_cell->Print(0);
    });
    add(QStringLiteral("打印设置"), QStringLiteral("actPrintSetup"), [this] {
        m_cell->SetPrintScope(1);
        m_cell->Print(1);
    });
    add(QStringLiteral("页面设置"), QStringLiteral("actPageSetup"), [this] { m_cell->PageSetupDialog(); });
    add(QStringLiteral("打印浏览"), QStringLiteral("actPreview"), [this] {
        m_cell->SetPrintScope(1);
        m_cell->PrintPreview();
    });
    add(QStringLiteral("导出Excel"), QStringLiteral("actExport"), [this] { ExportExcel(); });
}

void TFPT_CellShow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showing the window again after a hide must not start the worker a second time.
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    // The toolbar stays disabled until runEnded, so the grid isn't formatted or printed while
    // sheets are still arriving.
    m_toolbar->setEnabled(false);
    m_worker->start();
}

void TFPT_CellShow::addSheet(const std::shared_ptr<TRosterSheet> &sheet)
{
    // One measurer is shared by every call and every window.
    static const sheet::FontTextMeasure fonts;
    WriteRosterSheet(m_cell->workbook(), m_work.Headings, *sheet, fonts);
    // m_codes and m_records are appended in arrival order and looked up by sheet index, so they
    // rely on sheets arriving in index order. Queued signals from one thread keep their order.
    m_codes << sheet->Code;
    m_records.push_back(int(sheet->Rows.size()));
    QAction *page = m_pages->addAction(sheet->Label);
    page->setObjectName(QStringLiteral("page%1").arg(sheet->Index));
    const int index = sheet->Index;
    // The index is copied into the lambda, so each page entry keeps opening its own sheet.
    connect(page, &QAction::triggered, this, [this, index] { ShowSheet(index); });
    if (sheet->Index == 0) {
        // The first sheet is shown at once; later ones follow behind it.
        m_cell->SetCurrentSheet(0);
        m_cell->show();
    }
    // Later sheets still redraw, so the page count and status stay current while the first sheet
    // is being read.
    m_cell->Redraw();
    updateStatus();
    emit sheetAdded(sheet->Index);
}

void TFPT_CellShow::runEnded(const TRosterOutcome &outcome)
{
    m_running = false;
    m_stop->hide();
    m_toolbar->setEnabled(true);
    // Paper settings are applied once, after all sheets are in the workbook.
    ApplyRosterPaper(m_cell->workbook(), m_work.Kind);
    m_state->setText(outcome.Stopped ? QStringLiteral("名册生成已中止，共%1页").arg(outcome.Sheets)
                                     : QStringLiteral("名册生成完毕，共%1页").arg(outcome.Sheets));
    // Shows sheet 0 again after a run. This covers a stop or error that came after sheets were
    // written, whatever page was open.
    if (m_cell->SheetCount() > 0 && !m_codes.isEmpty()) {
        m_cell->SetCurrentSheet(0);
        m_cell->show();
        m_cell->Redraw();
    }
    updateStatus();
    // finished is emitted before the notes warning, so listeners see the outcome without waiting
    // on that message.
    emit finished(outcome);
    const QStringList notes = outcome.Notes(m_worker->limits());
    if (!notes.isEmpty())
        m_ui.warning(notes.join(u'\n'));
}

void TFPT_CellShow::ShowSheet(int index)
{
    // Bounded by the sheets received, not the planned ones. PriorPage on sheet 0 asks for -1, and
    // NextPage on the last sheet asks for one past the end; both are ignored.
    if (index < 0 || index >= m_codes.size())
        return;
    m_cell->SetCurrentSheet(index);
    m_cell->Redraw();
    updateStatus();
}

QString TFPT_CellShow::StatusText() const { return m_code->text() + u' ' + m_page->text(); }

void TFPT_CellShow::updateStatus()
{
    // -1 marks "no sheets yet" and blanks both labels; otherwise the sheet's index selects its
    // code and record count.
    const int sheet = m_codes.isEmpty() ? -1 : CurrentSheet();
    m_code->setText(QStringLiteral("党组织代码:") + (sheet >= 0 ? m_codes.value(sheet) : QString()));
    // The true number of records on the sheet, not its row count.
    m_page->setText(sheet >= 0 ? QStringLiteral("当前第%1页共%2行(共%3页)")
                                     .arg(sheet + 1)
                                     .arg(m_records[size_t(sheet)])
                                     .arg(m_codes.size())
                               : QString());
    updatePaging();
}

void TFPT_CellShow::updatePaging()
{
    const int sheet = CurrentSheet();
    // Prior is enabled from the second sheet on; Next is enabled while a later sheet exists among
    // those received.
    findChild<QAction *>(QStringLiteral("actPrior"))->setEnabled(sheet > 0);
    findChild<QAction *>(QStringLiteral("actNext"))->setEnabled(sheet + 1 < m_codes.size());
}

bool TFPT_CellShow::eventFilter(QObject *watched, QEvent *event)
{
    // The stop button can only be revealed while a run is on; the double click is consumed.
    if (watched == m_state && event->type() == QEvent::MouseButtonDblClick && m_running) {
        m_stop->show();
        // With m_stop as the timer's context, the pending hide is dropped if the button is
        // destroyed first.
        QTimer::singleShot(10000, m_stop, &QWidget::hide);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFPT_CellShow::AskStop()
{
    if (!m_running)
        return;
    // Stopping only sets the flag; the sheets already read stay, and runEnded follows when the
    // worker notices.
    if (m_ui.askYesNo(QStringLiteral("后台生成名册还未完成，现在要中止生成么？")))
        m_worker->requestStop();
}

void TFPT_CellShow::closeEvent(QCloseEvent *event)
{
    // While running, a close asks the worker to stop and is refused; the window closes only on a
    // later close after runEnded.
    if (m_running) {
        m_state->setText(QStringLiteral("名册生成正过程正在中止..."));
        m_worker->requestStop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFPT_CellShow::reject()
{
    // Escape goes through reject, so it gets the same stop-and-stay handling as closing.
    if (m_running) {
        m_state->setText(QStringLiteral("名册生成正过程正在中止..."));
        m_worker->requestStop();
        return;
    }
    QDialog::reject();
}

void TFPT_CellShow::ExportExcel()
{
    // Without a program folder, the output folder goes below the current directory instead.
    const QString folder = QDir(m_programFolder.isEmpty() ? QDir::currentPath() : m_programFolder)
                               .filePath(QStringLiteral("信息输出/名册"));
    // The folder is created beforehand so the dialog can open in it.
    QDir().mkpath(folder);
    // The roster's own messages begin with "导出失败".
    sheet::ExportExcelAsked(m_ui,
        {QStringLiteral("导出Excel"), QDir(folder).filePath(m_work.Title + QStringLiteral(".xlsx")),
            QStringLiteral("电子表格excel(xlsx)(*.xlsx)"), QStringLiteral("导出成功"), QStringLiteral("%1")},
        [this](const QString &fileName) { ExportRosterExcel(m_cell->workbook(), fileName); });
}

template <typename Change>
void TFPT_CellShow::changeSelection(Change change)
{
    // Both ends of the selected range are inclusive; the sheet is fixed once so every cell changes
    // on the same sheet.
    const sheet::CellRange range = m_cell->SelectedRange();
    const int s = CurrentSheet();
    for (int row = range.Row1; row <= range.Row2; ++row)
        for (int col = range.Col1; col <= range.Col2; ++col)
            change(m_cell->workbook(), col, row, s);
    // One redraw after the whole range rather than per cell.
    m_cell->Redraw();
}

void TFPT_CellShow::ToggleStyle(int bit)
{
    const sheet::CellRange range = m_cell->SelectedRange();
    // The top-left cell decides. If the bit is clear there, it is set on every selected cell; if
    // it is set there, it is cleared everywhere, whatever the other cells had.
    const bool on = !(m_cell->workbook().CellFontStyle(range.Col1, range.Row1, CurrentSheet()) & bit);
    changeSelection([&](sheet::Workbook &book, int col, int row, int s) {
        const int style = book.CellFontStyle(col, row, s);
        book.SetCellFontStyle(col, row, s, on ? style | bit : style & ~bit);
    });
}

void TFPT_CellShow::SetAlignment(int bits, int mask)
{
    changeSelection([&](sheet::Workbook &book, int col, int row, int s) {
        // Only the bits under mask are replaced. Setting a horizontal alignment keeps each cell's
        // vertical one, and the reverse.
        book.SetCellAlign(col, row, s, (book.CellAlign(col, row, s) & ~mask) | bits);
    });
}

void TFPT_CellShow::SetWrap(bool on)
{
    changeSelection(
        [&](sheet::Workbook &book, int col, int row, int s) { book.SetCellWrap(col, row, s, on ? sheet::WrapOn : 0); });
}

void TFPT_CellShow::SetFontName(const QString &name)
{
    // The font's index is looked up once before the loop, not per cell.
    const int font = m_cell->workbook().FontIndex(name, true);
    changeSelection([&](sheet::Workbook &book, int col, int row, int s) { book.SetCellFont(col, row, s, font); });
}

void TFPT_CellShow::SetFontSize(int size)
{
    // Sizes that are not numbers come through toInt as 0; those, like other non-positive sizes,
    // change nothing.
    if (size > 0)
        changeSelection(
            [&](sheet::Workbook &book, int col, int row, int s) { book.SetCellFontSize(col, row, s, size); });
}

// Mirrors the clicked cell's font and size into the combos, without changing the cell.
void TFPT_CellShow::showCellFormat(int col, int row)
{
    const sheet::Workbook &book = m_cell->workbook();
    const QString font = book.FontName(book.CellFont(col, row, CurrentSheet()));
    // A cell without a font name shows the default font's name.
    m_fonts->setCurrentText(font.isEmpty() ? QStringLiteral("宋体") : font);
    const int size = book.CellFontSize(col, row, CurrentSheet());
    m_sizes->setCurrentText(QString::number(size > 0 ? size : 10));
}

void TFPT_CellShow::paintDataCells(const std::function<sheet::Rgb(int col, int row)> &colour)
{
    sheet::Workbook &book = m_cell->workbook();
    const int s = CurrentSheet();
    // Data cells start at row 3 and column 1. Rows 0–2 and column 0 keep their colours, and the
    // loops end at the sheet's current row and column counts.
    for (int row = 3; row < book.RowCount(s); ++row)
        for (int col = 1; col < book.ColumnCount(s); ++col)
            book.SetCellBackColor(col, row, s, book.ColorIndex(colour(col, row), true));
    m_cell->Redraw();
}

void TFPT_CellShow::ClearBackground()
{
    paintDataCells([](int, int) { return kWhite; });
}

void TFPT_CellShow::StripeRows()
{
    // Row 3 is white, row 4 grey, row 5 white again, and so on.
    paintDataCells([](int, int row) { return (row - 3) % 2 == 0 ? kWhite : kGrey; });
}

void TFPT_CellShow::StripeColumns()
{
    // Column 1 is white, column 2 grey, alternating from there.
    paintDataCells([](int col, int) { return (col - 1) % 2 == 0 ? kWhite : kGrey; });
}

} // namespace rosters
