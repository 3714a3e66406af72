/*
 * TCell is a scroll-area widget that shows one sheet of the workbook it owns, with headings,
 * frozen panes, a sheet tab bar and an inline line editor. Mouse, key, tab and menu input change
 * the selection or the book, then repaint and emit signals such as OnSelChanged, OnEditFinish and
 * OnMenuCommand for the host. Geometry maps pixels to 1-based cells through Axis offsets; frozen
 * rows and columns stay fixed, and scroll bar values count rows and columns, not pixels. Loading,
 * resetting and deleting sheets discard a pending edit, while switching sheets or scrolling
 * commits it. Dialogs and printing go through helpers that work on the same book.
 */
#include "sheet/ui/Cell.h"

#include "platform/UiService.h"
#include "sheet/WorkbookExport.h"
#include "sheet/WorkbookFile.h"
#include "sheet/ui/CellFormatWindow.h"
#include "sheet/ui/FontTextMeasure.h"
#include "sheet/ui/PageSetupWindow.h"
#include "sheet/ui/SheetPainter.h"
#include "sheet/ui/SheetPrinter.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QTabBar>

namespace sheet {

namespace {

// Pixel sizes of the heading strips; TabHeight is the band kept free below the viewport for the
// tab bar.
constexpr int HeadingHeight = 22;
constexpr int HeadingWidth = 46;
constexpr int TabHeight = 26;

} // namespace

// The editor is a child of the viewport, so it sits in cell coordinates. The event filter lets
// this widget handle Enter, Escape and focus loss.
TCell::TCell(IUiService &ui, QWidget *parent)
    : QAbstractScrollArea(parent), m_ui(ui), m_tabs(new QTabBar(this)), m_editor(new QLineEdit(viewport()))
{
    setObjectName(QStringLiteral("TCell"));
    // The grid speaks Chinese (language 2052) whatever the desktop's locale.
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setFocusPolicy(Qt::StrongFocus);
    // With tracking off, mouseMoveEvent arrives only while a button is held, which is when drag
    // selection runs.
    viewport()->setMouseTracking(false);
    m_tabs->setObjectName(QStringLiteral("sheetTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tabs->setExpanding(false);
    // updateTabs blocks signals while it changes tabs, and the index test skips the sheet that is
    // already current.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index != m_book.CurrentSheet())
            SetCurrentSheet(index);
    });
    // A right click on a tab switches to that sheet before the menu opens; a click outside any tab
    // still opens the tab menu for the current sheet.
    connect(m_tabs, &QTabBar::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int index = m_tabs->tabAt(pos);
        if (index >= 0)
            SetCurrentSheet(index);
        openMenu(CurrentColumn(), CurrentRow(), MenuSheetTab, m_tabs->mapToGlobal(pos));
    });
    m_editor->setObjectName(QStringLiteral("cellEditor"));
    m_editor->setFrame(false);
    m_editor->hide();
    m_editor->installEventFilter(this);
    // The bottom margin is the space layoutTabs fills with the tab bar.
    setViewportMargins(0, 0, 0, TabHeight);
    updateTabs();
    updateScrollBars();
}

TCell::~TCell() = default;

// ---- workbook

void TCell::ResetWorkbook()
{
    // A pending edit is discarded first so it is not written into the new book.
    finishEditing(false);
    m_book.ResetWorkbook();
    m_selection.MoveTo(1, 1);
    Redraw();
}

QByteArray TCell::SaveWorkbook() const { return sheet::SaveWorkbook(m_book); }

void TCell::LoadWorkbook(const QByteArray &bytes)
{
    finishEditing(false);
    // If this throws, the selection and redraw below are skipped.
    sheet::LoadWorkbook(m_book, bytes);
    m_selection.MoveTo(1, 1);
    Redraw();
}

void TCell::OpenFile(const QString &fileName)
{
    finishEditing(false);
    sheet::OpenFile(m_book, fileName);
    m_selection.MoveTo(1, 1);
    Redraw();
}

