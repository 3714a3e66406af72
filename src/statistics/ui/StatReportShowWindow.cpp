/*
 * Shows the result of a combined statistics run in a read-only grid, with a chart and an Excel
 * export built from it. OpenStatResult runs the layout under a busy cursor and a progress window,
 * then opens TFrmStatReportShow on the result. The constructor fills the grid's workbook from that
 * result, sets the column widths and makes the workbook read-only. ShowChart collects the selected
 * cells into ChartData and hands the data to the chart opener. ExportExcel asks for a folder
 * before it writes anything.
 */
#include "statistics/ui/StatReportShowWindow.h"

#include "platform/AppError.h"
#include "platform/UiService.h"
#include "sheet/Workbook.h"
#include "sheet/ui/Cell.h"
#include "statistics/StatRun.h"
#include "statistics/ui/ExportFolder.h"
#include "statistics/ui/ChartWindow.h"
#include "sheet/ui/ExcelExportDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace stats {

namespace {

// Busy cursor while the object lives.
class TBusyCursor {
public:
    // Qt keeps override cursors on a stack, so each object pushes one cursor and its destructor
    // pops that same one, also when an exception leaves the scope.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFrmStatReportShow::TFrmStatReportShow(
    IUiService &ui, const TStatResult &result, const QString &programFolder, QWidget *parent)
    : QDialog(parent), m_ui(ui), m_result(result), m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("TFrmStatReportShow"));
    setWindowTitle(QStringLiteral("统计结果"));
    resize(860, 520);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(result.Title, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    m_grid = new sheet::TCell(ui, this);
    m_grid->setObjectName(QStringLiteral("CellReport"));
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_skipZero = new QCheckBox(QStringLiteral("排除0单元"), this);
    m_skipZero->setObjectName(QStringLiteral("chkNotNullSelect"));
    buttons->addWidget(m_skipZero);
    buttons->addStretch();
    auto *chart = new QPushButton(QStringLiteral("图形分析"), this);
    chart->setObjectName(QStringLiteral("btnGraph"));
    connect(chart, &QPushButton::clicked, this, &TFrmStatReportShow::ShowChart);
    auto *exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    exportButton->setObjectName(QStringLiteral("BtnExport"));
    connect(exportButton, &QPushButton::clicked, this, &TFrmStatReportShow::ExportExcel);
    auto *close = new QPushButton(QStringLiteral("关  闭"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(chart);
    buttons->addWidget(exportButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Every column from 2 up to ColumnCount(0) gets width 110, then column 1 gets 200.
    // ClearModified follows, so the filling and sizing do not count as edits.
    FillStatWorkbook(m_grid->workbook(), m_result);
    for (int col = 2; col <= m_grid->workbook().ColumnCount(0); ++col)
        m_grid->workbook().SetColumnWidth(1, 110, col, 0);
    m_grid->workbook().SetColumnWidth(1, 200, 1, 0);
    m_grid->workbook().ClearModified();
    m_grid->SetWorkbookReadonly(true);
    m_grid->Redraw();

    // Default opener: the chart window runs modally with this dialog as its parent. SetChartOpener
    // called after construction replaces it.
    m_openChart = [this](const TStatChartData &data) {
        TFmShowChart window(m_ui, data.Values, data.Labels, data.Title, m_programFolder, this);
        window.Execute();
    };
}

void TFrmStatReportShow::Execute() { m_ui.execWindow(*this); }

bool TFrmStatReportShow::ExportExcel()
{
    // When no folder is chosen, nothing is written and false is returned. The proposed file is the
    // result's title plus ".xlsx" inside that folder.
    const std::optional<QString> folder = ExportFolder(m_ui, m_programFolder);
    if (!folder)
        return false;
    const bool written = sheet::ExportExcelAsked(m_ui,
        {QStringLiteral("导出Excel"), QDir(*folder).filePath(m_result.Title + ".xlsx"),
            QStringLiteral("Excel files(*.xlsx)"), QStringLiteral("已导出到%1"), QStringLiteral("导出文件失败：%1")},
        [this](const QString &fileName) {
            // The busy cursor covers only the write, inside the callback that the export dialog
            // calls.
            TBusyCursor busy;
            ExportStatWorkbook(m_grid->workbook(), m_result.Title, fileName);
        });
    // The title row is gone again either way.
    m_grid->Redraw();
    return written;
}

void TFrmStatReportShow::ShowChart()
{
    TCellPlaces selected;
    int col = 0, row = 0;
    // FirstSelectedCell and NextSelectedCell return 0 while they deliver a cell, and the loop
    // stops at the first nonzero value. Every selected (col, row) pair is collected in the order
    // the grid reports them.
    for (int end = m_grid->FirstSelectedCell(col, row); end == 0; end = m_grid->NextSelectedCell(col, row))
        selected.emplace_back(col, row);
    const TStatChartData data = ChartData(m_grid->workbook(), selected, m_result.Title, m_skipZero->isChecked());
    // A non-empty Message means the selection cannot be charted: it is shown and no chart opens.
    if (!data.Message.isEmpty()) {
        m_ui.information(data.Message);
        return;
    }
    m_openChart(data);
}

void OpenStatResult(db::Connection &connection, meta::TCustomStructure &views, IUiService &ui,
    const TStatLayout &layout, const QString &programFolder, QWidget *parent)
{
    TStatResult result;
    try {
        TBusyCursor busy;
        const auto progress = ui.progress(QStringLiteral("正在统计“%1”……").arg(layout.Title), 0, 100);
        result = RunStatLayout(connection, views, layout, TStatMethod::SetBased, [&](int done, int total) {
            // Shown as a percentage with integer division, e.g. 3 of 8 steps gives 37. A total of
            // 0 shows 100, so there is no division by zero.
            progress->setPosition(total > 0 ? done * 100 / total : 100);
            progress->paint();
        });
    } catch (const svc::TAppError &error) {
        ui.warning(QStringLiteral("统计失败：%1").arg(error.message()));
        return;
    }
    TFrmStatReportShow window(ui, result, programFolder, parent);
    window.Execute();
}

} // namespace stats
