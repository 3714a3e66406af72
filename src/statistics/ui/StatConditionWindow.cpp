/*
 * Builds a dialog for picking one header condition: one tab per table of the named business and
 * one radio button per item. Clicking an item moves the shared operator list beside it.
 * Double-clicking an operator records it in a "logic" label and, unless it is a null test, opens
 * either the text box or the code tree beside the labels. Each confirmed value goes into a
 * "value1" or "value2" label, whose text is what is shown and whose tooltip is what is stored.
 * These labels, found by a name built from the clicked button, are the state the steps share, and
 * Confirm reads them back into a TCellCondition.
 */
#include "statistics/ui/StatConditionWindow.h"

#include "metadata/CustomStructure.h"
#include "metadata/DBField.h"
#include "metadata/DBTable.h"
#include "platform/DateText.h"
#include "platform/Database.h"
#include "platform/SqlName.h"
#include "platform/UiService.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

namespace stats {

namespace {

// Name of the dynamic property through which each radio button carries a raw pointer to its field.
const char *kField = "field";

// Reads back the address stored by fill; only the address is kept, so the field object must stay
// alive as long as the button exists.
meta::TDBField *fieldOf(const QRadioButton *button)
{
    return static_cast<meta::TDBField *>(button->property(kField).value<void *>());
}

// Integers, dates and doubles count as numeric; a null field does not, so callers may pass fieldOf
// of any button.
bool numericItem(const meta::TDBField *field)
{
    return field
        && (field->FieldType == meta::dbftInt || field->FieldType == meta::dbftDate
            || field->FieldType == meta::dbftDouble);
}

// Enter confirms the typed value; numeric items take digits only.
class ValueFilter : public QObject {
public:
    // Both callbacks run at each key press, so "numeric" follows whichever item is clicked at that
    // moment.
    ValueFilter(QObject *parent, std::function<bool()> numeric, std::function<void()> enter)
        : QObject(parent), m_numeric(std::move(numeric)), m_enter(std::move(enter))
    { }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        // Return and keypad Enter run the confirm callback and are swallowed, so the line edit
        // itself never receives them.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_enter();
            return true;
        }
        // While the item is numeric, any key whose text starts with a non-digit is dropped;
        // Backspace and keys with no text pass. For example, "a" typed into a date item is dropped
        // and "7" is kept.
        if (m_numeric() && !key->text().isEmpty() && key->key() != Qt::Key_Backspace && !key->text().at(0).isDigit())
            return true;
        return false;
    }

private:
    std::function<bool()> m_numeric;
    std::function<void()> m_enter;
};

} // namespace

