/*
 * Builds and fills the "设置生成参数" dialog for a sub-table's layout parameters: two font-size boxes
 * filled from LayoutFontSizes, four width fields of up to three digits, an auto-fit box and a
 * landscape/portrait choice. setParams copies a TLayoutParams into the widgets, and params reads
 * them back over a base copy, so a caller loads, shows and then reads. While auto-fit is ticked,
 * the main-column and data-column width fields are disabled, but their texts are still read back.
 */
#include "reports/ui/FDrawCellDefine.h"

#include "reports/TableLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Size text selected when a parameter's size is not one of the listed sizes.
const QString kFallbackSize = QStringLiteral("14");

// A width field takes at most three characters, and only integers from 0 to 999 are acceptable;
// the validator is parented to the field, so it is deleted with it.
QLineEdit *widthField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(3);
    edit->setValidator(new QIntValidator(0, 999, edit));
    return edit;
}

// Selects the entry whose text equals the size, otherwise "14". If that is missing too, findText
// gives -1, which leaves the box with no current entry, so params later reads 0. Example: a size
// of 13 that is not in the list shows as 14.
void showSize(QComboBox *box, int size)
{
    const int index = box->findText(QString::number(size));
    box->setCurrentIndex(index >= 0 ? index : box->findText(kFallbackSize));
}

// An emptied field keeps the value it had.
int widthOf(const QLineEdit *edit, int old)
{
    // toInt fails on an empty or non-numeric text. Example: old value 40 with an empty field gives
    // 40, and "120" gives 120.
    bool ok = false;
    const int value = edit->text().toInt(&ok);
    return ok ? value : old;
}

} // namespace

TFDrawCellDefine::TFDrawCellDefine(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FDrawCellDefine"));
    setWindowTitle(QStringLiteral("设置生成参数"));
    auto sizeBox = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(LayoutFontSizes());
        return box;
    };
    m_titleSize = sizeBox("cbTitleSize");
    m_contentSize = sizeBox("cbContentSize");
    m_lastHeading = widthField(this, "edtZhuBig");
    m_node = widthField(this, "edtZhuSmall");
    m_data = widthField(this, "edtBinBig");
    m_number = widthField(this, "edtSortWidth");
    m_autoFit = new QCheckBox(QStringLiteral("自适应主宾栏宽度"), this);
    m_autoFit->setObjectName(QStringLiteral("chkAutoFit"));
    connect(m_autoFit, &QCheckBox::toggled, this, [this] { autoFitChanged(); });

    auto *orientation = new QGroupBox(QStringLiteral("表方向"), this);
    m_landscape = new QRadioButton(QStringLiteral("横向打印"), orientation);
    m_landscape->setObjectName(QStringLiteral("rbLandscape"));
    m_portrait = new QRadioButton(QStringLiteral("纵向打印"), orientation);
    m_portrait->setObjectName(QStringLiteral("rbPortrait"));
    auto *orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(m_landscape);
    orientationLayout->addWidget(m_portrait);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("标题字号"), m_titleSize);
    form->addRow(QStringLiteral("内容字号"), m_contentSize);
    form->addRow(QStringLiteral("主栏宽度"), m_lastHeading);
    form->addRow(QStringLiteral("主栏节点宽度"), m_node);
    form->addRow(QStringLiteral("宾栏宽度"), m_data);
    form->addRow(QStringLiteral("行序号宽度"), m_number);
    form->addRow(m_autoFit);

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(orientation);
    layout->addWidget(buttons);
}

void TFDrawCellDefine::setParams(const TLayoutParams &p)
{
    showSize(m_titleSize, p.TitleSize);
    showSize(m_contentSize, p.ContentSize);
    m_lastHeading->setText(QString::number(p.LastHeadingWidth));
    m_node->setText(QString::number(p.HeadingNodeWidth));
    m_data->setText(QString::number(p.DataColumnWidth));
    m_number->setText(QString::number(p.RowNumberWidth));
    m_autoFit->setChecked(p.AutoFit);
    (p.Landscape ? m_landscape : m_portrait)->setChecked(true);
    // Called directly because setChecked emits toggled only when the state changes, so an
    // unchanged box would otherwise leave the enabled states stale.
    autoFitChanged();
}

TLayoutParams TFDrawCellDefine::params(TLayoutParams p) const
{
    // A box with no current entry has empty text, which converts to 0.
    p.TitleSize = m_titleSize->currentText().toInt();
    p.ContentSize = m_contentSize->currentText().toInt();
    p.LastHeadingWidth = widthOf(m_lastHeading, p.LastHeadingWidth);
    p.HeadingNodeWidth = widthOf(m_node, p.HeadingNodeWidth);
    p.DataColumnWidth = widthOf(m_data, p.DataColumnWidth);
    p.RowNumberWidth = widthOf(m_number, p.RowNumberWidth);
    p.AutoFit = m_autoFit->isChecked();
    // Both radio buttons share the group box and so exclude each other; if neither was ever
    // checked, Landscape becomes false.
    p.Landscape = m_landscape->isChecked();
    return p;
}

// Only the main-column and data-column widths depend on auto-fit; the node and row-number widths
// stay editable.
void TFDrawCellDefine::autoFitChanged()
{
    // Auto-fit computes the last row-heading and data widths from the paper.
    m_lastHeading->setEnabled(!m_autoFit->isChecked());
    m_data->setEnabled(!m_autoFit->isChecked());
}

} // namespace reports
