// The roster preview: its worker builds the sheets in the background while
// the window shows the first one, pages through them, formats, prints and
// exports them. The worker hands over each sheet read; the window writes it
// into the grid on its own thread. Closing during a run stops the worker and
// needs a second close once it has finished.
#pragma once

#include "platform/Database.h"
#include "rosters/RosterRun.h"

#include "sheet/SheetTypes.h"

#include <QDialog>
#include <functional>
#include <memory>

class IUiService;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
namespace sheet {
class TCell;
}

namespace rosters {

class threadFoundCell;

class TFPT_CellShow : public QDialog {
    Q_OBJECT
public:
    TFPT_CellShow(db::ConnectionSettings settings, IUiService &ui, TRosterWork work, TRosterLimits limits = {},
        QWidget *parent = nullptr);
    ~TFPT_CellShow() override;

    bool Running() const;
    sheet::TCell *Cell() const { return m_cell; }
    // The codes of the sheets made, index-aligned with the sheets.
    const QStringList &SheetCodes() const { return m_codes; }
    QString StatusText() const;
    // Where the export dialog opens: "信息输出/名册" below the program folder.
    void SetProgramFolder(const QString &folder) { m_programFolder = folder; }

    void ShowSheet(int sheet);
    void PriorPage() { ShowSheet(CurrentSheet() - 1); }
    void NextPage() { ShowSheet(CurrentSheet() + 1); }
    int CurrentSheet() const;
    void AskStop();
    void ExportExcel();
    // Formatting of the selected range: font style bits, wrap, alignment.
    void ToggleStyle(int bit);
    void SetAlignment(int bits, int mask);
    void SetWrap(bool on);
    void SetFontName(const QString &name);
    void SetFontSize(int size);
    // The cell menu's backgrounds: none, rows or columns alternately white and grey.
    void ClearBackground();
    void StripeRows();
    void StripeColumns();

signals:
    // A sheet of the worker shows among the pages.
    void sheetAdded(int index);
    void finished(const rosters::TRosterOutcome &outcome);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void addSheet(const std::shared_ptr<TRosterSheet> &sheet);
    void runEnded(const TRosterOutcome &outcome);
    void updateStatus();
    void updatePaging();
    void showCellFormat(int col, int row);
    template <typename Change>
    void changeSelection(Change change);
    // Every data cell of the current sheet (from row 3) gets the colour.
    void paintDataCells(const std::function<sheet::Rgb(int col, int row)> &colour);

    IUiService &m_ui;
    std::unique_ptr<threadFoundCell> m_worker;
    TRosterWork m_work;
    QString m_programFolder;
    QStringList m_codes;
    std::vector<int> m_records;
    bool m_started = false;
    bool m_running = false;
    sheet::TCell *m_cell;
    QToolBar *m_toolbar;
    QMenu *m_pages;
    QComboBox *m_fonts;
    QComboBox *m_sizes;
    QProgressBar *m_progress;
    QLabel *m_state;
    QLabel *m_code;
    QLabel *m_page;
    QPushButton *m_stop;
};

} // namespace rosters
