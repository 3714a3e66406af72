// TCell: the grid of the statistics, report templates, rosters and letters.
// A view over a sheet::Workbook (content and format go to workbook()
// followed by Redraw) that adds what needs a screen: painting with merges
// and frozen headings, the cursor and selection, editing with an approving
// edit-finish event, the cell menu, sheet tabs, the format and page-setup
// dialogs, print preview and printing.
#pragma once

#include "sheet/SheetSelection.h"
#include "sheet/Workbook.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPointer>
#include <optional>

class IUiService;
class QLineEdit;
class QMenu;
class QTabBar;
class QPagedPaintDevice;

namespace sheet {

class TCell : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Menu sections of OnMenuStart.
    enum { MenuCell = 1, MenuSheetTab = 5 };
    // AddMenuItem flags.
    enum { ItemNormal = 0, ItemDisabled = 1, ItemTicked = 8 };

    explicit TCell(IUiService &ui, QWidget *parent = nullptr);
    ~TCell() override;

    Workbook &workbook() { return m_book; }
    const Workbook &workbook() const { return m_book; }

    // Workbook
    void ResetWorkbook();
    QByteArray SaveWorkbook() const;
    void LoadWorkbook(const QByteArray &bytes); // throws WorkbookFormatError
    void OpenFile(const QString &fileName); // throws WorkbookFormatError
    void ExportExcel(const QString &fileName) const;
    void ExportHtml(const QString &fileName) const;
    bool IsModified() const { return m_book.IsModified(); }
    void ClearModified() { m_book.ClearModified(); }

    // Sheets (kept in step with the tabs)
    int SheetCount() const { return m_book.SheetCount(); }
    int CurrentSheet() const { return m_book.CurrentSheet(); }
    void SetCurrentSheet(int sheet);
    bool InsertSheet(int index, int count);
    bool DeleteSheet(int index, int count);
    QString SheetLabel(int sheet) const { return m_book.SheetLabel(sheet); }
    bool SetSheetLabel(int sheet, const QString &label);

    // Sizes the text of the current sheet needs, measured with the screen's fonts.
    bool FitWidth(int col);
    bool FitHeight(int row);

    // Cursor
    int CurrentColumn() const { return m_selection.CurrentColumn(); }
    int CurrentRow() const { return m_selection.CurrentRow(); }
    void MoveTo(int col, int row);
    void SelectRange(const CellRange &range);
    CellRange SelectedRange() const { return m_selection.SelectedRange(); }
    bool IsCellSelected(int col, int row) const { return m_selection.IsCellSelected(col, row); }
    int FirstSelectedCell(int &col, int &row) { return m_selection.FirstSelectedCell(col, row); }
    int NextSelectedCell(int &col, int &row) { return m_selection.NextSelectedCell(col, row); }

    // Format and print dialogs, through the UI service.
    void CellFormatDialog();
    void PageSetupDialog();
    void PrintPreview();
    void SetPrintScope(int scope) { m_book.SetPrintScope(scope); }
    void SetPaperOrientation(int orientation) { m_book.SetPaperOrientation(orientation); }
    // Prints with the printer dialog (1) or without (0); where no printer is
    // installed the pages go to a PDF file the user names. False when
    // cancelled or failed.
    bool Print(int dialog);
    bool PrintToPdf(const QString &fileName) const;
    bool PrintTo(QPagedPaintDevice &device) const;

    // During OnMenuStart: an entry of the menu about to open.
    void AddMenuItem(int id, const QString &caption, int flags);
    // Opens the cell menu (section MenuCell) or a tab's menu (MenuSheetTab)
    // at a position of the viewport; the menu is "cellMenu" while open.
    void openMenu(int col, int row, int section, const QPoint &globalPos);

    // Properties
    bool WorkbookReadonly() const { return m_readOnly; }
    void SetWorkbookReadonly(bool readOnly);
    bool AllowCopy() const { return m_allowCopy; }
    void SetAllowCopy(bool allow) { m_allowCopy = allow; }
    bool AllowCut() const { return m_allowCut; }
    void SetAllowCut(bool allow) { m_allowCut = allow; }
    QColor RdonlyCellColor() const { return m_readOnlyColor; }
    void SetRdonlyCellColor(const QColor &color);

    // Repaints after the workbook changed and brings tabs and scroll bars in line.
    void Redraw();

    // Editing in place: starts on the current cell (false when it is locked
    // or the workbook read-only); finish runs OnEditFinish first.
    bool startEditing(const QString &initial = {}, bool keepText = true);
    bool isEditing() const;
    void finishEditing(bool accept);

    // Clipboard of ranges: copy and cut follow AllowCopy/AllowCut.
    bool copySelection();
    bool cutSelection();
    bool pasteAtCursor();

    // The viewport rectangle of a cell (a merged cell's whole rectangle);
    // the cell under a viewport point.
    QRect cellRect(int col, int row) const;
    std::optional<std::pair<int, int>> cellAt(const QPoint &pos) const;
    // Scrolls so that the cell is visible.
    void ensureVisible(int col, int row);

signals:
    void OnMouseLClick(int col, int row);
    void OnMouseDClick(int col, int row);
    void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnEditFinish(QString &text, bool &approve);
    void OnSelChanged();
    void OnMenuStart(int col, int row, int section);
    void OnMenuCommand(int col, int row, int id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Sheet &sheetData() const { return *m_book.sheetAt(m_book.CurrentSheet()); }
    int firstScrolledColumn() const;
    int firstScrolledRow() const;
    // Viewport position of a column's left edge and a row's top edge.
    long long columnLeft(int col) const;
    long long rowTop(int row) const;
    void updateScrollBars();
    void updateTabs();
    void layoutTabs();
    void moveCursor(int dcol, int drow, bool extend);
    bool editable(int col, int row) const;
    void paintHeadings(QPainter &painter);

    IUiService &m_ui;
    Workbook m_book;
    SheetSelection m_selection;
    QTabBar *m_tabs;
    QLineEdit *m_editor;
    QPointer<QMenu> m_menu;
    bool m_collectingMenu = false;
    std::optional<RangeCopy> m_clip;
    std::pair<int, int> m_anchor{1, 1};
    std::pair<int, int> m_editing{0, 0};
    bool m_readOnly = false;
    bool m_allowCopy = true;
    bool m_allowCut = true;
    QColor m_readOnlyColor;
};

} // namespace sheet