void TCell::ExportExcel(const QString &fileName) const { sheet::ExportExcel(m_book, fileName); }

void TCell::ExportHtml(const QString &fileName) const { sheet::ExportHtml(m_book, fileName); }

// ---- sheets

void TCell::SetCurrentSheet(int sheet)
{
    // The current sheet and out-of-range indexes are ignored. A pending edit is committed to the
    // old sheet before the switch.
    if (sheet == m_book.CurrentSheet() || !m_book.sheetAt(sheet))
        return;
    finishEditing(true);
    m_book.SetCurrentSheet(sheet);
    m_selection.MoveTo(1, 1);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Redraw();
    emit OnSelChanged();
}

bool TCell::InsertSheet(int index, int count)
{
    const bool done = m_book.InsertSheet(index, count);
    Redraw();
    return done;
}

bool TCell::DeleteSheet(int index, int count)
{
    // A pending edit is discarded, since the sheet it belongs to may be one of those deleted.
    finishEditing(false);
    const bool done = m_book.DeleteSheet(index, count);
    Redraw();
    return done;
}

bool TCell::SetSheetLabel(int sheet, const QString &label)
{
    const bool done = m_book.SetSheetLabel(sheet, label);
    updateTabs();
    return done;
}

bool TCell::FitWidth(int col)
{
    const bool done = m_book.FitWidth(col, CurrentSheet(), FontTextMeasure());
    Redraw();
    return done;
}

bool TCell::FitHeight(int row)
{
    const bool done = m_book.FitHeight(row, CurrentSheet(), FontTextMeasure());
    Redraw();
    return done;
}

// ---- properties

void TCell::SetWorkbookReadonly(bool readOnly)
{
    // Turning read-only on drops any edit in progress; turning it off changes nothing else.
    if (readOnly)
        finishEditing(false);
    m_readOnly = readOnly;
}

void TCell::SetRdonlyCellColor(const QColor &color)
{
    m_readOnlyColor = color;
    viewport()->update();
}

void TCell::Redraw()
{
    updateTabs();
    updateScrollBars();
    viewport()->update();
}

void TCell::updateTabs()
{
    // The blocker keeps addTab, removeTab and setCurrentIndex from firing currentChanged and so
    // calling SetCurrentSheet again.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > m_book.SheetCount())
        m_tabs->removeTab(m_tabs->count() - 1);
    while (m_tabs->count() < m_book.SheetCount())
        m_tabs->addTab(QString());
    for (int i = 0; i < m_book.SheetCount(); ++i)
        m_tabs->setTabText(i, m_book.SheetLabel(i));
    m_tabs->setCurrentIndex(m_book.CurrentSheet());
    layoutTabs();
}

void TCell::layoutTabs()
{
    const QRect area = viewport()->geometry();
    // The tab bar sits right under the viewport, in the bottom margin, and is never wider than the
    // viewport.
    m_tabs->setGeometry(area.left(), area.bottom() + 1, std::min(area.width(), m_tabs->sizeHint().width()), TabHeight);
}

void TCell::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutTabs();
    updateScrollBars();
}

// ---- geometry

int TCell::firstScrolledColumn() const { return sheetData().FrozenColumns + 1 + horizontalScrollBar()->value(); }

int TCell::firstScrolledRow() const { return sheetData().FrozenRows + 1 + verticalScrollBar()->value(); }

void TCell::updateScrollBars()
{
    const Sheet &s = sheetData();
    // The maximum is count − frozen − 1, so the last row can become the first scrolled row: 100
    // rows with 2 frozen give a range of 0..97.
    verticalScrollBar()->setRange(0, std::max(0, s.RowCount - s.FrozenRows - 1));
    // The page step comes from the default size only, ignoring custom sizes; both max calls keep
    // it at least 1 even when a size is 0.
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / std::max(1, s.Heights.defaultSize())));
    horizontalScrollBar()->setRange(0, std::max(0, s.ColumnCount - s.FrozenColumns - 1));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() / std::max(1, s.Widths.defaultSize())));
}

