/*
 * A dialog that draws one series of statistics values as a chart (bars, horizontal bars, line,
 * area, points or pie), with option controls beside it, and that exports the drawn picture or
 * copies it to the clipboard. The constructor parses the value texts, builds the radio groups,
 * check boxes, zoom bars and buttons, and then calls build(). Each change of kind rebuilds a fresh
 * QChart; applyAppearance then sets the legend, shadow, title and background, and applyMarks
 * writes the value labels. placeMarks moves those labels whenever the plot area changes. The zoom
 * bars resize the chart view inside its panel, and Picture renders that view for Export and
 * CopyToClipboard.
 */
#include "statistics/ui/ChartWindow.h"

#include "platform/UiService.h"
#include "statistics/ui/ExportFolder.h"

#include <QAreaSeries>
#include <array>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QScrollBar>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace stats {

namespace {

// Up to 15 significant digits in 'g' form: 1234.5 gives "1234.5", and 0.1+0.2 gives "0.3".
QString number(double value) { return QString::number(value, 'g', 15); }

QString percent(double value, double total)
{
    // A zero total gives "0%" instead of dividing by zero; for example, 25 of 200 gives "12.50%".
    return total == 0 ? QStringLiteral("0%") : QString::number(value / total * 100, 'f', 2) + u'%';
}

// Picture formats by the file name's suffix; GIF is not offered since Qt
// cannot write it.
const QStringList kPictureFilters = {
    QStringLiteral("位图(*.bmp)"), QStringLiteral("JPEG(*.jpg)"), QStringLiteral("PNG(*.png)")};
// Kept in the same order as kPictureFilters, so Export can pick the suffix by the chosen filter's
// index.
const QStringList kPictureSuffixes = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("png")};

bool xyKind(TChartKind kind) { return kind != TChartKind::Pie; }
bool barKind(TChartKind kind) { return kind == TChartKind::Bars || kind == TChartKind::HorizontalBars; }

} // namespace

// The style is the checked id of the marks group. For label "A" and 25 of a 200 total: 1 gives
// "A", 2 gives "A 25", 3 gives "A 12.50%", 4 gives "25 12.50%", and 0 or any other value gives
// "25".
QString ChartMarkText(int style, const QString &label, double value, double total)
{
    switch (style) {
    case 1:
        return label;
    case 2:
        return label + u' ' + number(value);
    case 3:
        return label + u' ' + percent(value, total);
    case 4:
        return number(value) + u' ' + percent(value, total);
    default:
        return number(value);
    }
}