// The operator list, text box and code tree are created hidden here; they get a parent page and a
// position only once an item or an operator is chosen.
TFrmStatReportCondition::TFrmStatReportCondition(
    db::Connection &connection, meta::TCustomStructure &views, IUiService &ui, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_views(views), m_ui(ui)
{
    setObjectName(QStringLiteral("TFrmStatReportCondition"));
    setWindowTitle(QStringLiteral("组合统计--选择统计条件"));
    resize(620, 460);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControlTables"));
    layout->addWidget(m_pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto *close = new QPushButton(QStringLiteral("取  消"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    buttons->addWidget(ok);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFrmStatReportCondition::Confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_operators = new QListWidget(this);
    m_operators->setObjectName(QStringLiteral("LbxLogic"));
    // The list starts from OperatorEntries; clicked later removes or adds back the "按位统计" entry,
    // depending on the item.
    m_operators->addItems(OperatorEntries());
    m_operators->setFixedSize(120, 200);
    connect(m_operators, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem *item) { ChooseOperator(item->text()); });
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("EdtValue"));
    m_value->setFixedWidth(120);
    // The filter is parented to the line edit, so it is deleted together with it.
    m_value->installEventFilter(new ValueFilter(
        m_value, [this] { return m_clicked && numericItem(fieldOf(m_clicked)); },
        [this] { EnterValue(m_value->text()); }));
    m_codes = new QTreeWidget(this);
    m_codes->setObjectName(QStringLiteral("FastTreeView1"));
    m_codes->setHeaderHidden(true);
    m_codes->setFixedSize(220, 220);
    connect(m_codes, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem *item) { confirmValue(item->text(0), item->data(0, Qt::UserRole).toString()); });
    for (QWidget *input :
        {static_cast<QWidget *>(m_operators), static_cast<QWidget *>(m_value), static_cast<QWidget *>(m_codes)})
        input->hide();
}

// The tabs are rebuilt for the business on every call, and a given condition is restored only if
// it names a field. m_result is cleared before the window shows, so cancelling returns nothing.
std::optional<TCellCondition> TFrmStatReportCondition::ShowModalWindow(
    const QString &business, const TCellCondition *current)
{
    fill(business);
    if (current && current->Field)
        showCurrent(*current);
    m_result.reset();
    m_ui.execWindow(*this);
    return m_result;
}

void TFrmStatReportCondition::fill(const QString &business)
{
    m_pages->clear();
    meta::TCustomBusiness *view = m_views.FindBusiness(business);
    if (!view)
        return;
    for (int t = 0; t < view->TableCount(); ++t) {
        meta::TCustomDBTable *set = view->Table(t);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        int top = 10;
        for (int f = 0; f < set->FieldCount(); ++f) {
            meta::TDBField *field = set->Field(f)->Field;
            // System-managed fields are left out unless they are computed fields.
            if (field->IsSystemManaged && !dynamic_cast<meta::TComputeDBField *>(field))
                continue;
            auto *button = new QRadioButton(field->Caption, page);
            // The text "table_field" serves as the tooltip and, with "rb" in front, as the object
            // name that showCurrent and ClickItem search for. The tooltip is also the stem of
            // every label name built by label.
            const QString hint = set->Table->Name + u'_' + field->FieldName;
            button->setObjectName(QStringLiteral("rb") + hint);
            button->setToolTip(hint);
            button->setProperty(kField, QVariant::fromValue(static_cast<void *>(field)));
            // Buttons are placed by hand, 22 pixels apart starting 10 down. The extra 120 pixels
            // of width push the operator list and the labels, which sit 15 pixels right of the
            // button, away from the caption.
            button->move(15, top);
            button->resize(button->sizeHint().width() + 120, button->sizeHint().height());
            top += 22;
            connect(button, &QRadioButton::clicked, this, [this, button] { clicked(button); });
        }
        // The page is 230 pixels taller than the last button so that the 220-high code tree or the
        // 200-high list still fits below it; with 5 items, top ends at 120 and the minimum height
        // is 350.
        page->setMinimumSize(560, top + 230);
        scroll->setWidget(page);
        const int index = m_pages->addTab(scroll, set->Table->Caption);
        // The tab tooltip holds the table name, which showCurrent and ClickItem match to select
        // the tab.
        m_pages->setTabToolTip(index, set->Table->Name);
    }
}

// Rebuilds the labels of a saved condition. The operator token goes into "logic", and the whole
// display text goes into a single "value1" label, with the stored value as its tooltip.
void TFrmStatReportCondition::showCurrent(const TCellCondition &condition)
{
    const QString set = condition.Field->Table()->Name;
    // If several tabs match, the last matching tab is the one left selected; the comparison
    // ignores case.
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabToolTip(i).compare(set, Qt::CaseInsensitive) == 0)
            m_pages->setCurrentIndex(i);
    auto *button = findChild<QRadioButton *>(QStringLiteral("rb") + set + u'_' + condition.Field->FieldName);
    if (!button)
        return;
    button->setChecked(true);
    m_clicked = button;
    m_entry = condition.OperatorToken;
    QLabel *logic = label(QStringLiteral("logic"), true);
    logic->setText(condition.OperatorToken);
    logic->setToolTip(condition.OperatorToken.trimmed());
    logic->adjustSize();
    logic->move(button->x() + button->width() + 15, button->y() + 3);
    QLabel *value = label(QStringLiteral("value1"), true);
    value->setText(condition.ConditionText);
    value->setToolTip(condition.Value);
    value->adjustSize();
    value->move(logic->x() + logic->width() + 15, logic->y());
    // m_values counts the filled value labels; confirmValue reads it to decide whether the next
    // value is the first or the second.
    m_values = condition.Value.isEmpty() ? 0 : 1;
}

// Acts as a user click: finds the button by its "rb" name, selects its tab by exact table name,
// checks the button and runs clicked. Returns false when no page has the item.
bool TFrmStatReportCondition::ClickItem(const QString &table, const QString &field)
{
    auto *button = findChild<QRadioButton *>(QStringLiteral("rb") + table + u'_' + field);
    if (!button)
        return false;
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabToolTip(i) == table)
            m_pages->setCurrentIndex(i);
    button->setChecked(true);
    clicked(button);
    return true;
}