// The deltas are ignored because painting derives everything from the scroll values. An open edit
// is committed, since the editor would not move with its cell.
void TCell::scrollContentsBy(int, int)
{
    if (isEditing())
        finishEditing(true);
    viewport()->update();
}

// offset(c) is the distance from column 1 to the left edge of c. Scrolled columns are shifted by
// the offset of the first scrolled column: with 50-pixel columns, 1 frozen and column 4 first,
// column 5 sits at 46 + 50 + 200 − 150 = 146.
long long TCell::columnLeft(int col) const
{
    const Sheet &s = sheetData();
    if (col <= s.FrozenColumns)
        return HeadingWidth + s.Widths.offset(col);
    return HeadingWidth + s.Widths.offset(s.FrozenColumns + 1) + s.Widths.offset(col)
        - s.Widths.offset(firstScrolledColumn());
}

long long TCell::rowTop(int row) const
{
    const Sheet &s = sheetData();
    if (row <= s.FrozenRows)
        return HeadingHeight + s.Heights.offset(row);
    return HeadingHeight + s.Heights.offset(s.FrozenRows + 1) + s.Heights.offset(row)
        - s.Heights.offset(firstScrolledRow());
}

// A merged cell's rectangle spans the whole merge, placed at its top-left cell.
QRect TCell::cellRect(int col, int row) const
{
    const Sheet &s = sheetData();
    const CellRange m = m_book.MergedRange(col, row, CurrentSheet());
    const long long w = s.Widths.offset(m.Col2 + 1) - s.Widths.offset(m.Col1);
    const long long h = s.Heights.offset(m.Row2 + 1) - s.Heights.offset(m.Row1);
    return QRect(int(columnLeft(m.Col1)), int(rowTop(m.Row1)), int(w), int(h));
}

// Points over the headings, or past the last column or row, give no cell. Points in the frozen
// strips map directly; other points are shifted by the offset of the first scrolled cell.
std::optional<std::pair<int, int>> TCell::cellAt(const QPoint &pos) const
{
    const Sheet &s = sheetData();
    if (pos.x() < HeadingWidth || pos.y() < HeadingHeight)
        return std::nullopt;
    const long long frozenWidth = s.Widths.offset(s.FrozenColumns + 1);
    const long long frozenHeight = s.Heights.offset(s.FrozenRows + 1);
    const long long x = pos.x() - HeadingWidth;
    const long long y = pos.y() - HeadingHeight;
    const int col = x < frozenWidth ? s.Widths.indexAt(x)
                                    : s.Widths.indexAt(x - frozenWidth + s.Widths.offset(firstScrolledColumn()));
    const int row = y < frozenHeight ? s.Heights.indexAt(y)
                                     : s.Heights.indexAt(y - frozenHeight + s.Heights.offset(firstScrolledRow()));
    if (col > s.ColumnCount || row > s.RowCount)
        return std::nullopt;
    return std::make_pair(col, row);
}

void TCell::ensureVisible(int col, int row)
{
    const Sheet &s = sheetData();
    // Frozen rows and columns never need scrolling, so only cells past them move the bars.
    if (row > s.FrozenRows) {
        const int first = firstScrolledRow();
        // The first row shown stays first even when it does not fit (a grid
        // not laid out yet has no height): scrolling on would hide it.
        if (row < first)
            verticalScrollBar()->setValue(row - s.FrozenRows - 1);
        else if (row > first && cellRect(col, row).bottom() >= viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value()
                + std::max(1,
                    row
                        - s.Heights.indexAt(s.Heights.offset(first) + viewport()->height() - HeadingHeight
                            - s.Heights.offset(s.FrozenRows + 1))
                        + 1));
    }
    if (col > s.FrozenColumns) {
        const int first = firstScrolledColumn();
        if (col < first)
            horizontalScrollBar()->setValue(col - s.FrozenColumns - 1);
        else
            // Columns are few and wide: step until the cell's right edge shows.
            while (col > firstScrolledColumn() && cellRect(col, row).right() >= viewport()->width())
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
    }
}

