/*
 * Builds the cell-format dialog over one sheet of a Workbook and a copy of the selection. The
 * constructor fills the controls from the current cell and keeps that look in m_initial. chosen
 * reads the controls back into a Choice, and show writes a Choice into them. apply compares the
 * controls, as they stand when it is called, against m_initial, and writes to each selected cell
 * only the properties that differ.
 */
#include "sheet/ui/CellFormatWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace sheet {

namespace {

// Formats a workbook colour as "#rrggbb" in lowercase, zero-padded hex, e.g. 0x00FF00 gives
// "#00ff00". An index with no colour gives an empty string, so the colour field shows blank.
QString colorName(const Workbook &book, int index)
{
    const auto rgb = book.Color(index);
    return rgb ? QStringLiteral("#%1").arg(*rgb, 6, 16, QLatin1Char('0')) : QString();
}

// Each item carries its int value as item data, so select and chosen work with values rather than
// positions.
QComboBox *choices(QWidget *parent, const QString &name, const QList<std::pair<QString, int>> &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto &[text, value] : items)
        box->addItem(text, value);
    return box;
}

// findData gives -1 when no item holds the value, and then the first item is chosen instead; e.g.
// an unknown line style shows as the first border entry.
void select(QComboBox *box, int value) { box->setCurrentIndex(std::max(0, box->findData(value))); }

} // namespace

