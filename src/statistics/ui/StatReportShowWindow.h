// "统计结果": the grid of a combined statistics run, read-only, with its
// export to an Excel file under a title row and the chart of one selected
// row or column.
#pragma once

#include "statistics/StatSheet.h"

#include <QDialog>
#include <functional>

class IUiService;
class QCheckBox;
class QLabel;
namespace db {
class Connection;
}
namespace meta {
class TCustomStructure;
}
namespace sheet {
class TCell;
}

namespace stats {

class TFrmStatReportShow : public QDialog {
    Q_OBJECT
public:
    // programFolder: exports go below its "信息输出/名册".
    TFrmStatReportShow(
        IUiService &ui, const TStatResult &result, const QString &programFolder, QWidget *parent = nullptr);

    void Execute();

    // Opens the chart of the values; the chart window by default.
    using ChartOpener = std::function<void(const TStatChartData &data)>;
    void SetChartOpener(ChartOpener opener) { m_openChart = std::move(opener); }

    // "导出Excel": false when nothing was written (cancelled or failed, the
    // failure shown).
    bool ExportExcel();
    // "图形分析" on the selected cells.
    void ShowChart();

    sheet::TCell *Grid() const { return m_grid; }
    QCheckBox *SkipZero() const { return m_skipZero; }

private:
    IUiService &m_ui;
    TStatResult m_result;
    QString m_programFolder;
    sheet::TCell *m_grid;
    QCheckBox *m_skipZero;
    ChartOpener m_openChart;
};

// Runs the layout with a progress window and shows the result window; a
// failing run shows the server's message and no window.
void OpenStatResult(db::Connection &connection, meta::TCustomStructure &views, IUiService &ui,
    const TStatLayout &layout, const QString &programFolder, QWidget *parent = nullptr);

} // namespace stats