// ---- painting

void TCell::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const Sheet &s = sheetData();
    const int sheet = CurrentSheet();
    const QRect view = viewport()->rect();
    SheetPainter cells(m_book, sheet);
    PaintOptions options;
    options.Grid = s.ShowGrid;
    options.ReadOnlyColor = m_readOnlyColor;
    options.Selection = &m_selection;

    const int frozenWidth = int(s.Widths.offset(s.FrozenColumns + 1));
    const int frozenHeight = int(s.Heights.offset(s.FrozenRows + 1));
    const int firstCol = firstScrolledColumn();
    const int firstRow = firstScrolledRow();
    // The last column counts the whole view width from the first scrolled column, so it can
    // include a few columns past the edge that the clip hides.
    const int lastCol = std::min(s.ColumnCount, s.Widths.indexAt(s.Widths.offset(firstCol) + view.width()));
    const int lastRow = std::min(s.RowCount, s.Heights.indexAt(s.Heights.offset(firstRow) + view.height()));
    const QPoint body(HeadingWidth + frozenWidth, HeadingHeight + frozenHeight);

    painter.fillRect(view, palette().color(QPalette::Base));
    // Four panes: the frozen corner, the frozen rows, the frozen columns and the body.
    struct Pane {
        QRect clip;
        QPoint origin;
        CellRange cells;
    };
    // Each pane gives a clip, the point where its first cell's top-left corner goes, and the cell
    // range drawn there.
    const Pane panes[] = {
        {QRect(HeadingWidth, HeadingHeight, frozenWidth, frozenHeight), QPoint(HeadingWidth, HeadingHeight),
            {1, 1, s.FrozenColumns, s.FrozenRows}},
        {QRect(body.x(), HeadingHeight, view.width(), frozenHeight), QPoint(body.x(), HeadingHeight),
            {firstCol, 1, lastCol, s.FrozenRows}},
        {QRect(HeadingWidth, body.y(), frozenWidth, view.height()), QPoint(HeadingWidth, body.y()),
            {1, firstRow, s.FrozenColumns, lastRow}},
        {QRect(body, view.bottomRight()), body, {firstCol, firstRow, lastCol, lastRow}},
    };
    for (const Pane &pane : panes) {
        // With no frozen rows or columns, the frozen panes have an end of 0 before a start of 1
        // and are skipped.
        if (pane.cells.Col2 < pane.cells.Col1 || pane.cells.Row2 < pane.cells.Row1 || pane.clip.isEmpty())
            continue;
        painter.save();
        painter.setClipRect(pane.clip);
        cells.paint(painter, pane.origin, pane.cells, options);
        painter.restore();
    }
    // Grey divider lines are drawn one pixel before the body, along each frozen edge that exists.
    if (s.FrozenRows > 0 || s.FrozenColumns > 0) {
        painter.setPen(QPen(QColor(120, 120, 120), 1));
        if (s.FrozenRows > 0)
            painter.drawLine(HeadingWidth, body.y() - 1, view.right(), body.y() - 1);
        if (s.FrozenColumns > 0)
            painter.drawLine(body.x() - 1, HeadingHeight, body.x() - 1, view.bottom());
    }
    // The headings are painted last, so they cover any cell drawn under them.
    paintHeadings(painter);
}