TFmShowChart::TFmShowChart(IUiService &ui, const QStringList &values, const QStringList &labels, const QString &title,
    const QString &programFolder, QWidget *parent)
    : QDialog(parent), m_ui(ui), m_labels(labels), m_title(title), m_programFolder(programFolder)
{
    for (const QString &value : values)
        m_values << value.toDouble();
    setObjectName(QStringLiteral("TFmShowChart"));
    setWindowTitle(QStringLiteral("图形分析"));
    resize(900, 600);

    // build() replaces this chart at once; it only gives the view a chart to show until then.
    m_chart = new QChart;
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlChart"));
    m_view = new QChartView(m_chart, m_panel);
    m_view->setObjectName(QStringLiteral("ChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);

    auto *options = new QVBoxLayout;
    // Each button's id is its entry index, and the first entry starts checked. The kinds group's
    // ids are cast straight to TChartKind, so its entries must follow the enum's order.
    auto group = [this, options](const char *name, const QString &caption, const QStringList &entries) {
        auto *box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        auto *column = new QVBoxLayout(box);
        auto *buttons = new QButtonGroup(box);
        for (int i = 0; i < entries.size(); ++i) {
            auto *radio = new QRadioButton(entries[i], box);
            radio->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            buttons->addButton(radio, i);
            column->addWidget(radio);
        }
        buttons->button(0)->setChecked(true);
        options->addWidget(box);
        return buttons;
    };
    m_kinds = group("rgCategory", QStringLiteral("图形种类"),
        {QStringLiteral("柱状图"), QStringLiteral("条形图"), QStringLiteral("拆线图"), QStringLiteral("区域图"),
            QStringLiteral("点图"), QStringLiteral("饼图")});
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { SetKind(TChartKind(id)); });

    auto *looks = new QGroupBox(QStringLiteral("外观效果"), this);
    auto *looksColumn = new QVBoxLayout(looks);
    auto check = [this, looks, looksColumn](const char *name, const QString &caption, bool on) {
        auto *box = new QCheckBox(caption, looks);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        // Any tick reapplies all four options to the chart currently shown.
        connect(box, &QCheckBox::toggled, this, [this] { applyAppearance(); });
        looksColumn->addWidget(box);
        return box;
    };
    m_legend = check("chkLegend", QStringLiteral("显示图例"), true);
    m_threeD = check("chkThreeD", QStringLiteral("显示立体效果"), false);
    m_titleShown = check("chkTitle", QStringLiteral("显示标题"), true);
    m_background = check("chkBackground", QStringLiteral("显示背景色"), false);
    options->addWidget(looks);

    m_marks = group("rgItemHint", QStringLiteral("统计条目显示"),
        {QStringLiteral("显示数值"), QStringLiteral("显示统计分类"), QStringLiteral("显示分类和数值"),
            QStringLiteral("显示分类和百分比"), QStringLiteral("显示数值和百分比")});
    connect(m_marks, &QButtonGroup::idClicked, this, [this](int) { applyMarks(); });

    auto zoom = [this, options](const char *name, const QString &caption) {
        options->addWidget(new QLabel(caption, this));
        auto *bar = new QScrollBar(Qt::Horizontal, this);
        bar->setObjectName(QString::fromLatin1(name));
        // The zoom runs from 10 to 100 percent of the panel, starting at full size.
        bar->setRange(10, 100);
        bar->setValue(100);
        connect(bar, &QScrollBar::valueChanged, this, [this] { placeView(); });
        options->addWidget(bar);
        return bar;
    };
    m_heightZoom = zoom("sbHorizontal", QStringLiteral("横向缩放"));
    m_widthZoom = zoom("sbVertical", QStringLiteral("纵向缩放"));
    options->addStretch();

    auto *buttons = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("导　出"), this);
    m_export->setObjectName(QStringLiteral("BtnExport"));
    connect(m_export, &QPushButton::clicked, this, &TFmShowChart::Export);
    auto *copy = new QPushButton(QStringLiteral("拷贝到剪贴板"), this);
    copy->setObjectName(QStringLiteral("BtnCopy"));
    connect(copy, &QPushButton::clicked, this, &TFmShowChart::CopyToClipboard);
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(copy);
    buttons->addWidget(cancel);

    auto *body = new QHBoxLayout;
    body->addWidget(m_panel, 1);
    body->addLayout(options);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    build();
}

void TFmShowChart::Execute() { m_ui.execWindow(*this); }