// Hides both inputs and removes the previous item's labels, then makes the new button current with
// no operator and no values.
void TFrmStatReportCondition::clicked(QRadioButton *button)
{
    m_value->hide();
    m_codes->hide();
    // The old labels must be looked up before m_clicked changes, because label builds names from
    // m_clicked.
    if (m_clicked)
        for (const char *suffix : {"logic", "value1", "value2"})
            if (QLabel *old = label(QString::fromLatin1(suffix), false))
                delete old;
    m_clicked = button;
    m_entry.clear();
    m_values = 0;
    // "按位统计" compares the leading characters of a text.
    const bool numeric = numericItem(fieldOf(button));
    // For a numeric item every entry containing "按位统计" is removed. For any other item the Like
    // entry is appended once if none remains, so going text, number, text leaves exactly one Like
    // entry, at the end.
    const auto like = m_operators->findItems(QStringLiteral("按位统计"), Qt::MatchContains);
    if (numeric)
        for (QListWidgetItem *item : like)
            delete item;
    else if (like.isEmpty())
        m_operators->addItem(QStringLiteral(" Like 按位统计 "));
    QWidget *page = button->parentWidget();
    m_operators->setParent(page);
    int top = button->y();
    // Keeps the 200-high list inside the page. A button at y 300 on a 420-high page moves the list
    // up to 220; on a page shorter than the list, it sits at 0.
    if (top + m_operators->height() > page->height())
        top = std::max(0, page->height() - m_operators->height());
    m_operators->move(button->x() + button->width() + 15, top);
    m_operators->show();
    m_operators->setFocus();
}

// Labels are named "lbl" + the clicked button's tooltip + suffix and live on that button's page.
// With create false a missing label gives null; with create true a new one is made and shown. The
// result is null whenever no item is clicked.
QLabel *TFrmStatReportCondition::label(const QString &suffix, bool create)
{
    if (!m_clicked)
        return nullptr;
    const QString name = QStringLiteral("lbl") + m_clicked->toolTip() + suffix;
    QWidget *page = m_clicked->parentWidget();
    auto *found = page->findChild<QLabel *>(name);
    if (found || !create)
        return found;
    found = new QLabel(page);
    found->setObjectName(name);
    found->show();
    return found;
}

// Only entries actually in the list are accepted. Choosing an operator clears the value count and
// deletes both value labels, so a changed operator always starts its values over.
bool TFrmStatReportCondition::ChooseOperator(const QString &entry)
{
    if (!m_clicked || m_operators->findItems(entry, Qt::MatchExactly).isEmpty())
        return false;
    m_entry = entry;
    m_values = 0;
    QLabel *logic = label(QStringLiteral("logic"), true);
    logic->setText(entry);
    logic->setToolTip(entry.trimmed());
    logic->adjustSize();
    logic->move(m_clicked->x() + m_clicked->width() + 15, m_clicked->y() + 3);
    for (const char *suffix : {"value1", "value2"})
        if (QLabel *old = label(QString::fromLatin1(suffix), false))
            delete old;
    m_operators->hide();
    // A null-test entry takes no value; the operator alone completes the condition.
    if (!EntryIsNullTest(entry))
        openInput();
    return true;
}

// Returns the point 15 pixels right of whichever is rightmost among the button and its labels, at
// the button's height, so each new input or label follows the one before it.
QPoint TFrmStatReportCondition::besideLastLabel() const
{
    QWidget *last = m_clicked;
    for (const char *suffix : {"logic", "value1", "value2"})
        if (QLabel *shown = const_cast<TFrmStatReportCondition *>(this)->label(QString::fromLatin1(suffix), false))
            if (shown->x() + shown->width() > last->x() + last->width())
                last = shown;
    return {last->x() + last->width() + 15, m_clicked->y()};
}

void TFrmStatReportCondition::openInput()
{
    meta::TDBField *field = fieldOf(m_clicked);
    QWidget *input = m_value;
    // Items with lookup info get the code tree, reloaded from the database each time; other items
    // get the cleared text box.
    if (field->LookupInfo) {
        fillCodeTree();
        input = m_codes;
    } else {
        m_value->clear();
    }
    input->setParent(m_clicked->parentWidget());
    input->move(besideLastLabel());
    input->show();
    input->setFocus();
}

// Loads code, display text and parent code from the lookup table in the order given, then nests
// each item under the item whose code equals its parent. Items whose parent is missing, or is the
// item itself, become top level.
void TFrmStatReportCondition::fillCodeTree()
{
    m_codes->clear();
    const meta::TLookupInfo &lookup = *fieldOf(m_clicked)->LookupInfo;
    QString parent = lookup.ParentField.trimmed();
    QString order = lookup.OrderField.trimmed();
    // For table D01, the lookup's own parent and order columns are replaced by these fixed
    // columns.
    if (lookup.FromTable.compare(QStringLiteral("D01"), Qt::CaseInsensitive) == 0) {
        parent = QStringLiteral("D0127");
        order = QStringLiteral("D0101");
    }
    // All five names go into the SQL text unquoted, so each must pass IsPlainName; otherwise a
    // warning is shown and the tree stays empty.
    for (const QString &name : {lookup.FromTable, lookup.FromField, lookup.DisplayField, parent, order})
        if (!db::IsPlainName(name.trimmed())) {
            m_ui.warning(QStringLiteral("代码表的定义不正确：%1").arg(name));
            return;
        }
    const auto codes = db::rowsAsText(m_connection,
        QStringLiteral("SELECT %1,%2,%3 FROM %4 ORDER BY %5")
            .arg(lookup.FromField, lookup.DisplayField, parent, lookup.FromTable, order));
    std::map<QString, QTreeWidgetItem *> items;
    // Each row is read as code, display text, parent code, following the column order of the
    // SELECT.
    for (const QStringList &code : codes) {
        auto *item = new QTreeWidgetItem(QStringList{code[1]});
        item->setData(0, Qt::UserRole, code[0]);
        items[code[0]] = item;
    }
    for (const QStringList &code : codes) {
        QTreeWidgetItem *item = items[code[0]];
        const auto above = items.find(code[2]);
        if (above != items.end() && above->second != item)
            above->second->addChild(item);
        else
            m_codes->addTopLevelItem(item);
    }
}