void TCell::paintHeadings(QPainter &painter)
{
    const Sheet &s = sheetData();
    const QRect view = viewport()->rect();
    const QColor face(240, 240, 240);
    const QColor selected(211, 227, 253);
    const CellRange sel = m_selection.SelectedRange();
    painter.setFont(font());
    painter.fillRect(QRect(0, 0, view.width(), HeadingHeight), face);
    painter.fillRect(QRect(0, 0, HeadingWidth, view.height()), face);
    painter.setPen(QColor(190, 190, 190));
    // Column letters.
    for (int col = 1; col <= s.ColumnCount; ++col) {
        // Columns scrolled off to the left are skipped one at a time; the loop stops at the first
        // column past the right edge.
        if (col > s.FrozenColumns && col < firstScrolledColumn())
            continue;
        const QRect head(int(columnLeft(col)), 0, int(s.Widths.size(col)), HeadingHeight);
        if (head.left() >= view.width())
            break;
        if (col >= sel.Col1 && col <= sel.Col2)
            painter.fillRect(head, selected);
        painter.setPen(QColor(190, 190, 190));
        painter.drawRect(head.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(head, Qt::AlignCenter, CellName(col, 1).chopped(1));
    }
    // Row numbers.
    for (int row = 1; row <= s.RowCount; ++row) {
        if (row > s.FrozenRows && row < firstScrolledRow()) {
            // Rows scrolled off are skipped in one jump: row is set just before the first scrolled
            // row, and ++row lands on it.
            row = firstScrolledRow() - 1;
            continue;
        }
        const QRect head(0, int(rowTop(row)), HeadingWidth, int(s.Heights.size(row)));
        if (head.top() >= view.height())
            break;
        if (row >= sel.Row1 && row <= sel.Row2)
            painter.fillRect(head, selected);
        painter.setPen(QColor(190, 190, 190));
        painter.drawRect(head.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawText(head, Qt::AlignCenter, QString::number(row));
    }
    // The corner is filled again to cover the heading borders drawn into it.
    painter.fillRect(QRect(0, 0, HeadingWidth, HeadingHeight), face);
}

// ---- cursor and mouse

void TCell::MoveTo(int col, int row)
{
    // The target is clamped to the sheet and snapped to its merge's top-left cell; a merge is
    // selected whole, and the anchor is set for Shift extension.
    const Sheet &s = sheetData();
    col = std::clamp(col, 1, s.ColumnCount);
    row = std::clamp(row, 1, s.RowCount);
    const CellRange m = m_book.MergedRange(col, row, CurrentSheet());
    m_selection.MoveTo(m.Col1, m.Row1);
    if (!m.isSingleCell())
        m_selection.Select(m);
    m_anchor = {m.Col1, m.Row1};
    ensureVisible(m.Col1, m.Row1);
    viewport()->update();
    emit OnSelChanged();
}

void TCell::SelectRange(const CellRange &range)
{
    m_selection.Select(range);
    viewport()->update();
    emit OnSelChanged();
}

void TCell::mousePressEvent(QMouseEvent *event)
{
    // Clicks on the headings find no cell and are ignored.
    const auto cell = cellAt(event->position().toPoint());
    if (!cell)
        return;
    if (isEditing())
        finishEditing(true);
    setFocus();
    if (event->button() == Qt::LeftButton) {
        if (event->modifiers() & Qt::ShiftModifier) {
            m_selection.Select({m_anchor.first, m_anchor.second, cell->first, cell->second});
            viewport()->update();
            emit OnSelChanged();
        } else {
            MoveTo(cell->first, cell->second);
        }
        emit OnMouseLClick(cell->first, cell->second);
    } else if (event->button() == Qt::RightButton && !m_selection.IsCellSelected(cell->first, cell->second)) {
        MoveTo(cell->first, cell->second);
    }
}

void TCell::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const auto cell = cellAt(event->position().toPoint());
    if (!cell)
        return;
    const CellRange wanted{m_anchor.first, m_anchor.second, cell->first, cell->second};
    // The wanted range is compared in normalised form, so a drag that stays inside the same cell
    // changes and emits nothing.
    if (m_selection.SelectedRange()
        == CellRange{std::min(wanted.Col1, wanted.Col2), std::min(wanted.Row1, wanted.Row2),
            std::max(wanted.Col1, wanted.Col2), std::max(wanted.Row1, wanted.Row2)})
        return;
    const int col = m_selection.CurrentColumn();
    const int row = m_selection.CurrentRow();
    m_selection.Select(wanted);
    m_selection.MoveTo(col, row);
    m_selection.Select(wanted);
    viewport()->update();
    emit OnSelChanged();
}

void TCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    const auto cell = cellAt(event->position().toPoint());
    if (!cell)
        return;
    // OnMouseDClick is emitted before editing starts.
    emit OnMouseDClick(cell->first, cell->second);
    startEditing();
}