void TFmShowChart::build()
{
    // A new chart per kind: nothing of the last kind's series, axes or
    // marks stays behind.
    QChart *old = m_chart;
    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    // The plot area moves on resizes and axis changes, and the value labels follow it through
    // placeMarks.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { placeMarks(); });
    // The old label items belong to the old chart and are deleted with it, so the list only drops
    // pointers that would dangle.
    m_markItems.clear();
    m_view->setChart(m_chart);
    // The old chart is deleted only after the view holds the new one, so the view never shows a
    // deleted chart.
    delete old;
    applyAppearance();

    const int count = int(m_values.size());
    double high = 0;
    for (double value : m_values)
        high = std::max(high, value);
    auto valueAxis = [&] {
        auto *axis = new QValueAxis;
        // Leaves 15% headroom above the highest value for the labels; for example, a highest value
        // of 80 gives the range 0 to 92, and all values at 0 or below give 0 to 1.
        axis->setRange(0, high > 0 ? high * 1.15 : 1);
        axis->setLabelFormat(QStringLiteral("%g"));
        return axis;
    };
    auto categoryAxis = [&] {
        auto *axis = new QBarCategoryAxis;
        axis->append(m_labels);
        return axis;
    };
    auto attach = [&](QAbstractSeries *series, QAbstractAxis *x, QAbstractAxis *y) {
        m_chart->addSeries(series);
        m_chart->addAxis(x, Qt::AlignBottom);
        m_chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    };

    switch (m_kind) {
    case TChartKind::Bars:
    case TChartKind::HorizontalBars: {
        // One set per point, each holding only its own bar: every point
        // gets its own colour and legend entry.
        QAbstractBarSeries *series = m_kind == TChartKind::Bars
            ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
            : new QHorizontalStackedBarSeries;
        // For three values the sets hold [v0,0,0], [0,v1,0] and [0,0,v2]; stacked, each category
        // shows one bar coloured by its own set.
        for (int i = 0; i < count; ++i) {
            auto *set = new QBarSet(m_labels.value(i));
            for (int j = 0; j < count; ++j)
                *set << (i == j ? m_values[i] : 0.0);
            series->append(set);
        }
        if (m_kind == TChartKind::Bars)
            attach(series, categoryAxis(), valueAxis());
        else
            attach(series, valueAxis(), categoryAxis());
        break;
    }
    case TChartKind::Line:
    case TChartKind::Area:
    case TChartKind::Points: {
        QXYSeries *points =
            m_kind == TChartKind::Points ? static_cast<QXYSeries *>(new QScatterSeries) : new QLineSeries;
        // The x value is the index, so each point lines up with its category on the category axis.
        for (int i = 0; i < count; ++i)
            points->append(i, m_values[i]);
        points->setName(m_title);
        if (m_kind == TChartKind::Area) {
            // The line becomes the area's upper line; the cast holds because only Points creates a
            // scatter series.
            auto *area = new QAreaSeries(static_cast<QLineSeries *>(points));
            area->setName(m_title);
            attach(area, categoryAxis(), valueAxis());
        } else {
            attach(points, categoryAxis(), valueAxis());
        }
        break;
    }
    case TChartKind::Pie: {
        auto *pie = new QPieSeries;
        for (int i = 0; i < count; ++i)
            pie->append(m_labels.value(i), m_values[i]);
        m_chart->addSeries(pie);
        break;
    }
    }
    // Lines, areas and points show their values only.
    if (!barKind(m_kind) && m_kind != TChartKind::Pie)
        m_marks->button(0)->setChecked(true);
    // Label styles can be chosen only for bars and pie; the other kinds keep style 0, which was
    // checked just above.
    for (QAbstractButton *button : m_marks->buttons())
        button->setEnabled(barKind(m_kind) || m_kind == TChartKind::Pie);
    applyMarks();
}

void TFmShowChart::applyAppearance()
{
    m_chart->legend()->setVisible(m_legend->isChecked());
    m_chart->setDropShadowEnabled(m_threeD->isChecked());
    m_chart->setTitle(m_titleShown->isChecked() ? m_title : QString());
    QFont titleFont = m_chart->titleFont();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    m_chart->setTitleFont(titleFont);
    if (m_background->isChecked()) {
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        gradient.setColorAt(0, QColor(225, 238, 255));
        gradient.setColorAt(1, QColor(255, 255, 255));
        m_chart->setBackgroundBrush(gradient);
    } else {
        m_chart->setBackgroundBrush(Qt::white);
    }
}

int TFmShowChart::Marks() const { return m_marks->checkedId(); }

// Every button of the group shares one enabled state, so button 1 stands for them all.
bool TFmShowChart::MarksEnabled() const { return m_marks->button(1)->isEnabled(); }

void TFmShowChart::applyMarks()
{
    double total = 0;
    for (double value : m_values)
        total += value;
    // Pie slices carry their own labels, so no text items are made; the null check covers a chart
    // without a series.
    if (m_kind == TChartKind::Pie) {
        const auto *pie = static_cast<QPieSeries *>(m_chart->series().value(0));
        for (int i = 0; pie && i < pie->count(); ++i) {
            QPieSlice *slice = pie->slices()[i];
            slice->setLabel(ChartMarkText(Marks(), m_labels.value(i), m_values[i], total));
            slice->setLabelVisible(true);
        }
        return;
    }
    qDeleteAll(m_markItems);
    m_markItems.clear();
    for (int i = 0; i < m_values.size(); ++i) {
        auto *item =
            new QGraphicsSimpleTextItem(ChartMarkText(Marks(), m_labels.value(i), m_values[i], total), m_chart);
        // A z value of 10 draws the labels above the series.
        item->setZValue(10);
        m_markItems << item;
    }
    placeMarks();
}