// The typed text serves as both the shown and the stored value. An empty value for a numeric item
// becomes "0". A date must be exactly 8 characters and valid, so an empty date becomes "0" of
// length 1 and is refused.
void TFrmStatReportCondition::EnterValue(const QString &text)
{
    if (!m_clicked)
        return;
    meta::TDBField *field = fieldOf(m_clicked);
    QString value = text.trimmed();
    if (numericItem(field) && value.isEmpty())
        value = QStringLiteral("0");
    if (field->FieldType == meta::dbftDate && (value.size() != 8 || !svc::IsValidMonthOrDate(value))) {
        m_ui.information(QStringLiteral("日期格式不正确！"));
        return;
    }
    confirmValue(value, value);
}

// Searches every level of the tree for the first item carrying the code; when none is found it
// returns false and the tree stays open.
bool TFrmStatReportCondition::ChooseCode(const QString &code)
{
    const auto found = m_codes->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
    for (QTreeWidgetItem *item : found)
        if (item->data(0, Qt::UserRole).toString() == code) {
            confirmValue(item->text(0), code);
            return true;
        }
    return false;
}

// With no value yet, fills "value1" after the last label and, for an operator that needs two
// values, opens the input again. The second value lays the row out again as value 1, operator,
// value 2, starting 15 pixels right of the button.
void TFrmStatReportCondition::confirmValue(const QString &shown, const QString &value)
{
    m_value->hide();
    m_codes->hide();
    const bool two = EntryNeedsTwoValues(m_entry);
    if (m_values == 0) {
        QLabel *first = label(QStringLiteral("value1"), true);
        first->setText(shown);
        first->setToolTip(value);
        first->adjustSize();
        first->move(besideLastLabel().x(), m_clicked->y() + 3);
        m_values = 1;
        if (two)
            openInput();
        return;
    }
    QLabel *second = label(QStringLiteral("value2"), true);
    second->setText(shown);
    second->setToolTip(value);
    second->adjustSize();
    // On screen: value 1, operator, value 2.
    QLabel *first = label(QStringLiteral("value1"), false);
    QLabel *logic = label(QStringLiteral("logic"), false);
    const int left = m_clicked->x() + m_clicked->width() + 15;
    first->move(left, first->y());
    logic->move(left + first->width() + 15, logic->y());
    second->move(logic->x() + logic->width() + 15, logic->y());
    m_values = 2;
}

// Refuses while any input is still open, so a typed value has to be confirmed with Enter first.
// With no item or no operator it does nothing and the window stays open. Two values are stored
// joined by "&", and the display text becomes "first operator second". A null test leaves both
// empty.
void TFrmStatReportCondition::Confirm()
{
    if (m_operators->isVisible()) {
        m_ui.information(QStringLiteral("请双击选择条件！"));
        return;
    }
    if (m_value->isVisible()) {
        m_ui.information(QStringLiteral("文本框中输完数据后，请按“回车“键，然后才能点“确定”！"));
        m_value->setFocus();
        return;
    }
    if (m_codes->isVisible()) {
        m_ui.information(QStringLiteral("请双击选择条件值！"));
        return;
    }
    if (!m_clicked || m_entry.isEmpty())
        return;
    TCellCondition made(fieldOf(m_clicked));
    // The stored token is derived from the list entry by TokenOfEntry.
    made.OperatorToken = TokenOfEntry(m_entry);
    QLabel *first = label(QStringLiteral("value1"), false);
    QLabel *second = label(QStringLiteral("value2"), false);
    if (first) {
        made.Value = first->toolTip();
        made.ConditionText = first->text();
    }
    if (first && second) {
        made.Value += u'&' + second->toolTip();
        made.ConditionText += u' ' + m_entry.trimmed() + u' ' + second->text();
    }
    m_result = made;
    accept();
}

} // namespace stats