void TCell::contextMenuEvent(QContextMenuEvent *event)
{
    // Forwarded from the viewport, in its coordinates.
    const auto cell = cellAt(event->pos());
    if (!cell)
        return;
    openMenu(cell->first, cell->second, MenuCell, event->globalPos());
}

// ---- menu

void TCell::AddMenuItem(int id, const QString &caption, int flags)
{
    // Items are accepted only while OnMenuStart is being emitted in openMenu; calls at any other
    // time are ignored.
    if (!m_collectingMenu || !m_menu)
        return;
    QAction *action = m_menu->addAction(caption);
    action->setData(id);
    action->setEnabled(!(flags & ItemDisabled));
    if (flags & ItemTicked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
}

// Any previous menu is scheduled for deletion. OnMenuStart is emitted while m_collectingMenu is
// true, so handlers connected directly can add items. An empty menu is never shown, and a chosen
// item's id comes back through OnMenuCommand.
void TCell::openMenu(int col, int row, int section, const QPoint &globalPos)
{
    if (m_menu) {
        m_menu->setObjectName(QString()); // only the open menu goes by the name
        m_menu->deleteLater();
    }
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("cellMenu"));
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_collectingMenu = true;
    emit OnMenuStart(col, row, section);
    m_collectingMenu = false;
    if (m_menu->isEmpty()) {
        m_menu->deleteLater();
        return;
    }
    connect(m_menu, &QMenu::triggered, this,
        [this, col, row](QAction *action) { emit OnMenuCommand(col, row, action->data().toInt()); });
    m_menu->popup(globalPos);
}

// ---- keys and editing

bool TCell::editable(int col, int row) const
{
    // A cell is editable only when the widget is not read-only and the cell's lock is not
    // CellLocked.
    return !m_readOnly && m_book.CellLocked(col, row, CurrentSheet()) != Lock::CellLocked;
}

void TCell::moveCursor(int dcol, int drow, bool extend)
{
    const Sheet &s = sheetData();
    if (extend) {
        const CellRange r = m_selection.SelectedRange();
        // The corner away from the anchor moves.
        int col = r.Col1 == m_anchor.first ? r.Col2 : r.Col1;
        int row = r.Row1 == m_anchor.second ? r.Row2 : r.Row1;
        col = std::clamp(col + dcol, 1, s.ColumnCount);
        row = std::clamp(row + drow, 1, s.RowCount);
        const int curCol = m_selection.CurrentColumn();
        const int curRow = m_selection.CurrentRow();
        m_selection.MoveTo(curCol, curRow);
        m_selection.Select({m_anchor.first, m_anchor.second, col, row});
        ensureVisible(col, row);
        viewport()->update();
        emit OnSelChanged();
        return;
    }
    // Step out of a merged cell from its far edge.
    const CellRange here = m_book.MergedRange(CurrentColumn(), CurrentRow(), CurrentSheet());
    // Moving out of a merge starts from its far edge. For a merge over columns 2–4, Right lands on
    // column 5 and Left on column 1; an axis that does not move uses the merge's top-left.
    const int col = dcol > 0 ? here.Col2 + dcol : here.Col1 + dcol;
    const int row = drow > 0 ? here.Row2 + drow : here.Row1 + drow;
    MoveTo(dcol == 0 ? here.Col1 : col, drow == 0 ? here.Row1 : row);
}