CellFormatWindow::CellFormatWindow(Workbook &book, int sheet, const SheetSelection &selection, QWidget *parent)
    : QDialog(parent), m_book(book), m_sheet(sheet), m_selection(selection)
{
    setObjectName(QStringLiteral("cellFormatDialog"));
    setWindowTitle(QStringLiteral("单元格格式"));
    auto *form = new QFormLayout(this);
    m_font = new QComboBox(this);
    m_font->setObjectName(QStringLiteral("fontName"));
    m_font->setEditable(true);
    // The four fixed names come first, then each workbook font not yet listed. The box is
    // editable, so a name outside the list can also be typed.
    QStringList fonts{QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("仿宋")};
    for (int i = 0; i < book.FontCount(); ++i)
        if (!fonts.contains(book.FontName(i)))
            fonts << book.FontName(i);
    m_font->addItems(fonts);
    m_size = new QSpinBox(this);
    m_size->setObjectName(QStringLiteral("fontSize"));
    // The spin box clamps to 5..409, both when the current cell's size is shown and when a size is
    // typed.
    m_size->setRange(5, 409);
    m_bold = new QCheckBox(QStringLiteral("粗体"), this);
    m_bold->setObjectName(QStringLiteral("bold"));
    m_italic = new QCheckBox(QStringLiteral("斜体"), this);
    m_italic->setObjectName(QStringLiteral("italic"));
    m_underline = new QCheckBox(QStringLiteral("下划线"), this);
    m_underline->setObjectName(QStringLiteral("underline"));
    m_horizontal = choices(this, QStringLiteral("horizontalAlign"),
        {{QStringLiteral("常规"), 0}, {QStringLiteral("居左"), AlignLeft}, {QStringLiteral("水平居中"), AlignCenter},
            {QStringLiteral("居右"), AlignRight}});
    m_vertical = choices(this, QStringLiteral("verticalAlign"),
        {{QStringLiteral("常规"), 0}, {QStringLiteral("居上"), AlignTop}, {QStringLiteral("垂直居中"), AlignMiddle},
            {QStringLiteral("居下"), AlignBottom}});
    m_wrap = new QCheckBox(QStringLiteral("自动换行"), this);
    m_wrap->setObjectName(QStringLiteral("wrap"));
    // Both colour fields share this validator, which accepts an empty text or '#' followed by six
    // hex digits. apply turns an empty text into colour index -1.
    const auto *colorText =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("(#[0-9A-Fa-f]{6})?")), this);
    m_back = new QLineEdit(this);
    m_back->setObjectName(QStringLiteral("backColor"));
    m_back->setValidator(colorText);
    m_back->setPlaceholderText(QStringLiteral("#RRGGBB，空为无"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("textColor"));
    m_text->setValidator(colorText);
    m_text->setPlaceholderText(QStringLiteral("#RRGGBB，空为黑色"));
    const QString edgeNames[] = {QStringLiteral("borderLeft"), QStringLiteral("borderTop"),
        QStringLiteral("borderRight"), QStringLiteral("borderBottom")};
    const QString edgeCaptions[] = {
        QStringLiteral("左边线"), QStringLiteral("上边线"), QStringLiteral("右边线"), QStringLiteral("下边线")};
    m_locked = new QCheckBox(QStringLiteral("锁定"), this);
    m_locked->setObjectName(QStringLiteral("locked"));

    form->addRow(QStringLiteral("字体"), m_font);
    form->addRow(QStringLiteral("字号"), m_size);
    form->addRow(QString(), m_bold);
    form->addRow(QString(), m_italic);
    form->addRow(QString(), m_underline);
    form->addRow(QStringLiteral("水平对齐"), m_horizontal);
    form->addRow(QStringLiteral("垂直对齐"), m_vertical);
    form->addRow(QString(), m_wrap);
    form->addRow(QStringLiteral("背景色"), m_back);
    form->addRow(QStringLiteral("文字颜色"), m_text);
    for (int edge = 0; edge < 4; ++edge) {
        m_borders[size_t(edge)] = choices(this, edgeNames[edge],
            {{QStringLiteral("无"), LineNone}, {QStringLiteral("细线"), LineThin},
                {QStringLiteral("粗线"), LineHeavy}});
        form->addRow(edgeCaptions[edge], m_borders[size_t(edge)]);
    }
    form->addRow(QString(), m_locked);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // The dialog starts from the current cell only, not the whole selection. m_initial is the
    // baseline that apply compares against, so a control left as shown changes nothing in any
    // selected cell.
    const int col = selection.CurrentColumn();
    const int row = selection.CurrentRow();
    const CellFormat &f = book.format(col, row, sheet);
    m_initial.font = book.FontName(f.Font);
    m_initial.size = f.FontSize;
    m_initial.style = f.Style;
    // Alignment is split through its masks so each combo box matches one item, and each part can
    // be applied on its own.
    m_initial.horizontal = f.Align & AlignHorizontalMask;
    m_initial.vertical = f.Align & AlignVerticalMask;
    m_initial.wrap = f.Wrap == WrapOn;
    m_initial.back = colorName(book, f.BackColor);
    m_initial.text = colorName(book, f.TextColor);
    for (int edge = 0; edge < 4; ++edge)
        m_initial.borders[size_t(edge)] = f.Border[size_t(edge)];
    m_initial.locked = f.Locked == Lock::CellLocked;
    show(m_initial);
}

// Values that no combo item holds fall back to the first item through select.
void CellFormatWindow::show(const Choice &c)
{
    m_font->setCurrentText(c.font);
    m_size->setValue(c.size);
    m_bold->setChecked(c.style & StyleBold);
    m_italic->setChecked(c.style & StyleItalic);
    m_underline->setChecked(c.style & StyleUnderline);
    select(m_horizontal, c.horizontal);
    select(m_vertical, c.vertical);
    m_wrap->setChecked(c.wrap);
    m_back->setText(c.back);
    m_text->setText(c.text);
    for (int edge = 0; edge < 4; ++edge)
        select(m_borders[size_t(edge)], c.borders[size_t(edge)]);
    m_locked->setChecked(c.locked);
}

