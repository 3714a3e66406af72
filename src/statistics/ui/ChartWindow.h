// "图形分析": one row or column of a statistics result as a chart (bars,
// horizontal bars, line, area, points or pie), with its display options,
// point marks, zoom, export to a picture file and copy to the clipboard.
#pragma once

#include <QDialog>
#include <QImage>

class IUiService;
class QAbstractSeries;
class QButtonGroup;
class QCheckBox;
class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QPushButton;
class QScrollBar;

namespace stats {

enum class TChartKind { Bars, HorizontalBars, Line, Area, Points, Pie };
// "显示图例", "显示立体效果", "显示标题", "显示背景色".
enum class TChartOption { Legend, ThreeD, Title, Background };

// The marks choices in order: value, category, category and value,
// category and percentage, value and percentage.
QString ChartMarkText(int style, const QString &label, double value, double total);

class TFmShowChart : public QDialog {
    Q_OBJECT
public:
    // Values must be numbers (the result window checks them).
    TFmShowChart(IUiService &ui, const QStringList &values, const QStringList &labels, const QString &title,
        const QString &programFolder, QWidget *parent = nullptr);

    void Execute();

    // "图形种类" (rgCategory), "统计条目显示" (rgItemHint), the four
    // appearance options and the two zoom bars, as a click sets them.
    void SetKind(TChartKind kind);
    void SetMarks(int style);
    void SetOption(TChartOption option, bool on);
    void ZoomWidth(int percent);
    void ZoomHeight(int percent);

    // "导　出": false when nothing was written.
    bool Export();
    // "拷贝到剪贴板".
    void CopyToClipboard();

    // The chart drawn on white at its current size.
    QImage Picture() const;
    TChartKind Kind() const { return m_kind; }
    int Marks() const;
    bool MarksEnabled() const;
    QChart *Chart() const { return m_chart; }
    QChartView *View() const { return m_view; }
    // The marks' texts as drawn, in point order.
    QStringList MarkTexts() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void applyAppearance();
    void applyMarks();
    void placeMarks();
    void placeView();

    IUiService &m_ui;
    QList<double> m_values;
    QStringList m_labels;
    QString m_title;
    QString m_programFolder;
    TChartKind m_kind = TChartKind::Bars;
    QChart *m_chart;
    QChartView *m_view;
    QWidget *m_panel;
    QButtonGroup *m_kinds;
    QButtonGroup *m_marks;
    QCheckBox *m_legend, *m_threeD, *m_titleShown, *m_background;
    QScrollBar *m_widthZoom, *m_heightZoom;
    QPushButton *m_export;
    QList<QGraphicsSimpleTextItem *> m_markItems;
};

} // namespace stats