void TCell::keyPressEvent(QKeyEvent *event)
{
    // OnKeyDown is emitted for every key before any handling, including copy, cut and paste.
    emit OnKeyDown(event->key(), event->modifiers());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteAtCursor();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        return moveCursor(-1, 0, shift);
    case Qt::Key_Right:
    case Qt::Key_Tab:
        // Tab always moves one cell right, never extending the selection, even with Shift.
        return moveCursor(1, 0, shift && event->key() != Qt::Key_Tab);
    case Qt::Key_Up:
        return moveCursor(0, -1, shift);
    case Qt::Key_Down:
        return moveCursor(0, 1, shift);
    case Qt::Key_PageDown:
        // Page keys move by the vertical page step in rows, which is estimated from the default
        // row height.
        return moveCursor(0, verticalScrollBar()->pageStep(), shift);
    case Qt::Key_PageUp:
        return moveCursor(0, -verticalScrollBar()->pageStep(), shift);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        startEditing();
        return;
    case Qt::Key_Delete: {
        int col = 0, row = 0;
        bool changed = false;
        // The selection walk returns 0 while it yields a cell. Delete clears only editable,
        // non-empty cells and does not emit OnEditFinish.
        for (int end = m_selection.FirstSelectedCell(col, row); end == 0; end = m_selection.NextSelectedCell(col, row))
            if (editable(col, row) && !m_book.CellText(col, row, CurrentSheet()).isEmpty())
                changed |= m_book.SetCellText(col, row, CurrentSheet(), QString());
        if (changed)
            viewport()->update();
        return;
    }
    default:
        break;
    }
    const QString text = event->text();
    // Printable text typed without Ctrl or Alt opens the editor with that text, replacing what the
    // cell held.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        startEditing(text, false);
}

// Read-only or locked cells refuse editing. The editor is inset one pixel inside the cell and uses
// the cell's font, or format 0's font when the cell has no entry. keepText loads the current text
// instead of initial.
bool TCell::startEditing(const QString &initial, bool keepText)
{
    const int col = CurrentColumn();
    const int row = CurrentRow();
    if (!editable(col, row))
        return false;
    m_editing = {col, row};
    m_editor->setGeometry(cellRect(col, row).adjusted(1, 1, -1, -1));
    SheetPainter painter(m_book, CurrentSheet());
    const Cell *cell = m_book.cellAt(col, row, CurrentSheet());
    m_editor->setFont(painter.fontOf(cell ? cell->Format : 0));
    m_editor->setText(keepText ? m_book.CellText(col, row, CurrentSheet()) : initial);
    m_editor->show();
    m_editor->setFocus();
    return true;
}

// The editor's visibility is the only record of an edit in progress.
bool TCell::isEditing() const { return m_editor->isVisible(); }

void TCell::finishEditing(bool accept)
{
    if (!isEditing())
        return;
    const auto [col, row] = m_editing;
    QString text = m_editor->text();
    // The editor is hidden before setFocus; the FocusOut that follows then finds no edit in
    // progress and does not commit a second time.
    m_editor->hide();
    setFocus();
    if (!accept || text == m_book.CellText(col, row, CurrentSheet()))
        return;
    // Unchanged text emits nothing. A handler can set approve to false to keep the old text.
    bool approve = true;
    emit OnEditFinish(text, approve);
    if (approve) {
        m_book.SetCellText(col, row, CurrentSheet(), text);
        viewport()->update();
    }
}