CellFormatWindow::Choice CellFormatWindow::chosen() const
{
    Choice c;
    // The name is trimmed, so a name of only spaces counts as empty and apply then leaves the font
    // alone.
    c.font = m_font->currentText().trimmed();
    c.size = m_size->value();
    c.style = (m_bold->isChecked() ? StyleBold : 0) | (m_italic->isChecked() ? StyleItalic : 0)
        | (m_underline->isChecked() ? StyleUnderline : 0);
    c.horizontal = m_horizontal->currentData().toInt();
    c.vertical = m_vertical->currentData().toInt();
    c.wrap = m_wrap->isChecked();
    c.back = m_back->text();
    c.text = m_text->text();
    for (int edge = 0; edge < 4; ++edge)
        c.borders[size_t(edge)] = m_borders[size_t(edge)]->currentData().toInt();
    c.locked = m_locked->isChecked();
    return c;
}

void CellFormatWindow::apply()
{
    const Choice c = chosen();
    const Choice &was = m_initial;
    // An empty text gives -1. Otherwise the leading '#' is dropped and the rest is parsed as hex,
    // e.g. "#ff0000" becomes Rgb(0xff0000) before ColorIndex looks it up.
    auto colorIndex = [this](const QString &name) {
        return name.isEmpty() ? -1 : m_book.ColorIndex(Rgb(name.mid(1).toUInt(nullptr, 16)), true);
    };
    // Font and colour indexes are looked up once, before the loop, and only when changed. A
    // cleared font name leaves -1, so no cell's font is set.
    const int font = c.font != was.font && !c.font.isEmpty() ? m_book.FontIndex(c.font, true) : -1;
    const int back = c.back != was.back ? colorIndex(c.back) : -1;
    const int text = c.text != was.text ? colorIndex(c.text) : -1;
    int col = 0, row = 0;
    // FirstSelectedCell and NextSelectedCell fill col and row, and the loop runs while they return
    // 0. Each property is written only when it differs from m_initial, so values the user did not
    // touch stay as they are in every cell.
    for (int end = m_selection.FirstSelectedCell(col, row); end == 0; end = m_selection.NextSelectedCell(col, row)) {
        if (font >= 0)
            m_book.SetCellFont(col, row, m_sheet, font);
        if (c.size != was.size)
            m_book.SetCellFontSize(col, row, m_sheet, c.size);
        if (c.style != was.style) {
            // Only the style bits the user changed.
            const int changed = c.style ^ was.style;
            // E.g. was = Bold and chosen = Italic give changed = Bold|Italic, so a cell with
            // Bold|Underline becomes Underline|Italic.
            const int style = (m_book.CellFontStyle(col, row, m_sheet) & ~changed) | (c.style & changed);
            m_book.SetCellFontStyle(col, row, m_sheet, style);
        }
        if (c.horizontal != was.horizontal || c.vertical != was.vertical) {
            // The cell's own alignment is the base, and only the part whose combo changed is
            // replaced through its mask. A cell's vertical alignment therefore stays when only the
            // horizontal one was changed.
            int align = m_book.CellAlign(col, row, m_sheet);
            if (c.horizontal != was.horizontal)
                align = (align & ~AlignHorizontalMask) | c.horizontal;
            if (c.vertical != was.vertical)
                align = (align & ~AlignVerticalMask) | c.vertical;
            m_book.SetCellAlign(col, row, m_sheet, align);
        }
        if (c.wrap != was.wrap)
            m_book.SetCellWrap(col, row, m_sheet, c.wrap ? WrapOn : 0);
        // back is -1 here when the field was cleared, and that index is passed on as the cell's
        // colour.
        if (c.back != was.back)
            m_book.SetCellBackColor(col, row, m_sheet, back);
        if (c.text != was.text)
            m_book.SetCellTextColor(col, row, m_sheet, text);
        // The edges follow the order of the combo boxes (left, top, right, bottom), and each is
        // set only if its own choice changed.
        for (int edge = 0; edge < 4; ++edge)
            if (c.borders[size_t(edge)] != was.borders[size_t(edge)])
                m_book.SetCellBorder(col, row, m_sheet, edge, c.borders[size_t(edge)]);
        if (c.locked != was.locked)
            m_book.SetCellLocked(col, row, m_sheet, c.locked ? Lock::CellLocked : Lock::CellEditable);
    }
}

} // namespace sheet
