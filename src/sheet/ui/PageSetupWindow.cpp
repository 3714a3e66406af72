/*
 * Builds the page setup dialog from a PrintSettings value and reads the user's choices back out.
 * The constructor fills the paper, orientation, margin and scope controls. Each combo entry
 * carries its stored value as item data, so settings() reads that data back and needs no lookup
 * tables. settings() starts from the copy given to the constructor and overwrites only the fields
 * the dialog edits, so other fields pass through unchanged. Paper sizes and margins are stored in
 * tenths of a millimetre and shown in millimetres.
 */
#include "sheet/ui/PageSetupWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

namespace sheet {

namespace {

struct Paper {
    const char *name;
    int width; // tenths of a millimetre, portrait
    int height;
};
// Portrait sizes in tenths of a millimetre; A4 is 2100 x 2970, which is 210 x 297 mm.
const Paper Papers[] = {{"A4", 2100, 2970}, {"A3", 2970, 4200}, {"B5", 1760, 2500}, {"Letter", 2159, 2794}};

} // namespace

PageSetupWindow::PageSetupWindow(const PrintSettings &settings, QWidget *parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("pageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto *form = new QFormLayout(this);
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paper"));
    for (const Paper &p : Papers)
        m_paper->addItem(QString::fromLatin1(p.name), QSize(p.width, p.height));
    // A paper size matching no entry is added as its own entry, labelled in millimetres, so it can
    // be seen and kept; 2000 x 3000 shows as "200 x 300 mm".
    const int known = m_paper->findData(QSize(settings.PaperWidth, settings.PaperHeight));
    if (known < 0)
        m_paper->addItem(QStringLiteral("%1 x %2 mm").arg(settings.PaperWidth / 10.0).arg(settings.PaperHeight / 10.0),
            QSize(settings.PaperWidth, settings.PaperHeight));
    m_paper->setCurrentIndex(known < 0 ? m_paper->count() - 1 : known);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_orientation->addItem(QStringLiteral("纵向打印"), 0);
    m_orientation->addItem(QStringLiteral("横向打印"), 1);
    // Any orientation other than 1 shows as the first entry, whose data is 0.
    m_orientation->setCurrentIndex(settings.Orientation == 1 ? 1 : 0);
    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("printScope"));
    m_scope->addItem(QStringLiteral("当前工作表"), 1);
    m_scope->addItem(QStringLiteral("全部工作表"), 0);
    // Scope data 1 is the current sheet and 0 all sheets, listed in that order, so Scope 1 selects
    // index 0 and any other value selects index 1.
    m_scope->setCurrentIndex(settings.Scope == 1 ? 0 : 1);
    form->addRow(QStringLiteral("纸张"), m_paper);
    form->addRow(QStringLiteral("方向"), m_orientation);
    const QString names[] = {QStringLiteral("marginLeft"), QStringLiteral("marginTop"), QStringLiteral("marginRight"),
        QStringLiteral("marginBottom")};
    const QString captions[] = {QStringLiteral("左边距(毫米)"), QStringLiteral("上边距(毫米)"),
        QStringLiteral("右边距(毫米)"), QStringLiteral("下边距(毫米)")};
    // Stored margins are tenths of a millimetre; each spin box shows millimetres with one decimal
    // and is limited to 0 to 100 mm.
    const int values[] = {settings.MarginLeft, settings.MarginTop, settings.MarginRight, settings.MarginBottom};
    for (int i = 0; i < 4; ++i) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(names[i]);
        box->setDecimals(1);
        box->setRange(0, 100);
        box->setValue(values[i] / 10.0);
        m_margins[size_t(i)] = box;
        form->addRow(captions[i], box);
    }
    form->addRow(QStringLiteral("打印范围"), m_scope);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

PrintSettings PageSetupWindow::settings() const
{
    // Starting from the stored copy keeps the fields this dialog does not show.
    PrintSettings s = m_settings;
    const QSize paper = m_paper->currentData().toSize();
    s.PaperWidth = paper.width();
    s.PaperHeight = paper.height();
    s.Orientation = m_orientation->currentData().toInt();
    s.Scope = m_scope->currentData().toInt();
    int *const margins[] = {&s.MarginLeft, &s.MarginTop, &s.MarginRight, &s.MarginBottom};
    for (int i = 0; i < 4; ++i)
        *margins[i] = int(m_margins[size_t(i)]->value() * 10 + 0.5);
    return s;
}

} // namespace sheet