bool TCell::eventFilter(QObject *watched, QEvent *event)
{
    // Enter commits the edit and moves down, Escape discards it, and losing focus commits it.
    // Returning true keeps Enter and Escape from reaching the line editor.
    if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                finishEditing(true);
                moveCursor(0, 1, false);
                return true;
            }
            if (key == Qt::Key_Escape) {
                finishEditing(false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && isEditing()) {
            finishEditing(true);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- clipboard

bool TCell::copySelection()
{
    // m_clip keeps the range for pasting inside the book; other programs get tab-separated values
    // with one line per row. With copying disabled nothing happens.
    if (!m_allowCopy)
        return false;
    const CellRange r = m_selection.SelectedRange();
    m_clip = m_book.CopyRange(r.Col1, r.Row1, r.Col2, r.Row2, CurrentSheet());
    // Other programs get the values as tab-separated text.
    QStringList lines;
    for (int row = r.Row1; row <= r.Row2; ++row) {
        QStringList values;
        for (int col = r.Col1; col <= r.Col2; ++col)
            values << m_book.CellText(col, row, CurrentSheet());
        lines << values.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    return true;
}

bool TCell::cutSelection()
{
    // Cutting copies first; only editable cells are cleared, so locked cells keep their text.
    if (!m_allowCut || m_readOnly || !copySelection())
        return false;
    int col = 0, row = 0;
    for (int end = m_selection.FirstSelectedCell(col, row); end == 0; end = m_selection.NextSelectedCell(col, row))
        if (editable(col, row))
            m_book.SetCellText(col, row, CurrentSheet(), QString());
    viewport()->update();
    return true;
}

bool TCell::pasteAtCursor()
{
    // Paste uses only the range from the last copy or cut in this widget, not the system clipboard
    // text, and places it at the current cell.
    if (m_readOnly || !m_clip)
        return false;
    const bool done = m_book.PasteRange(*m_clip, CurrentColumn(), CurrentRow(), CurrentSheet());
    viewport()->update();
    return done;
}

// ---- dialogs and printing

void TCell::CellFormatDialog()
{
    // Changes apply only when the dialog is accepted, followed by a full redraw.
    if (m_readOnly)
        return;
    CellFormatWindow window(m_book, CurrentSheet(), m_selection, this);
    if (m_ui.execWindow(window) == QDialog::Accepted) {
        window.apply();
        Redraw();
    }
}

void TCell::PageSetupDialog()
{
    // The book's print settings are replaced only when the dialog is accepted.
    PageSetupWindow window(m_book.Print(), this);
    if (m_ui.execWindow(window) == QDialog::Accepted)
        m_book.SetPrint(window.settings());
}

bool TCell::PrintTo(QPagedPaintDevice &device) const { return SheetPrinter(m_book).print(device, CurrentSheet()); }

bool TCell::PrintToPdf(const QString &fileName) const
{
    QPdfWriter writer(fileName);
    // 300 dpi.
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Tessaly"));
    writer.setTitle(m_book.SheetLabel(CurrentSheet()));
    return PrintTo(writer);
}

void TCell::PrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("printPreview"));
    preview.setWindowTitle(QStringLiteral("打印预览"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) { PrintTo(*target); });
    m_ui.execWindow(preview);
}

bool TCell::Print(int dialog)
{
    // With no printer installed, the sheet is printed to a PDF file; .pdf is appended when the
    // chosen name lacks it, in any case.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        const auto file = m_ui.saveFile(QStringLiteral("打印到文件"), QString(), {QStringLiteral("PDF文件(*.pdf)")});
        if (!file)
            return false;
        QString name = file->FileName;
        if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            name += QLatin1String(".pdf");
        if (!PrintToPdf(name)) {
            m_ui.warning(QStringLiteral("无法打印到文件%1").arg(name));
            return false;
        }
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    // dialog 1 shows the printer chooser first; any other value prints straight to the printer
    // QPrinter selects by default.
    if (dialog == 1) {
        QPrintDialog chooser(&printer, this);
        chooser.setObjectName(QStringLiteral("printDialog"));
        if (m_ui.execWindow(chooser) != QDialog::Accepted)
            return false;
    }
    return PrintTo(printer);
}

} // namespace sheet