void TFmShowChart::placeMarks()
{
    // mapToPosition needs a series to map against, so an empty chart or a pie places nothing.
    const QAbstractSeries *series = m_chart->series().value(0);
    if (!series || m_kind == TChartKind::Pie)
        return;
    for (int i = 0; i < m_markItems.size(); ++i) {
        QGraphicsSimpleTextItem *item = m_markItems[i];
        const QRectF box = item->boundingRect();
        if (m_kind == TChartKind::HorizontalBars) {
            // On horizontal bars the value runs along x and the index along y; the label sits 4
            // pixels past the bar's end, centred on the bar.
            const QPointF at = m_chart->mapToPosition(QPointF(m_values[i], i), const_cast<QAbstractSeries *>(series));
            item->setPos(at.x() + 4, at.y() - box.height() / 2);
        } else {
            const QPointF at = m_chart->mapToPosition(QPointF(i, m_values[i]), const_cast<QAbstractSeries *>(series));
            // Elsewhere the label is centred above its point or bar, with 4 pixels of space.
            item->setPos(at.x() - box.width() / 2, at.y() - box.height() - 4);
        }
    }
}

QStringList TFmShowChart::MarkTexts() const
{
    QStringList texts;
    if (m_kind == TChartKind::Pie) {
        if (const auto *pie = static_cast<QPieSeries *>(m_chart->series().value(0)))
            for (const QPieSlice *slice : pie->slices())
                texts << slice->label();
        return texts;
    }
    for (const QGraphicsSimpleTextItem *item : m_markItems)
        texts << item->text();
    return texts;
}

void TFmShowChart::SetKind(TChartKind kind)
{
    m_kind = kind;
    m_kinds->button(int(kind))->setChecked(true);
    build();
}

void TFmShowChart::SetMarks(int style)
{
    // Ignores a style that has no button or whose button is disabled, such as style 2 on a line
    // chart.
    if (!m_marks->button(style) || !m_marks->button(style)->isEnabled())
        return;
    m_marks->button(style)->setChecked(true);
    applyMarks();
}

void TFmShowChart::SetOption(TChartOption option, bool on)
{
    // Ticking the box applies it.
    const std::array<QCheckBox *, 4> boxes{m_legend, m_threeD, m_titleShown, m_background};
    // The option's enum value indexes this array, so the enum's order must match the box order.
    boxes[size_t(option)]->setChecked(on);
}

void TFmShowChart::ZoomWidth(int percent) { m_widthZoom->setValue(percent); }

void TFmShowChart::ZoomHeight(int percent) { m_heightZoom->setValue(percent); }

void TFmShowChart::placeView()
{
    // For example, an 800x500 panel at 50% width and 100% height gives a 400x500 view at the
    // panel's corner.
    m_view->setGeometry(
        0, 0, m_panel->width() * m_widthZoom->value() / 100, m_panel->height() * m_heightZoom->value() / 100);
}

void TFmShowChart::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeView();
}

QImage TFmShowChart::Picture() const
{
    // The picture is the view's current size, so the zoom bars set the exported size.
    QImage picture(m_view->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    m_view->render(&painter);
    return picture;
}

bool TFmShowChart::Export()
{
    m_export->setEnabled(false);
    // The button stays disabled while the dialogs are open, and the guard enables it again on
    // every return path.
    const auto enable = qScopeGuard([this] { m_export->setEnabled(true); });
    const std::optional<QString> folder = ExportFolder(m_ui, m_programFolder);
    if (!folder)
        return false;
    const auto chosen = m_ui.saveFile(QStringLiteral("导出"), *folder, kPictureFilters);
    if (!chosen)
        return false;
    QString fileName = chosen->FileName;
    QString suffix = QFileInfo(fileName).suffix().toLower();
    // A missing or unknown suffix takes the chosen filter's: "chart" with the PNG filter (index 2)
    // becomes "chart.png", "chart.gif" under that filter becomes "chart.gif.png", and an
    // out-of-range index falls back to bmp.
    if (!kPictureSuffixes.contains(suffix)) {
        suffix = kPictureSuffixes.value(chosen->FilterIndex, QStringLiteral("bmp"));
        fileName += u'.' + suffix;
    }
    // The format is passed explicitly, so the file is written as the suffix's format even when the
    // name was extended.
    if (!Picture().save(fileName, suffix.toLatin1().constData())) {
        m_ui.warning(QStringLiteral("导出文件失败,请重试！"));
        return false;
    }
    return true;
}

void TFmShowChart::CopyToClipboard()
{
    QGuiApplication::clipboard()->setImage(Picture());
    m_ui.information(QStringLiteral("成功复制到剪贴板！"));
}

} // namespace stats
